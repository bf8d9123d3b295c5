// links: xingyu_ai_chat
// One long line in many small reads: a 1.4 MB step (a whole answer in one event, as some relays
// send it) arriving in 20 000 reads through the client's request state (UTF-8, event stream
// decoder, running cost, progress). The work per read should not grow with the unfinished line, so
// the time is that of reading 1.4 MB once: compare it with BM_OneRead, the same line in one read.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/repository/utf8_stream_decoder.h"
#include "support/fake_openai.h"
#include "support/test_services.h"

namespace {

QByteArray longLine() {
    const QString unit = QStringLiteral("长文本 with \"quotes\" and lines\n. ");
    QString text;
    while (text.toUtf8().size() < 1400 * 1024 - unit.size() * 3) text += unit;
    return FakeOpenAi::event(FakeOpenAi::step(text)) + "data: [DONE]\n\n";
}

int readIn(const QByteArray &body, int reads) {
    RecordingToastSink toasts;
    int progress = 0;
    ChatStreamRequest request(Toast(toasts), ChatContext{ChatEntry::user(QStringLiteral("hi"))}, 1.0, 32, 1 << 30, {},
                              [&progress](const ChatProgress &) { ++progress; });
    Utf8StreamDecoder utf8;
    QString decoded;
    const qsizetype size = body.size() / reads + 1;
    for (qsizetype at = 0; at < body.size(); at += size)
        request.onDataReceive(utf8.decode(QByteArrayView(body).sliced(at, std::min(size, body.size() - at)), decoded));
    request.onBodyEnd();
    return request.costTokens(request.finalText()) + progress;
}

void BM_TwentyThousandReads(benchmark::State &state) {
    const QByteArray body = longLine();
    for (auto _ : state) benchmark::DoNotOptimize(readIn(body, 20000));
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

void BM_OneRead(benchmark::State &state) {
    const QByteArray body = longLine();
    for (auto _ : state) benchmark::DoNotOptimize(readIn(body, 1));
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

BENCHMARK(BM_TwentyThousandReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("xingyu.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
