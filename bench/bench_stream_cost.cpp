// links: xingyu_ai_chat
// Work per streamed piece: answers of 1 KB, 100 KB and 1 MB arrive in 4-character pieces, one
// event-stream chunk each, through the completion client's chunk handling (decode, append, running
// cost, progress call). Time per piece should stay flat as the answer grows. For contrast,
// "WholeRemeasure" measures the whole answer after every piece, as a plain reading of the cost
// rule would.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include "ai_chat/model/character_length.h"
#include "ai_chat/repository/impl/chat_stream_request.h"

namespace {

// Mixed text: ASCII, CJK, an emoji ZWJ sequence, a quote and a line break (escaped in JSON).
QString answerOfBytes(qsizetype bytes) {
    const QString pattern = QStringLiteral("Hello, 世界! \"quote\"\n👨‍👩‍👧 ok. ");
    QString out;
    while (out.toUtf8().size() < bytes) out += pattern;
    return out;
}

// Whole characters only: a piece never ends inside a surrogate pair, as from a UTF-8 decoder.
QStringList pieces(const QString &answer, int size) {
    QStringList out;
    qsizetype at = 0;
    while (at < answer.size()) {
        qsizetype len = size;
        if (at + len < answer.size() && answer.at(at + len).isLowSurrogate()) ++len;
        out.append(answer.mid(at, len));
        at += len;
    }
    return out;
}

QStringList chunks(const QStringList &texts) {
    QStringList out;
    for (const QString &t : texts) {
        const QJsonObject step{{"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", QJsonObject{{"content", t}}}}}}};
        out.append(QStringLiteral("data: ") + QString::fromUtf8(QJsonDocument(step).toJson(QJsonDocument::Compact)) +
                   QStringLiteral("\n\n"));
    }
    return out;
}

void BM_OnDataReceive(benchmark::State &state) {
    const QStringList events = chunks(pieces(answerOfBytes(state.range(0)), 4));
    const ChatContext messages{ChatEntry::user(QStringLiteral("写一篇长文"))};
    int lastCost = 0;
    for (auto _ : state) {
        ChatStreamRequest request(messages, 1.0, 20, 1 << 30, {}, [&lastCost](const ChatProgress &p) { lastCost = p.costTokens; });
        for (const QString &e : events) request.onDataReceive(e);
        benchmark::DoNotOptimize(lastCost);
    }
    state.counters["pieces"] = static_cast<double>(events.size());
    state.counters["per_piece"] = benchmark::Counter(static_cast<double>(events.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_OnDataReceive)->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_WholeRemeasure(benchmark::State &state) {
    const QStringList texts = pieces(answerOfBytes(state.range(0)), 4);
    for (auto _ : state) {
        QString content;
        qsizetype length = 0;
        for (const QString &t : texts) {
            content += t;
            length = characterLength(content);
        }
        benchmark::DoNotOptimize(length);
    }
    state.counters["pieces"] = static_cast<double>(texts.size());
    state.counters["per_piece"] = benchmark::Counter(static_cast<double>(texts.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeRemeasure)->Arg(1 << 10)->Arg(16 << 10)->Arg(100 << 10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("xingyu.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
