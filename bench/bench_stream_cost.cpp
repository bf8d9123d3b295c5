// links: xingyu_ai_chat
// Work per streamed piece, as the chat controller does it: each piece is one read of the usual
// event stream (the full chunk record of the chat-completions API), decoded, measured for the
// running cost and handed to AiChatBloc, which emits the new state to an observer that finds the
// changed row as a list model does (MessageList::changedInPlace).
//
// BM_PieceThroughBloc: 4096 pieces of 4 characters timed after the answer has grown to 1 KB,
// 100 KB or 1 MB, in a conversation of 0, 1 000 or 10 000 messages, as CPU time per piece and the
// ratios of the largest to the smallest; time per piece should not depend on either.
// BM_MinimalReader / BM_Decoder / BM_Client, at 4 and 32 characters per event: the same reads
// through a plain reader (find the content, unescape it), through the decoder alone (UTF-8 and
// EventStreamDecoder) and through the client's request state (decoder, running cost, progress);
// compare their time (or instructions, run under callgrind) per answer byte.
// BM_PeakMemory: the peak resident memory added while a 10 MB answer streams through the client
// and the controller, against the answer's size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/event_stream_decoder.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/repository/utf8_stream_decoder.h"
#include "app/globals.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "support/fake_openai.h"
#include "support/test_services.h"

namespace {

// The process's default services, as the app's controllers get them.
AppServices benchServices() {
    return AppServices{appPlatform(),  appClock(),         appRandom(),   appPreferences(),
                       appToastSink(), appAnalyticsSink(), testLocalDb(), testDeployment()};
}

// Mixed text: ASCII, CJK, an emoji ZWJ sequence, a quote and a line break (escaped in JSON).
const QString kPattern = QStringLiteral("Hello, 世界! \"quote\"\n👨‍👩‍👧 ok. The quick brown fox. ");

// Piece i of an endless answer: size characters, never starting or ending inside a surrogate pair
// (a lone surrogate would be escaped in the event and send every such step to the full parser).
QString piece(qsizetype i, int size) {
    QString out;
    qsizetype at = (i * size) % kPattern.size();
    if (kPattern.at(at).isLowSurrogate()) at = (at + 1) % kPattern.size();
    while (out.size() < size || (out.size() > 0 && out.back().isHighSurrogate())) {
        out += kPattern.at(at);
        at = (at + 1) % kPattern.size();
    }
    return out;
}

QByteArray event(const QString &text) {
    return FakeOpenAi::event(FakeOpenAi::step(text));
}

// A conversation of n messages, added as the controller adds them (no database: they stay marked
// as not stored, which does not matter here).
void fill(AiChatBloc &bloc, int n) {
    for (int i = 0; i < n; ++i) bloc.askSystem(QStringLiteral("第 %1 条消息，长度和平常的问题差不多。").arg(i));
}

// What a list model keyed by generateId does per state: find the changed row, read its id and the
// size of the streaming text.
struct RowObserver : QObject {
    qsizetype rows = 0;
    qsizetype textSize = 0;
    void attach(AiChatBloc &bloc) {
        QObject::connect(
            &bloc, &AiChatBloc::stateChanged, this, [this](const AiChatState &before, const AiChatState &now) {
                const auto index = MessageList::changedInPlace(before.session.messages, now.session.messages);
                if (!index) return;
                ++rows;
                benchmark::DoNotOptimize(now.session.messages.lastHeader().generateId.size());
                if (const GrowingText *text = now.session.messages.streamingText()) textSize = text->size();
            });
    }
};

// No stream is stopped here, so no notice is ever shown.
RecordingToastSink streamToasts;

ChatStreamRequest requestFor(AiChatBloc &bloc) {
    return ChatStreamRequest(Toast(streamToasts), ChatContext{ChatEntry::user(QStringLiteral("写一篇长文"))}, 1.0, 20,
                             1 << 30, {}, [&bloc](const ChatProgress &p) { bloc.onChatProcessing(p, 1); });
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
        benchmark::DoNotOptimize(observer.textSize);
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

// The reads of an answer of about 256 KB, one event per read.
QList<QByteArray> reads(int charsPerEvent, qsizetype *answerBytes) {
    QList<QByteArray> out;
    qsizetype bytes = 0;
    for (qsizetype i = 0; bytes < (256 << 10); ++i) {
        const QString text = piece(i, charsPerEvent);
        bytes += text.toUtf8().size();
        out.append(event(text));
    }
    *answerBytes = bytes;
    return out;
}

// A plain reader: the content value of each "data: " line, unescaped (\uXXXX as UTF-8).
class MinimalReader {
public:
    void feed(const char *data, size_t size) {
        _buffer.append(data, size);
        size_t start = 0;
        for (size_t end; (end = _buffer.find('\n', start)) != std::string::npos; start = end + 1) line(start, end);
        _buffer.erase(0, start);
    }
    std::string text;

private:
    void line(size_t start, size_t end) {
        static const std::string key = "\"content\":\"";
        if (_buffer.compare(start, 6, "data: ") != 0) return;
        size_t at = _buffer.find(key, start);
        if (at == std::string::npos || at >= end) return;
        for (at += key.size(); at < end && _buffer[at] != '"'; ++at) {
            char c = _buffer[at];
            if (c != '\\') {
                text += c;
                continue;
            }
            c = _buffer[++at];
            if (c == 'n')
                text += '\n';
            else if (c == 't')
                text += '\t';
            else if (c == 'u') {
                const unsigned v = std::stoul(_buffer.substr(at + 1, 4), nullptr, 16);
                at += 4;
                if (v < 0x80)
                    text += char(v);
                else if (v < 0x800)
                    text += char(0xc0 | (v >> 6)), text += char(0x80 | (v & 0x3f));
                else
                    text += char(0xe0 | (v >> 12)), text += char(0x80 | ((v >> 6) & 0x3f)),
                        text += char(0x80 | (v & 0x3f));
            } else
                text += c;
        }
    }
    std::string _buffer;
};

__attribute__((noinline)) size_t runMinimalReader(const QList<QByteArray> &reads) {
    MinimalReader reader;
    for (const QByteArray &r : reads) reader.feed(r.constData(), size_t(r.size()));
    return reader.text.size();
}

__attribute__((noinline)) qsizetype runDecoder(const QList<QByteArray> &reads) {
    Utf8StreamDecoder utf8;
    QString decoded;
    EventStreamDecoder decoder;
    QString text;
    for (const QByteArray &r : reads) decoder.onChunk(utf8.decode(r, decoded), false, text);
    return text.size();
}

__attribute__((noinline)) int runClient(const QList<QByteArray> &reads) {
    Utf8StreamDecoder utf8;
    QString decoded;
    int cost = 0;
    ChatStreamRequest request(Toast(streamToasts), ChatContext{ChatEntry::user(QStringLiteral("hi"))}, 1.0, 32, 1 << 30,
                              {}, [&cost](const ChatProgress &p) { cost = p.costTokens; });
    for (const QByteArray &r : reads) request.onDataReceive(utf8.decode(r, decoded));
    return cost;
}

template <typename Run>
void perAnswerByte(benchmark::State &state, Run run) {
    qsizetype bytes = 0;
    const QList<QByteArray> events = reads(int(state.range(0)), &bytes);
    for (auto _ : state) benchmark::DoNotOptimize(run(events));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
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
BENCHMARK(BM_MinimalReader)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decoder)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Client)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

qint64 statusKb(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The events are made as they are read, so only the client's and the controller's memory counts.
void BM_PeakMemory(benchmark::State &state) {
    const qsizetype bytes = state.range(0);
    for (auto _ : state) {
        AiChatBloc bloc(benchServices(), nullptr);
        bloc.askSystem(QStringLiteral("问题"));
        RowObserver observer;
        observer.attach(bloc);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");  // restart the peak at the current size
        clear.close();
        const qint64 before = statusKb("VmRSS:");
        qsizetype grown = 0;
        {
            ChatStreamRequest request = requestFor(bloc);
            for (qsizetype i = 0; grown < bytes; ++i) {
                const QString text = piece(i, 32);
                grown += text.toUtf8().size();
                request.onDataReceive(QString::fromUtf8(event(text)));
            }
            request.onBodyEnd();
            benchmark::DoNotOptimize(request.finalText().size());
        }
        const double finalSize = double(grown);
        const qint64 peak = statusKb("VmHWM:") - before;
        state.counters["answer_MB"] = finalSize / (1 << 20);
        state.counters["peak_MB"] = double(peak) / 1024;
        state.counters["peak_per_answer"] = double(peak) * 1024 / finalSize;
    }
}
BENCHMARK(BM_PeakMemory)->Arg(10 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("xingyu.*.debug=false\nxingyu.*.warning=false\nxingyu.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
