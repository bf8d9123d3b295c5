// links: xingyu_ai_chat_views
// Searching the history at a long-time user's size: 100 000 messages in 1 000 sessions of mixed
// Chinese and English chat. A query goes the way the history page's field sends it (the search
// model, its first page of 50 with their snippets); the index is built from nothing as on the
// first start of this version; one message is stored as the chat stores it, with the index kept
// in step by its triggers and without them.

#include "ai_chat/views/history_search_model.h"
#include "app/storage/db/db_exec.h"
#include "app/storage/db/local_db.h"
#include "support/coro_test.h"
#include "support/process_services.h"
#include "support/test_services.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

constexpr int kSessions = 1000;
constexpr int kPerSession = 100;

QTemporaryDir &dir() {
    static QTemporaryDir d;
    return d;
}

struct CloseAfter {
    ~CloseAfter() { waitForRethrow(testLocalDb().closeDb()); }  // NOLINT(bugprone-exception-escape)
};

// Sentences of the kind people ask and get answered; a message strings a few together.
const QStringList &phrases() {
    static const QStringList list = {
        QStringLiteral("明天杭州的天气怎么样？"),
        QStringLiteral("请帮我写一个 Python 函数，读取 CSV 文件并统计每一列的平均值。"),
        QStringLiteral("这段代码的时间复杂度是 O(n log n)，因为排序占了主要部分。"),
        QStringLiteral("How do I create an index in SQLite to speed up queries?"),
        QStringLiteral("周末想去爬山，有什么适合新手的路线推荐吗"),
        QStringLiteral("可以用 CREATE INDEX 语句为常用的查询列建立索引。"),
        QStringLiteral("The quick brown fox jumps over the lazy dog."),
        QStringLiteral("给我讲一个关于星星和大海的睡前故事"),
        QStringLiteral("翻译成英文：今天的会议改到下午三点。"),
        QStringLiteral("Sure! Here is a summary of the article in three bullet points."),
        QStringLiteral("在 Qt 里用 QSqlQuery 绑定参数可以避免 SQL 注入。"),
        QStringLiteral("我最近总是失眠，有没有什么改善睡眠的好习惯？"),
        QStringLiteral("建议睡前一小时不看手机，保持规律的作息时间。"),
        QStringLiteral("帮我把这封邮件改得更正式一些，语气礼貌但直接。"),
        QStringLiteral("React 和 Vue 在状态管理上有什么区别？"),
        QStringLiteral("红烧肉的做法：五花肉切块焯水，加冰糖炒出糖色。"),
    };
    return list;
}

QString message(QRandomGenerator &random, bool answer) {
    const int parts = answer ? 3 + int(random.bounded(6)) : 1 + int(random.bounded(2));
    QString text;
    for (int i = 0; i < parts; ++i) text += phrases().at(int(random.bounded(qsizetype(phrases().size()))));
    return text;
}

const QString &filledPath() {
    static const QString path = dir().filePath(QStringLiteral("history.db"));
    return path;
}

// The filled file, built once (with its index) and opened again for each benchmark.
void openFilled() {
    static bool built = false;
    waitForRethrow(testLocalDb().closeDb());
    if (!built) {
        for (const char *suffix : {"", "-wal", "-shm"}) QFile::remove(filledPath() + suffix);
        waitForRethrow(testLocalDb().open(filledPath()));
        QSqlDatabase db = testLocalDb().database();
        QRandomGenerator random(34);
        db_exec::Transaction transaction(db);
        for (int s = 0; s < kSessions; ++s)
            waitForRethrow(testLocalDb().sessionDao().insert(
                SessionPo{s + 1, QStringLiteral("会话%1").arg(s), QString(), 1700000000000LL + s}));
        {
            MessageDao::Inserter inserter(db);
            qint64 at = 1700000000000LL;
            for (int s = 0; s < kSessions; ++s)
                for (int m = 0; m < kPerSession; ++m)
                    inserter.insert(MessagePo::i({.content = message(random, m % 2 == 1),
                                                  .generateId = QStringLiteral("g%1-%2").arg(s).arg(m),
                                                  .sessionId = s + 1,
                                                  .type = m % 2},
                                                 at++));
        }
        transaction.commit();
        built = true;
        return;
    }
    waitForRethrow(testLocalDb().open(filledPath()));
}

// A query typed into the field: the model's first page, every snippet drawn.
void BM_Query(benchmark::State &state, const QString &query, int expectAtLeast) {
    CloseAfter closeAfter;
    openFilled();
    TestServices services;
    HistorySearchModel model(services.services());
    int rows = 0;
    for (auto _ : state) {
        model.setQuery(query);
        rows = model.rowCount();
        for (int r = 0; r < rows; ++r)
            benchmark::DoNotOptimize(model.data(model.index(r), HistorySearchModel::SnippetRole));
        state.PauseTiming();
        model.setQuery(QString());
        state.ResumeTiming();
    }
    if (rows < expectAtLeast) state.SkipWithError("too few results");
    state.counters["results"] = rows;
}
// Three characters through the index: a common phrase, and one in about a message in 20.
BENCHMARK_CAPTURE(BM_Query, three_common, QStringLiteral("天气怎"), 50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, three_latin, QStringLiteral("fox"), 50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, three_absent, QStringLiteral("北极光"), 0)->Unit(benchmark::kMillisecond);
// One character by the bounded scan: found at once, and in no message (the whole table read).
BENCHMARK_CAPTURE(BM_Query, one_common, QStringLiteral("的"), 50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Query, one_absent, QStringLiteral("鑫"), 0)->Unit(benchmark::kMillisecond);

// The index of 100 000 messages from nothing, in the steps the first start takes.
void BM_BuildIndex(benchmark::State &state) {
    CloseAfter closeAfter;
    openFilled();
    for (auto _ : state) {
        testLocalDb().searchIndex().reset();
        while (testLocalDb().searchIndex().step()) {
        }
    }
    if (!testLocalDb().searchIndex().ready()) state.SkipWithError("index not filled");
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// One answer-sized message stored on its own, into the filled file: arg 1 with the index kept
// by the triggers, arg 0 without them.
void BM_InsertOne(benchmark::State &state) {
    CloseAfter closeAfter;
    openFilled();
    if (state.range(0) == 0)
        for (const char *name : {"insert", "update", "delete"})
            db_exec::execSql(testLocalDb().database(),
                             QStringLiteral("DROP TRIGGER temp.chat_message_fts_%1").arg(QLatin1String(name)));
    QRandomGenerator random(7);
    MessageDao &dao = testLocalDb().messageDao();
    qint64 at = 1800000000000LL;
    for (auto _ : state) {
        state.PauseTiming();
        const MessagePo po = MessagePo::i({.content = message(random, true), .sessionId = 5, .type = 1}, at++);
        state.ResumeTiming();
        waitForRethrow(dao.insert(po));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertOne)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("xingyu.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
