// links: xingyu_components_views xingyu_components_viewsplugin
// The Markdown detail page's work on the GUI thread for a 100 KB answer with 20 code blocks: the
// rows alone (parse into blocks and build the rows; highlighting is queued to its worker), and the
// first screen (the Markdown view made in a 900 × 600 window up to its first rendered frame).
// Then highlight.js's cost per line for code blocks of growing size, which should stay flat.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <memory>

#include "components/highlight/hljs_engine.h"
#include "components/views/markdown_block_model.h"

Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)

namespace {

QString codeLines(int lines, int seed) {
    QString code;
    for (int i = 0; i < lines; ++i)
        code += QStringLiteral("    int value%1 = compute(%2, \"text %1\"); // 注释 %2\n").arg(i).arg(seed + i);
    return code;
}

QString bigAnswer() {
    QString text;
    int block = 0;
    while (text.size() < 100 * 1024) {
        text += QStringLiteral(
                    "## 第 %1 节\n\n这是一段很长的说明文字，包含 **粗体**、*斜体* 和链接 https://example.com 。\n"
                    "- 要点一\n- 要点二\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n")
                    .arg(block);
        if (block < 20) text += QStringLiteral("```cpp\n") + codeLines(60, block) + QStringLiteral("```\n\n");
        ++block;
    }
    return text;
}

void BM_DetailRows100KB(benchmark::State &state) {
    const QString answer = bigAnswer();
    for (auto _ : state) {
        MarkdownBlockModel model;
        model.setMarkdown(answer);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["bytes"] = double(answer.toUtf8().size());
}
BENCHMARK(BM_DetailRows100KB)->Unit(benchmark::kMillisecond);

void BM_DetailFirstScreen100KB(benchmark::State &state) {
    const QString answer = bigAnswer();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Xingyu/Components/MarkdownShow.qml")));
    for (auto _ : state) {
        QQuickWindow window;
        window.resize(900, 600);
        std::unique_ptr<QObject> view(component.createWithInitialProperties({{"markdown", answer}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(900, 600));
        window.show();
        benchmark::DoNotOptimize(window.grabWindow());  // polishes, lays out and renders one frame
    }
}
BENCHMARK(BM_DetailFirstScreen100KB)->Unit(benchmark::kMillisecond);

void BM_HighlightPerLine(benchmark::State &state) {
    static HljsEngine engine;
    const int lines = int(state.range(0));
    const QString code = codeLines(lines, 1);
    for (auto _ : state) benchmark::DoNotOptimize(engine.highlightHtml(code, QStringLiteral("cpp")));
    state.counters["per_line"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HighlightPerLine)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
