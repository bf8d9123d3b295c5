// links: xingyu_ai_chat_views
// Work per streamed piece, as the chat controller does it: each piece is one read of the usual
// event stream (the full chunk record of the chat-completions API), decoded, measured for the
// running cost and handed to AiChatBloc, whose new state goes to the window's list model
// (MessageListModel), whose changed roles are read as its row's delegate reads them.
//
// BM_PieceThroughBloc: 4096 pieces of 4 characters timed after the answer has grown to 1 KB,
// 100 KB or 1 MB, in a conversation of 0, 1 000 or 10 000 messages, as CPU time per piece and the
// ratios of the largest to the smallest; time per piece should not depend on either.
// BM_MinimalReader / BM_Decoder / BM_Client, at 4 and 32 characters per event and on 1 MB and
// 10 MB answers: the same reads through a plain reader (split lines, find the content, copy it
// out unescaped: the least any client does), through the decoder alone (UTF-8 and
// EventStreamDecoder) and through the client, the controller and the list model as above, the
// reads of a frame taken together as the connection takes them; compare their time (or
// instructions, run under callgrind) per answer byte. BM_ClientEveryRead hands on every read
// alone: the cost of one event when events come slower than frames.
// BM_PeakMemory: the most heap in use (malloc's own count, so freed memory kept by the process
// does not hide it) added while a 10 MB answer streams through the client, the controller and the
// list model, sampled after every piece, against the answer's size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/event_stream_decoder.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/repository/impl/stream_frame_pace.h"
#include "ai_chat/repository/utf8_stream_decoder.h"
#include "ai_chat/views/message_list_model.h"
#include "app/globals.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "support/fake_openai.h"
#include "support/test_services.h"

#include "stream_bench_kit.h"

using namespace stream_bench;

namespace {

// A conversation of n messages, added as the controller adds them (no database: they stay marked
// as not stored, which does not matter here).
void fill(AiChatBloc &bloc, int n) {
    for (int i = 0; i < n; ++i) bloc.askSystem(QStringLiteral("第 %1 条消息，长度和平常的问题差不多。").arg(i));
}

double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// One conversation of the grid and the pieces timed in it.
struct PieceCase {
    int messages;
    qsizetype bytes;
    AiChatBloc bloc{benchServices(), nullptr};
    RowObserver observer;
    QList<double> perPiece;  // ns of CPU per piece, one per round

    PieceCase(int m, qsizetype b) : messages(m), bytes(b) {
        fill(bloc, messages);
        bloc.askSystem(QStringLiteral("问题"));
        observer.attach(bloc);
    }

    // A new answer grown to the size under test in large reads (untimed), then the timed pieces.
    void round(const QList<QString> &timed) {
        ChatStreamRequest request = requestFor(bloc);
        qsizetype grown = 0;
        for (qsizetype i = 0; grown < bytes; ++i) {
            QByteArray read;
            for (int k = 0; k < 64 && grown < bytes; ++k) {
                const QString text = piece(i * 64 + k, 16);
                grown += text.toUtf8().size();
                read += event(text);
            }
            request.onDataReceive(QString::fromUtf8(read));
        }
        const double start = threadCpuNs();
        for (const QString &read : timed) request.onDataReceive(read);
        perPiece.append((threadCpuNs() - start) / double(timed.size()));
        benchmark::DoNotOptimize(observer.rows);
    }

    double median() const {
        QList<double> sorted = perPiece;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 0 : sorted.at(sorted.size() / 2);
    }
};

// Every cell of the grid conversation × answer, measured in turns (so a change in the machine's
// load touches all cells alike): per_piece_<messages>_<answer> is the median CPU time per piece
// in ns; msgs_10k_vs_0 is the largest ratio of 10 000 messages to none at one answer size, and
// answer_1M_vs_1K the largest ratio of a 1 MB answer to a 1 KB one at one conversation size.
void BM_PieceThroughBloc(benchmark::State &state) {
    constexpr int kTimed = 4096;
    constexpr int kRounds = 7;
    const QList<int> messageCounts{0, 1000, 10000};
    const QList<qsizetype> answerSizes{1 << 10, 100 << 10, 1 << 20};
    const QStringList sizeNames{QStringLiteral("1K"), QStringLiteral("100K"), QStringLiteral("1M")};
    QList<QString> timed;
    for (int i = 0; i < kTimed; ++i) timed.append(QString::fromUtf8(event(piece(i, 4))));
    for (auto _ : state) {
        std::vector<std::unique_ptr<PieceCase>> cases;
        for (const int m : messageCounts)
            for (const qsizetype b : answerSizes) cases.push_back(std::make_unique<PieceCase>(m, b));
        for (int r = 0; r < kRounds; ++r)
            for (auto &c : cases) c->round(timed);
        const auto at = [&](int mi, int bi) { return cases[size_t(mi) * 3 + size_t(bi)]->median(); };
        double msgs = 0;
        double answer = 0;
        for (int i = 0; i < 3; ++i) {
            msgs = std::max(msgs, at(2, i) / at(0, i));
            answer = std::max(answer, at(i, 2) / at(i, 0));
        }
        for (int mi = 0; mi < 3; ++mi)
            for (int bi = 0; bi < 3; ++bi)
                state.counters
                    [QStringLiteral("per_piece_%1_%2").arg(messageCounts[mi]).arg(sizeNames[bi]).toStdString()] =
                    at(mi, bi);
        state.counters["msgs_10k_vs_0"] = msgs;
        state.counters["answer_1M_vs_1K"] = answer;
    }
}
BENCHMARK(BM_PieceThroughBloc)->Iterations(1)->Unit(benchmark::kMillisecond);

// The reads of an answer, one event per read: the events of some turns of the pattern, read again
// and again until the answer has its size (so a 10 MB answer needs no gigabyte of events).
struct Reads {
    QList<QByteArray> cycle;
    qsizetype turns = 0;
    qsizetype answerBytes = 0;
    template <typename Read>
    void each(Read read) const {
        for (qsizetype t = 0; t < turns; ++t)
            for (const QByteArray &r : cycle) read(r);
    }
};

Reads reads(int charsPerEvent, qsizetype answerBytes) {
    Reads out;
    qsizetype cycleBytes = 0;
    const qsizetype period = kPattern.size() / std::gcd(kPattern.size(), qsizetype(charsPerEvent));
    // Some hundred events in buffers of their own, as reads arrive (not one pattern's few).
    for (qsizetype i = 0; i < period * ((512 + period - 1) / period); ++i) {
        const QString text = piece(i, charsPerEvent);
        cycleBytes += text.toUtf8().size();
        const QByteArray e = event(text);
        out.cycle.append(QByteArray(e.constData(), e.size()));
    }
    out.turns = (answerBytes + cycleBytes - 1) / cycleBytes;
    out.answerBytes = out.turns * cycleBytes;
    return out;
}

__attribute__((noinline)) size_t runMinimalReader(const Reads &reads) {
    MinimalReader reader;
    reads.each([&](const QByteArray &r) { reader.feed(r.constData(), size_t(r.size())); });
    return reader.text.size();
}

__attribute__((noinline)) qsizetype runDecoder(const Reads &reads) {
    Utf8StreamDecoder utf8;
    QString decoded;
    EventStreamDecoder decoder;
    QString text;
    reads.each([&](const QByteArray &r) { decoder.onChunk(utf8.decode(r, decoded), false, text); });
    return text.size();
}

// The client's request state feeding the controller and the list model, as in the app: the reads
// that come within a frame of the last take wait (as they wait in the reply's buffer, a list of
// the pieces that came) and are then read in slices of 64 KB and told once, as the connection
// takes them. The clock is looked at every 64 reads (the connection looks once a wake-up).
__attribute__((noinline)) qsizetype runClient(const Reads &reads) {
    AiChatBloc bloc(benchServices(), nullptr);
    bloc.askSystem(QStringLiteral("hi"));
    RowObserver observer;
    observer.attach(bloc);
    Utf8StreamDecoder utf8;
    QString decoded;
    ChatStreamRequest request = requestFor(bloc);
    StreamFramePace pace;
    QList<const QByteArray *> waiting;
    QByteArray slice;
    const auto take = [&] {
        pace.taken();
        for (const QByteArray *r : waiting) {
            slice += *r;
            if (slice.size() < (64 << 10)) continue;
            request.receive(utf8.decode(slice, decoded));
            slice.resize(0);
        }
        if (!slice.isEmpty()) request.receive(utf8.decode(slice, decoded));
        slice.resize(0);
        waiting.resize(0);
        request.tell();
    };
    reads.each([&](const QByteArray &r) {
        waiting.append(&r);
        if (waiting.size() % 64 == 1 && pace.untilDue().count() == 0) take();
    });
    take();
    request.onBodyEnd();
    return observer.rows;
}

// The same with every read handed on alone, as if each came a frame after the one before: the
// work of one event, state and row included.
__attribute__((noinline)) qsizetype runClientEveryRead(const Reads &reads) {
    AiChatBloc bloc(benchServices(), nullptr);
    bloc.askSystem(QStringLiteral("hi"));
    RowObserver observer;
    observer.attach(bloc);
    Utf8StreamDecoder utf8;
    QString decoded;
    ChatStreamRequest request = requestFor(bloc);
    reads.each([&](const QByteArray &r) { request.onDataReceive(utf8.decode(r, decoded)); });
    request.onBodyEnd();
    return observer.rows;
}

template <typename Run>
void perAnswerByte(benchmark::State &state, Run run) {
    const Reads events = reads(int(state.range(0)), state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(run(events));
    state.SetBytesProcessed(int64_t(state.iterations()) * events.answerBytes);
}

void BM_MinimalReader(benchmark::State &state) {
    perAnswerByte(state, runMinimalReader);
}
void BM_Decoder(benchmark::State &state) {
    perAnswerByte(state, runDecoder);
}
void BM_Client(benchmark::State &state) {
    perAnswerByte(state, runClient);
}
void BM_ClientEveryRead(benchmark::State &state) {
    perAnswerByte(state, runClientEveryRead);
}
// Characters per event × answer bytes.
const std::vector<std::vector<int64_t>> kAnswers{{4, 32}, {256 << 10, 1 << 20, 10 << 20}};
BENCHMARK(BM_MinimalReader)->ArgsProduct(kAnswers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decoder)->ArgsProduct(kAnswers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Client)->ArgsProduct(kAnswers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientEveryRead)->ArgsProduct({{4, 32}, {256 << 10}})->Unit(benchmark::kMillisecond);

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;  // small blocks and mapped ones
}

// The events are made as they are read, so only the client's, the controller's and the model's
// memory counts.
void BM_PeakMemory(benchmark::State &state) {
    const qsizetype bytes = state.range(0);
    for (auto _ : state) {
        AiChatBloc bloc(benchServices(), nullptr);
        bloc.askSystem(QStringLiteral("问题"));
        RowObserver observer;
        observer.attach(bloc);
        const size_t before = heapInUse();
        size_t peak = before;
        qsizetype grown = 0;
        {
            ChatStreamRequest request = requestFor(bloc);
            for (qsizetype i = 0; grown < bytes; ++i) {
                const QString text = piece(i, 32);
                grown += text.toUtf8().size();
                request.onDataReceive(QString::fromUtf8(event(text)));
                peak = std::max(peak, heapInUse());
            }
            request.onBodyEnd();
            peak = std::max(peak, heapInUse());
            benchmark::DoNotOptimize(request.finalText().size());
        }
        const double finalSize = double(grown);
        const double added = double(peak - before);
        state.counters["answer_MB"] = finalSize / (1 << 20);
        state.counters["peak_MB"] = added / (1 << 20);
        state.counters["peak_per_answer"] = added / finalSize;
    }
}
BENCHMARK(BM_PeakMemory)->Arg(10 << 20)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // Large buffers come from the heap and stay there: otherwise whether an answer's buffer is
    // mapped afresh (its pages faulted in again) on each run depends on what ran before, and the
    // same reader measured 470 or 800 MB/s by the order of the cases.
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("xingyu.*.debug=false\nxingyu.*.warning=false\nxingyu.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
