#include "app/storage/db/db_error.h"
#include "support/process_services.h"
#include "app/storage/db/db_migration.h"
#include "app/storage/db/db_updater.h"
#include "app/storage/db/local_db.h"
#include "db_fixture.h"
#include "support/coro_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace db_fixture;

namespace {

// The database's own log lines, in the order written.
QStringList gLines;
// Handler that was active before capture(); each message is passed on to it, so recording takes
// nothing away from the normal test output.
QtMessageHandler gPrevious = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (context.category && QByteArray(context.category) == "xingyu.app.db") gLines << message;
    if (gPrevious) gPrevious(type, context, message);
}

const QStringList kV4MessageColumns{"id",       "content",  "type",         "session_id", "create_at",  "cost",
                                    "multiple", "sub_type", "real_context", "extra_json", "generate_id"};

// Records the k of every step it runs; a coroutine taking its data as parameters.
QList<int> gRan;
// k is a parameter and so is copied into the coroutine's own frame; the step does not depend on
// the lambda that started it still being alive. The connection is not used.
QCoro::Task<> recordStep(QSqlDatabase, int k) {
    gRan << k;
    co_return;
}

}  // namespace

class TestLocalDb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gPrevious = qInstallMessageHandler(capture); }
    void init() {
        QVERIFY(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("xingyu.db"));
        gLines.clear();
    }
    void cleanup() {
        waitForRethrow(testLocalDb().closeDb());
        for (const QString &f : QDir(_dir.path()).entryList(QDir::Files)) QFile::remove(_dir.filePath(f));
    }

    void newFileGetsVersion4Schema() {
        waitForRethrow(testLocalDb().open(_path));
        QCOMPARE(gLines, QStringList({"数据库创建....", "数据库打开...."}));
        QCOMPARE(userVersion(_path), 4);
        QCOMPARE(columnNames(_path, "chat_message"), kV4MessageColumns);
        QCOMPARE(columnNames(_path, "chat_session"), QStringList({"id", "title", "description", "create_at"}));
        QCOMPARE(columnNames(_path, "log_pieces"),
                 QStringList({"id", "operate", "description", "time", "type", "ext1", "ext2", "ext3"}));
        QCOMPARE(column(_path, "SELECT COUNT(*) FROM log_pieces").value(0).toInt(), 0);
        QCOMPARE(QDir(_dir.path()).entryList({"*.bak"}), QStringList());
        QVERIFY(testLocalDb().isOpen());
        QCOMPARE(waitForRethrow(testLocalDb().sessionDao().queryAll()).size(), 0);
    }

    // A store its owner built: open beside the process default, its connection goes with it.
    void ownedStoreReleasesItsConnection() {
        const qsizetype before = QSqlDatabase::connectionNames().size();
        {
            LocalDb db;
            waitForRethrow(db.open(_path));
            QVERIFY(db.isOpen());
            QCOMPARE(waitForRethrow(db.sessionDao().queryAll()).size(), 0);
            QCOMPARE(QSqlDatabase::connectionNames().size(), before + 1);
            QVERIFY(!testLocalDb().isOpen());
        }
        QCOMPARE(QSqlDatabase::connectionNames().size(), before);
    }

    void oldFileIsUpgradedKeepingRowsAndBackup_data() {
        QTest::addColumn<int>("version");
        QTest::newRow("version 1") << 1;
        QTest::newRow("version 2") << 2;
        QTest::newRow("version 3") << 3;
    }
    void oldFileIsUpgradedKeepingRowsAndBackup() {
        QFETCH(int, version);
        makeOldFile(_path, version);
        waitForRethrow(testLocalDb().open(_path));

        QCOMPARE(gLines, QStringList({QStringLiteral("数据库更新....%1 -> 4").arg(version), "数据库打开...."}));
        QCOMPARE(userVersion(_path), 4);
        QCOMPARE(columnNames(_path, "chat_message"), kV4MessageColumns);

        const auto rows = waitForRethrow(testLocalDb().messageDao().queryAll());
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].content, QStringLiteral("杭州有什么好玩的？"));
        QCOMPARE(rows[2].content, QStringLiteral("it's \"quoted\""));
        // Columns a release before them never wrote read as their defaults.
        QCOMPARE(rows[1].cost, version >= 2 ? 7 : 0);
        QCOMPARE(rows[1].multiple, 1);
        QCOMPARE(rows[1].subType, 0);
        QCOMPARE(rows[1].generateId, QStringLiteral(""));
        QCOMPARE(rows[1].realContext, QStringLiteral(""));
        QCOMPARE(waitForRethrow(testLocalDb().sessionDao().queryAll()).size(), 2);

        // The copy is the file as it was before the update.
        const QString backup = _path + QStringLiteral(".v%1.bak").arg(version);
        QVERIFY(QFile::exists(backup));
        QCOMPARE(userVersion(backup), version);
        QCOMPARE(column(backup, "SELECT content FROM chat_message ORDER BY create_at").size(), 3);
        QVERIFY(!columnNames(backup, "chat_message").contains("sub_type"));
    }

    // The updater's map holds steps 1, 2 and 3, and a migration runs only those in [old, new).
    void migrationRunsOnlyStepsInRange_data() {
        QTest::addColumn<int>("oldVersion");
        QTest::addColumn<int>("newVersion");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("1 -> 4") << 1 << 4 << QList<int>{1, 2, 3};
        QTest::newRow("2 -> 4") << 2 << 4 << QList<int>{2, 3};
        QTest::newRow("3 -> 4") << 3 << 4 << QList<int>{3};
        QTest::newRow("4 -> 4") << 4 << 4 << QList<int>{};
        QTest::newRow("1 -> 2") << 1 << 2 << QList<int>{1};
    }
    void migrationRunsOnlyStepsInRange() {
        QFETCH(int, oldVersion);
        QFETCH(int, newVersion);
        QFETCH(QList<int>, expected);
        // Pins the keys of the real updater; the steps run below are only recorders put under the
        // same keys.
        QCOMPARE(DbUpdater::migrations().versions(), QList<int>({1, 2, 3}));

        DbMigration m;
        // Added out of order: the map, not the order of adding, decides.
        for (int k : {3, 1, 2}) m.addMigration(k, [k](QSqlDatabase db) { return recordStep(db, k); });
        // gRan is shared by all rows of the table, so what the previous row ran has to be dropped.
        gRan.clear();
        // An invalid connection is enough because recordStep() never touches it. For 2 -> 4, key 1
        // lies below the range and 2 and 3 run in ascending order; for 4 -> 4 the range is empty
        // and nothing runs.
        waitForRethrow(m.migration(QSqlDatabase(), oldVersion, newVersion));
        QCOMPARE(gRan, expected);
    }

    // A step that fails leaves the file as it was, the copy beside it, and the error with the caller.
    void failedMigrationKeepsFileAndBackup() {
        makeOldFile(_path, 3);
        withConnection(_path, [](QSqlDatabase &db) {
            run(db, "ALTER TABLE chat_message ADD COLUMN generate_id TEXT DEFAULT ''");
        });
        const QString backup = _path + QStringLiteral(".v3.bak");

        QVERIFY_THROWS_EXCEPTION(DbError, waitForRethrow(testLocalDb().open(_path)));
        QVERIFY(QFile::exists(backup));
        QCOMPARE(userVersion(_path), 3);
        QVERIFY(!columnNames(_path, "chat_message").contains("sub_type"));  // the earlier ALTERs rolled back
        QCOMPARE(column(_path, "SELECT COUNT(*) FROM chat_message").value(0).toInt(), 3);
        QVERIFY(!testLocalDb().isOpen());
        QVERIFY_THROWS_EXCEPTION(DbError, testLocalDb().messageDao());
        QVERIFY(!QSqlDatabase::contains(DbOpenHelper::connectionName(_path)));

        // A second attempt keeps the first copy rather than replacing it.
        withConnection(backup, [](QSqlDatabase &db) { run(db, "DELETE FROM chat_session WHERE id = 1"); });
        QVERIFY_THROWS_EXCEPTION(DbError, waitForRethrow(testLocalDb().open(_path)));
        QCOMPARE(column(backup, "SELECT COUNT(*) FROM chat_session").value(0).toInt(), 1);
    }

    void notADatabaseFails() {
        QFile f(_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(DbError, waitForRethrow(testLocalDb().open(_path)));
        QVERIFY(!testLocalDb().isOpen());
    }

    void samePathYieldsSameConnection() {
        const QSqlDatabase first = waitForRethrow(testLocalDb().open(_path));
        const QString otherSpelling = _dir.path() + QStringLiteral("/./sub/../xingyu.db");
        const QSqlDatabase second = waitForRethrow(testLocalDb().open(otherSpelling));
        QCOMPARE(second.connectionName(), first.connectionName());
        QCOMPARE(QSqlDatabase::connectionNames().count(first.connectionName()), 1);
        QCOMPARE(gLines, QStringList({"数据库创建....", "数据库打开...."}));  // no second open
    }

    // The history is private: the file and its journal files are the owner's alone, whether this
    // run creates the file or finds one that an earlier run left open to others.
    void filesAreOwnerOnly_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("created") << false;
        QTest::newRow("found open to others") << true;
    }
    void filesAreOwnerOnly() {
        QFETCH(bool, existing);
        if (existing) {
            makeOldFile(_path, 3);  // migrated on open: its copy is private too
            QVERIFY(QFile::setPermissions(_path,
                                          QFile::permissions(_path) | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        waitForRethrow(testLocalDb().open(_path));
        waitForRethrow(testLocalDb().sessionDao().insert(SessionPo{-1, "临时会话", "", 5}));
        const QStringList files = QDir(_dir.path()).entryList(QDir::Files);
        QVERIFY2(files.contains("xingyu.db-wal") && files.contains("xingyu.db-shm"), qPrintable(files.join(' ')));
        QCOMPARE(files.contains("xingyu.db.v3.bak"), existing);
        constexpr QFileDevice::Permissions others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        for (const QString &file : files)
            QVERIFY2(!(QFile::permissions(_dir.filePath(file)) & others), qPrintable(file));
    }

    // The repair path: close, delete the file, and the next start builds a fresh one.
    void closeReleasesTheFile() {
        waitForRethrow(testLocalDb().open(_path));
        waitForRethrow(testLocalDb().sessionDao().insert(SessionPo{-1, "临时会话", "", 5}));
        waitForRethrow(testLocalDb().closeDb());
        QVERIFY(!testLocalDb().isOpen());
        QVERIFY_THROWS_EXCEPTION(DbError, testLocalDb().sessionDao());
        waitForRethrow(testLocalDb().closeDb());  // nothing open: nothing happens

        gLines.clear();
        waitForRethrow(testLocalDb().open(_path));  // the same file again: open only
        QCOMPARE(gLines, QStringList({"数据库打开...."}));
        QCOMPARE(waitForRethrow(testLocalDb().sessionDao().queryAll()).size(), 1);
        waitForRethrow(testLocalDb().closeDb());

        QVERIFY(QFile::remove(_path));
        gLines.clear();
        waitForRethrow(testLocalDb().open(_path));
        QCOMPARE(gLines, QStringList({"数据库创建....", "数据库打开...."}));
        QCOMPARE(waitForRethrow(testLocalDb().sessionDao().queryAll()).size(), 0);
    }

private:
    // One folder for the whole run, deleted with the test object.
    QTemporaryDir _dir;
    QString _path;
};

QTEST_GUILESS_MAIN(TestLocalDb)
#include "tst_local_db.moc"
