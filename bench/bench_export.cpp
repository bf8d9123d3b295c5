// links: xingyu_ai_chat_views
// Exporting a 2 000-message session into a folder, as the export entry does: every message parsed
// as Markdown, the code coloured by the highlight service (its worker started fresh, nothing cached,
// as on the first export after start), the page written whole; the PDF is that page printed by the
// browser engine. Goals: HTML ≤ 1 s, PDF ≤ 5 s.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "ai_chat/export/conversation_exporter.h"
#include "ai_chat/views/conversation_pdf.h"
#include "components/highlight/highlight_service.h"
#include "support/coro_test.h"
#include "support/test_services.h"
#include "support/web_engine_test.h"

namespace {

ConversationToExport session(int count) {
    ConversationToExport c;
    c.title = QStringLiteral("两千条消息的会话");
    for (int i = 0; i < count; ++i) {
        Message m =
            i % 2 == 0
                ? Message::ask(QStringLiteral("第 %1 个问题：怎样把列表排序？请给出 **例子**。").arg(i))
                : Message::answer(MsgStatus::success,
                                  {.content = QStringLiteral("可以这样做，下面是说明：\n\n- 第一步 `sort`\n- 第二步\n\n"
                                                             "| 方法 | 复杂度 |\n|---|---|\n| 快排 | n log n |\n\n")});
        if (i % 10 == 1)
            m.content +=
                QStringLiteral("```python\ndef sort_%1(items):\n    return sorted(items, key=lambda x: x[%1])\n```\n")
                    .arg(i);
        m.createAt = 1700000000000 + qint64(i) * 1000;
        c.messages.append(m);
    }
    return c;
}

void exportOnce(benchmark::State &state, ExportFormat format) {
    TestServices services;
    const ConversationToExport conversation = session(2000);
    QTemporaryDir dir;
    qint64 bytes = 0;
    for (auto _ : state) {
        HighlightService highlight;
        ConversationExporter exporter(services, &highlight, printHtmlToPdf);
        const ExportOutcome outcome =
            waitForRethrow(exporter.exportTo(dir.path(), format, conversation), std::chrono::minutes(5));
        if (!outcome.ok()) state.SkipWithError(qPrintable(outcome.error));
        bytes = QFileInfo(outcome.path).size();
        state.PauseTiming();
        QFile::remove(outcome.path);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes);
}

void BM_ExportHtml2000(benchmark::State &state) {
    exportOnce(state, ExportFormat::Html);
}
BENCHMARK(BM_ExportHtml2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportMarkdown2000(benchmark::State &state) {
    exportOnce(state, ExportFormat::Markdown);
}
BENCHMARK(BM_ExportMarkdown2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportPdf2000(benchmark::State &state) {
    exportOnce(state, ExportFormat::Pdf);
}
BENCHMARK(BM_ExportPdf2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
    webEngineTestSetUp();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("xingyu.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
