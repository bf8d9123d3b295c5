// links: xingyu_app
// The chat history database at the sizes a long-time user reaches: one batch of 100 000 inserts,
// reading a session of 10 000 messages, deleting 1 000 messages in one transaction; and one 1 MB
// answer stored.

#include "app/storage/db/local_db.h"
#include "support/coro_test.h"
#include "support/process_services.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

constexpr int kMessages = 100000;
constexpr int kSessions = 10;  // 10 000 messages each

QTemporaryDir &dir() {
    static QTemporaryDir d;
    return d;
}

// Every benchmark leaves the database closed, so nothing is open when the program's statics go.
struct CloseAfter {
    // A store that cannot close ends the benchmark; std::terminate names the exception.
    ~CloseAfter() { waitForRethrow(testLocalDb().closeDb()); }  // NOLINT(bugprone-exception-escape)
};

MessagePo row(int i) {
    MessagePo po =
        MessagePo::i({.content = QStringLiteral("第%1条消息：这是一段用于测试的聊天内容，长度和普通回答相近。").arg(i),
                      .cost = 30,
                      .generateId = QStringLiteral("gen-%1").arg(i),
                      .sessionId = i % kSessions,
                      .type = i % 2},
                     1700000000000LL + i);
    return po;
}

void insertRows(int from, int to) {
    QSqlDatabase db = testLocalDb().database();
    db.transaction();
    for (int i = from; i < to; ++i) waitForRethrow(testLocalDb().messageDao().insert(row(i)));
    db.commit();
}

// Puts every step-th row back under its old id (a fresh file numbers row i as i + 1).
void restore(int step) {
    QSqlDatabase db = testLocalDb().database();
    db.transaction();
    for (int i = 0; i < kMessages; i += step) {
        MessagePo m = row(i);
        m.id = i + 1;
        waitForRethrow(testLocalDb().messageDao().insert(m));
    }
    db.commit();
}

int rowCount() {
    QSqlQuery q(testLocalDb().database());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM chat_message"));
    return q.next() ? q.value(0).toInt() : -1;
}

// A fresh file at path, open in LocalDb.
void openFresh(const QString &name) {
    waitForRethrow(testLocalDb().closeDb());
    const QString path = dir().filePath(name);
    for (const char *suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
    waitForRethrow(testLocalDb().open(path));
}

void openFilled() {
    static bool built = false;
    waitForRethrow(testLocalDb().closeDb());
    if (!built) {
        openFresh("filled.db");
        insertRows(0, kMessages);
        built = true;
    } else {
        waitForRethrow(testLocalDb().open(dir().filePath("filled.db")));
    }
}

void BM_InsertBatch100k(benchmark::State &state) {
    CloseAfter closeAfter;
    for (auto _ : state) {
        state.PauseTiming();
        openFresh("insert.db");
        state.ResumeTiming();
        insertRows(0, kMessages);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_InsertBatch100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// One message as the chat stores it: its own statement, committed on its own.
void BM_InsertOne(benchmark::State &state) {
    CloseAfter closeAfter;
    openFresh("single.db");
    int i = 0;
    for (auto _ : state) waitForRethrow(testLocalDb().messageDao().insert(row(i++)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertOne)->Unit(benchmark::kMicrosecond);

// A finished answer of 1 MB (UTF-8) stored as the chat stores it: CPU per stored byte.
void BM_InsertAnswer1M(benchmark::State &state) {
    CloseAfter closeAfter;
    openFresh("answer.db");
    QString answer;
    while (answer.toUtf8().size() < (1 << 20))
        answer += QStringLiteral("流式回答的一段文字，含 ASCII words 和标点。\n");
    int i = 0;
    for (auto _ : state) {
        MessagePo po = row(i++);
        po.content = answer;
        waitForRethrow(testLocalDb().messageDao().insert(po));
    }
    state.SetBytesProcessed(state.iterations() * answer.toUtf8().size());
}
BENCHMARK(BM_InsertAnswer1M)->Unit(benchmark::kMicrosecond);

void BM_SearchSession10k(benchmark::State &state) {
    CloseAfter closeAfter;
    openFilled();
    qsizetype n = 0;
    for (auto _ : state) {
        const auto rows = waitForRethrow(testLocalDb().messageDao().search(3));
        n = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    if (n != kMessages / kSessions) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SearchSession10k)->Unit(benchmark::kMillisecond);

// deleteAll of 1 000 messages out of 100 000: arg 0 by generate_id (messages of this run),
// arg 1 by stored id (messages read back).
void BM_DeleteAll1000(benchmark::State &state) {
    CloseAfter closeAfter;
    openFilled();
    const bool byId = state.range(0) == 1;
    constexpr int kStep = kMessages / 1000;
    for (auto _ : state) {
        state.PauseTiming();
        QList<MessagePo> victims;
        for (int i = 0; i < kMessages; i += kStep) {
            MessagePo m = row(i);
            m.id = byId ? i + 1 : -1;  // filled in order, so row i has id i + 1
            victims << m;
        }
        state.ResumeTiming();
        waitForRethrow(testLocalDb().messageDao().deleteAll(victims));
        state.PauseTiming();
        if (rowCount() != kMessages - 1000) state.SkipWithError("deleteAll missed rows");
        restore(kStep);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DeleteAll1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
