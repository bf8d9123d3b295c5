// links: xingyu_cli
// The terminal client's work per streamed piece, through its real wiring and observers (the
// client configured in this process as xingyu-cli configures itself, without and with --json):
// CPU time and heap bytes per piece of 4 characters in a conversation of 0 or 10 000 messages while
// the answer has grown to 1 KB or 1 MB. msgs_10k_vs_0 and answer_1M_vs_1K are the ratios of the
// CPU times; heap bytes per piece should not move at all.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "app/storage/db/local_db.h"
#include "cli/cli_app.h"
#include "support/allocation_counter.h"
#include "support/coro_test.h"
#include "support/unreachable_deployment.h"

namespace {

double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

struct Cell {
    double ns = 0;
    double bytes = 0;
};

Cell measure(bool json, int messages, qsizetype answer) {
    constexpr int kPieces = 2000;
    QTemporaryDir dir;
    CliOptions options;
    options.dataDir = dir.filePath(QStringLiteral("data"));
    options.deploymentFile = unreachableDeployment(dir);
    options.json = json;
    CliApp app(options);
    app.configure();
    waitForRethrow(app.services().db.open(dir.filePath(QStringLiteral("xingyu.db"))));
    AiChatBloc &chat = app.aiChatBloc();
    for (int i = 0; i < messages; ++i) chat.askSystem(QStringLiteral("第 %1 条消息，和平常的问题差不多长。").arg(i));
    ChatProgress progress;
    progress.text.append(QString(answer, QLatin1Char('a')));
    chat.onChatProcessing(progress, 1);
    Cell cell;
    {
        allocation_counter::Scope scope;
        const double start = threadCpuNs();
        for (int i = 0; i < kPieces; ++i) {
            progress.text.append(u"流式片段");
            progress.costTokens = i;
            chat.onChatProcessing(progress, 1);
        }
        cell.ns = (threadCpuNs() - start) / kPieces;
        cell.bytes = double(scope.bytes()) / kPieces;
    }
    waitForRethrow(app.services().db.closeDb());
    return cell;
}

void BM_CliPiece(benchmark::State &state) {
    const bool json = state.range(0) != 0;
    for (auto _ : state) {
        // --json writes an event per piece: to /dev/null while measuring, so the terminal's speed
        // does not count (the report goes to the real stdout again).
        fflush(stdout);
        const int out = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        const Cell base = measure(json, 0, 1 << 10);
        const Cell many = measure(json, 10000, 1 << 10);
        const Cell large = measure(json, 0, 1 << 20);
        fflush(stdout);
        dup2(out, STDOUT_FILENO);
        close(out);
        close(null);
        state.counters["piece_ns_0_1K"] = base.ns;
        state.counters["piece_ns_10k_1K"] = many.ns;
        state.counters["piece_ns_0_1M"] = large.ns;
        state.counters["bytes_0_1K"] = base.bytes;
        state.counters["bytes_10k_1K"] = many.bytes;
        state.counters["bytes_0_1M"] = large.bytes;
        state.counters["msgs_10k_vs_0"] = many.ns / base.ns;
        state.counters["answer_1M_vs_1K"] = large.ns / base.ns;
    }
}
BENCHMARK(BM_CliPiece)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("xingyu.*.debug=false\nxingyu.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
