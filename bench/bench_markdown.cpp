// links: xingyu_components_views xingyu_components_viewsplugin
// The Markdown detail page's work on the GUI thread for a 100 KB answer with 20 code blocks: the
// rows alone (parse into blocks and build the rows; highlighting is queued to its worker), and the
// first screen (the Markdown view made in a 900 × 600 window up to its first rendered frame), both
// for an answer seen before (its code highlighted and cached) and for a new one (cold: the cache
// misses, as the first opening of any answer does), and for the new one the time until every code
// block is shown highlighted. Then highlight.js's cost per line for code blocks of growing size,
// which should stay flat.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <memory>

#include "components/highlight/highlight_service.h"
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

// `seed` varies the code, so an answer with a seed not used before misses the highlight cache.
QString bigAnswer(int seed = 0) {
    QString text;
    int block = 0;
    while (text.size() < 100 * 1024) {
        text += QStringLiteral(
                    "## 第 %1 节\n\n这是一段很长的说明文字，包含 **粗体**、*斜体* 和链接 https://example.com 。\n"
                    "- 要点一\n- 要点二\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n")
                    .arg(block);
        if (block < 20)
            text += QStringLiteral("```cpp\n") + codeLines(60, block + seed * 1000) + QStringLiteral("```\n\n");
        ++block;
    }
    return text;
}

constexpr int kCodeBlocks = 20;
int nextSeed = 1;  // seeds not used yet (0 is the warm answer's)

// Arg 0: the same answer every time (warm: highlighted once, then from the cache); 1: a new answer
// each time (cold).
QString answerFor(const benchmark::State &state) {
    return state.range(0) == 0 ? bigAnswer() : bigAnswer(nextSeed++);
}

// Waits until the highlight worker has answered `blocks` requests.
void waitHighlighted(int blocks) {
    int answered = 0;
    QEventLoop loop;
    QObject::connect(HighlightService::instance(), &HighlightService::highlighted, &loop, [&] {
        if (++answered == blocks) loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The warm answer's code highlighted and in the cache.
void warmCache() {
    static bool warm = false;
    if (warm) return;
    MarkdownBlockModel model;
    model.setMarkdown(bigAnswer());
    waitHighlighted(kCodeBlocks);
    warm = true;
}

void BM_DetailRows100KB(benchmark::State &state) {
    if (state.range(0) == 0) warmCache();
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString answer = answerFor(state);
        bytes = answer.toUtf8().size();
        state.ResumeTiming();
        MarkdownBlockModel model;
        model.setMarkdown(answer);
        benchmark::DoNotOptimize(model.rowCount());
        if (state.range(0) == 1) {
            // Its highlighting done before the next one, so no queue builds up behind the clock.
            state.PauseTiming();
            waitHighlighted(kCodeBlocks);
            state.ResumeTiming();
        }
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_DetailRows100KB)->ArgName("cold")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailRows100KB)->ArgName("cold")->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

// Arg 1 (cold) also counts, as `highlighted_ms`, the time from the view's creation until every
// code block is drawn highlighted.
void BM_DetailFirstScreen100KB(benchmark::State &state) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Xingyu/Components/MarkdownShow.qml")));
    if (state.range(0) == 0) warmCache();
    double highlightedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString answer = answerFor(state);
        state.ResumeTiming();
        QElapsedTimer sinceCreated;
        sinceCreated.start();
        QQuickWindow window;
        window.resize(900, 600);
        std::unique_ptr<QObject> view(component.createWithInitialProperties({{"markdown", answer}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(900, 600));
        window.show();
        benchmark::DoNotOptimize(window.grabWindow());  // polishes, lays out and renders one frame
        if (state.range(0) == 1) {
            state.PauseTiming();
            waitHighlighted(kCodeBlocks);
            benchmark::DoNotOptimize(window.grabWindow());
            highlightedMs += double(sinceCreated.nsecsElapsed()) / 1e6;
            state.ResumeTiming();
        }
    }
    if (state.range(0) == 1) state.counters["highlighted_ms"] = highlightedMs / double(state.iterations());
}
BENCHMARK(BM_DetailFirstScreen100KB)->ArgName("cold")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailFirstScreen100KB)->ArgName("cold")->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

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
