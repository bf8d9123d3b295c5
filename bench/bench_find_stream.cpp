// links: xingyu_ai_chat_views
// The find bar open while an answer streams: each piece goes through the chat controller
// (AiChatBloc) to the window's list model (MessageListModel), whose changed row the find bar's
// search (ConversationFind) searches again for a query that occurs in every message.
//
// BM_PieceWithFind/<messages>/<answer bytes>: CPU time per streamed piece of 4 characters, after
// the answer has grown to 1 KB or 100 KB, in a conversation of 0 or 10 000 messages, against the
// same pieces with no find bar (BM_PieceWithoutFind). The search only reads what a piece added:
// time per piece should depend neither on the conversation nor on the answer's length.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <ctime>
#include <memory>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/views/conversation_find.h"
#include "ai_chat/views/message_list_model.h"
#include "app/globals.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "support/fake_openai.h"
#include "support/test_services.h"

namespace {

AppServices benchServices() {
    return AppServices{appPlatform(),      appClock(),    appRandom(),      appPreferences(), appToastSink(),
                       appAnalyticsSink(), testLocalDb(), testDeployment(), appSecrets(),     appConfigCache()};
}

RecordingToastSink streamToasts;

double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Piece i: four characters of a text where the query "星屿" comes every few pieces.
QString piece(qsizetype i) {
    static const QString pattern = QStringLiteral("星屿的回答 ok, 一段文字。");
    QString out;
    for (int k = 0; k < 4; ++k) out += pattern.at((i * 4 + k) % pattern.size());
    return out;
}

void run(benchmark::State &state, bool withFind) {
    const int messages = int(state.range(0));
    const qsizetype bytes = state.range(1);
    AiChatBloc bloc(benchServices(), nullptr);
    for (int i = 0; i < messages; ++i) bloc.askSystem(QStringLiteral("第 %1 条消息，星屿说了什么。").arg(i));
    bloc.askSystem(QStringLiteral("问题"));
    MessageListModel model(benchServices(), &bloc);
    ConversationFind find;
    if (withFind) {
        find.setModel(&model);
        find.setQuery(QStringLiteral("星屿"));
    }
    QList<QString> timed;
    for (int i = 0; i < 2048; ++i) timed << QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::step(piece(i))));
    double total = 0;
    for (auto _ : state) {
        ChatStreamRequest request(Toast(streamToasts), ChatContext{ChatEntry::user(QStringLiteral("写一篇长文"))}, 1.0,
                                  20, 1 << 30, {}, [&bloc](const ChatProgress &p) { bloc.onChatProcessing(p, 1); });
        qsizetype grown = 0;
        for (qsizetype i = 0; grown < bytes; ++i) {
            QString read;
            for (int k = 0; k < 64 && grown < bytes; ++k, grown += 12)
                read += QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::step(piece(i * 64 + k))));
            request.onDataReceive(read);
        }
        const double start = threadCpuNs();
        for (const QString &read : timed) request.onDataReceive(read);
        total += (threadCpuNs() - start) / double(timed.size());
    }
    state.counters["us_per_piece"] = total / double(state.iterations()) / 1000.0;
    if (withFind) state.counters["matches"] = find.count();
}

void BM_PieceWithFind(benchmark::State &state) {
    run(state, true);
}
void BM_PieceWithoutFind(benchmark::State &state) {
    run(state, false);
}

}  // namespace

BENCHMARK(BM_PieceWithFind)->Args({0, 1024})->Args({10000, 1024})->Args({10000, 100 * 1024})->Iterations(3);
BENCHMARK(BM_PieceWithoutFind)->Args({0, 1024})->Args({10000, 1024})->Args({10000, 100 * 1024})->Iterations(3);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("xingyu.*.debug=false\nxingyu.*.warning=false\nxingyu.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
