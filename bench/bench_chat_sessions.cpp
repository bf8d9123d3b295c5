// links: xingyu_ai_chat
// Session operations at the sizes a long-time user reaches, through AiChatBloc on a real SQLite
// file: importing a backup of 10 000 and 100 000 messages (time, and peak memory against the
// file's size), continuing a saved session of 10 000 messages as the history screen does (its
// messages read from the store, then useSession), and loading a session
// of 10 000 messages as the chat page and the history screens do (rows read and turned into
// messages).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/chat_backup.h"
#include "ai_chat/model/message_po_mapping.h"
#include "app/globals.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "support/coro_test.h"
#include "support/process_services.h"

namespace {

// The process's default services, as the app's controllers get them.
AppServices benchServices() {
    return AppServices{appPlatform(),      appClock(),    appRandom(),      appPreferences(), appToastSink(),
                       appAnalyticsSink(), testLocalDb(), testDeployment(), appSecrets(),     appConfigCache()};
}

constexpr int kSessions = 10;

QTemporaryDir &dir() {
    static QTemporaryDir d;
    return d;
}

struct CloseAfter {
    // A store that cannot close ends the benchmark; std::terminate names the exception.
    ~CloseAfter() { waitForRethrow(testLocalDb().closeDb()); }  // NOLINT(bugprone-exception-escape)
};

MessagePo row(int i, qint64 sessionId) {
    return MessagePo::i({.content = QStringLiteral("第%1条消息：这是一段用于测试的聊天内容，长度和普通回答相近。"
                                                   "Some English words and `code()` too.")
                                        .arg(i),
                         .cost = 30,
                         .generateId = QStringLiteral("gen-%1").arg(i),
                         .sessionId = sessionId,
                         .type = i % 2},
                        1700000000000LL + i);
}

// A fresh file at name with its working session (id 0), open in LocalDb.
void openFresh(const QString &name) {
    waitForRethrow(testLocalDb().closeDb());
    const QString path = dir().filePath(name);
    for (const char *suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
    waitForRethrow(testLocalDb().open(path));
    waitForRethrow(testLocalDb().sessionDao().insert(SessionPo{0, QStringLiteral("临时会话"), QString(), 1}));
}

// A backup of `messages` messages spread over kSessions sessions; written once per size.
QString backupFile(int messages) {
    const QString path = dir().filePath(QStringLiteral("backup-%1.xybk").arg(messages));
    if (QFile::exists(path)) return path;
    ChatBackupData data;
    for (int s = 0; s < kSessions; ++s)
        data.sessions << SessionPo{s + 1, QStringLiteral("会话%1").arg(s), QStringLiteral("描述"), 1000 + s};
    for (int i = 0; i < messages; ++i) {
        MessagePo m = row(i, i % kSessions + 1);
        m.id = i + 1;
        data.messages << m;
    }
    ChatBackup::writeFile(path, data);
    return path;
}

qint64 statusKb(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Resets the peak resident size to the present one (Linux: clear_refs 5).
bool resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

void BM_ImportData(benchmark::State &state) {
    CloseAfter closeAfter;
    const int messages = int(state.range(0));
    const QString file = backupFile(messages);
    const double fileKb = double(QFile(file).size()) / 1024.0;
    double worstPeak = 0;
    int maxSteps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        openFresh(QStringLiteral("import.db"));
        AiChatBloc bloc(benchServices(), nullptr);
        const bool peakKnown = resetPeak();
        const qint64 before = statusKb("VmRSS:");
        state.ResumeTiming();
        // As the window runs it: progress after every step, the event loop between steps.
        int steps = 0;
        AiChatBloc::OnImportProgress onProgress = [&steps](double) { ++steps; };
        waitForRethrow(bloc.importData(file, std::move(onProgress)));
        maxSteps = std::max(maxSteps, steps);
        state.PauseTiming();
        if (peakKnown) worstPeak = std::max(worstPeak, double(statusKb("VmHWM:") - before));
        if (bloc.state().sessions.size() != kSessions + 1) state.SkipWithError("sessions missing");
        state.ResumeTiming();
    }
    state.counters["file_MB"] = fileKb / 1024.0;
    state.counters["peak_MB"] = worstPeak / 1024.0;
    state.counters["peak_per_file"] = worstPeak / fileKb;
    state.counters["progress_steps"] = maxSteps;
    state.SetItemsProcessed(state.iterations() * messages);
}
BENCHMARK(BM_ImportData)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A saved session (id 1) of 10 000 messages in the store.
void savedSession() {
    openFresh(QStringLiteral("sessions.db"));
    waitForRethrow(testLocalDb().sessionDao().insert(SessionPo{1, QStringLiteral("存档"), QString(), 0}));
    QSqlDatabase db = testLocalDb().database();
    db.transaction();
    for (int i = 0; i < 10000; ++i) waitForRethrow(testLocalDb().messageDao().insert(row(i, 1)));
    db.commit();
}

void BM_UseSession10k(benchmark::State &state) {
    CloseAfter closeAfter;
    savedSession();
    AiChatBloc bloc(benchServices(), nullptr);
    for (auto _ : state) {
        // The history screen opens the session (read from the store), then continues it.
        QList<Message> messages = waitForRethrow(bloc.loadSessionMessages(1));
        waitForRethrow(bloc.useSession(std::move(messages)));
    }
    if (bloc.state().session.messages.size() != 10000) state.SkipWithError("wrong message count");
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UseSession10k)->Unit(benchmark::kMillisecond);

void BM_SessionLoad10k(benchmark::State &state) {
    CloseAfter closeAfter;
    savedSession();
    qsizetype n = 0;
    for (auto _ : state) {
        const QList<MessagePo> rows = waitForRethrow(testLocalDb().messageDao().search(1));
        QList<Message> messages;
        messages.reserve(rows.size());
        for (const MessagePo &po : rows) messages.append(fromMessagePo(po));
        n = messages.size();
        benchmark::DoNotOptimize(messages.data());
    }
    if (n != 10000) state.SkipWithError("wrong message count");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SessionLoad10k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("xingyu.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
