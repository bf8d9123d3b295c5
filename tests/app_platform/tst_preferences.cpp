// The preference store: typed values, persistence across processes, atomic rewrites, corrupt files.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

#include "app/platform/preferences.h"
#include "support/file_size_limit.h"

namespace {

// Exercises JsonFilePreferences through its own calls and through the bytes it leaves on disk,
// then checks MemoryPreferences briefly. The executable plays two roles: main looks at an
// environment variable and either runs a small writer over a given path or the whole test class,
// so restarts and kills involve a real second process. Tests that need a file take distinct
// subfolders of one temporary directory, so leftovers of one cannot reach another. Failures are
// provoked with a file size limit, a folder in place of the file and damaged content.
constexpr const char *kChildMode = "XINGYU_TEST_PREFS_CHILD";
constexpr const char *kChildPath = "XINGYU_TEST_PREFS_PATH";
constexpr int kBigValueSize = 256 * 1024;

// A file that cannot be opened and an empty file both come back as an empty array. The polling
// loop in fileIsNeverHalfWritten relies on this to skip the time before the child's first write.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check in here returns from this helper only: the calling test is marked failed but runs
// on.
void writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The second process of the restart tests: this same executable started with kChildMode set.
int runChild(const QString &mode, const QString &path) {
    JsonFilePreferences prefs(path);
    if (mode == QLatin1String("echo")) {
        // Proves both directions: reads what the parent wrote, writes what the parent reads.
        prefs.setString("fromChild", prefs.getString("fromParent") + QStringLiteral("·子进程"));
        // The parent stores 1700000000001, so the result is 3400000000002; neither number fits 32
        // bits.
        prefs.setInt("stampTwice", prefs.getInt("stamp") * 2);
        prefs.setBool("sawFlag", prefs.getBool("flag"));
        return 0;
    }
    if (mode == QLatin1String("hammer")) {
        // Rewrites a large value until killed; bounded in case the parent never kills it.
        for (int i = 0; i < 20000; ++i) {
            // The value is one letter repeated: round 0 writes 'a', round 27 writes 'b'. A file
            // mixing two rewrites would hold two letters, which the parent finds by counting the
            // first one.
            prefs.setString("big", QString(kBigValueSize, QChar(u'a' + i % 26)));
            // Set after "big", so a file that holds a round number also holds a big value.
            prefs.setInt("round", i);
        }
        return 0;
    }
    // An unknown mode ends with a code other than 0, so a mistyped name fails the parent's exit
    // code check.
    return 2;
}

// Returns before the child is known to run, so callers must wait for it to start or finish. The
// object belongs to parent. Mode and path travel in the environment, which main checks before Qt
// Test sees any arguments.
QProcess *startChild(QObject *parent, const QString &mode, const QString &path) {
    auto *process = new QProcess(parent);
    // setProcessEnvironment replaces the whole environment, so the child's starts as a copy of
    // this one; with the two variables alone it would lose settings such as library paths.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMode, mode);
    env.insert(kChildPath, path);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationFilePath(), {});
    return process;
}

}  // namespace

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void typedGettersGiveFallbackOnWrongType_data();
    void typedGettersGiveFallbackOnWrongType();
    void valuesSurviveANewStore();
    void valuesSurviveARestartOfTheProcess();
    void fileIsNeverHalfWritten();
    void fullDiskKeepsTheOldFile();
    void writeFailuresAreReported();
    void corruptFileIsSetAsideAndStoreStartsEmpty_data();
    void corruptFileIsSetAsideAndStoreStartsEmpty();
    void memoryStoreIsTheSameStore();

private:
    QTemporaryDir _dir;
    // Only builds the path. Tests that write the file themselves must create its folder first; the
    // store creates it on its own.
    QString freshPath(const QString &name) { return _dir.filePath(name + "/preferences.json"); }
};

void TestPreferences::typedGettersGiveFallbackOnWrongType_data() {
    QTest::addColumn<QByteArray>("stored");  // the JSON value under "k"
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<bool>("flag");
    // Fallbacks used below: "fb", -7, true.
    QTest::newRow("text") << QByteArray(R"("星屿")") << QString("星屿") << qint64(-7) << true;
    QTest::newRow("digits as text") << QByteArray(R"("12")") << QString("12") << qint64(-7) << true;
    QTest::newRow("integer") << QByteArray("42") << QString("fb") << qint64(42) << true;
    // The number is 2^53 + 1, which a double rounds to 9007199254740992, so this row fails if
    // integers pass through a double on the way.
    QTest::newRow("ms stamp beyond 2^53")
        << QByteArray("9007199254740993") << QString("fb") << qint64(9007199254740993LL) << true;
    // A fraction is not cut to 1 or rounded to 2: getInt gives the fallback.
    QTest::newRow("fraction") << QByteArray("1.5") << QString("fb") << qint64(-7) << true;
    // The one row whose flag differs from the fallback, so it alone shows that getBool returns
    // what is stored.
    QTest::newRow("false") << QByteArray("false") << QString("fb") << qint64(-7) << false;
    QTest::newRow("null") << QByteArray("null") << QString("fb") << qint64(-7) << true;
    QTest::newRow("object") << QByteArray(R"({"a":1})") << QString("fb") << qint64(-7) << true;
    // A default QByteArray is null, which the test takes as "write no key at all". The "null" row
    // differs: there the key exists with a JSON null, and contains must be true.
    QTest::newRow("absent") << QByteArray() << QString("fb") << qint64(-7) << true;
}

void TestPreferences::typedGettersGiveFallbackOnWrongType() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QFETCH(qint64, integer);
    QFETCH(bool, flag);
    const QString path = freshPath(QTest::currentDataTag());
    QDir().mkpath(QFileInfo(path).path());
    // The "integer" row becomes {"k": 42}, the "absent" row {}.
    writeAll(path, stored.isNull() ? QByteArray("{}") : "{\"k\": " + stored + "}");
    const JsonFilePreferences prefs(path);
    QCOMPARE(prefs.getString("k", "fb"), text);
    QCOMPARE(prefs.getInt("k", -7), integer);
    QCOMPARE(prefs.getBool("k", true), flag);
    QCOMPARE(prefs.contains("k"), !stored.isNull());
}

void TestPreferences::valuesSurviveANewStore() {
    const QString path = freshPath("reopen");
    {
        JsonFilePreferences prefs(path);  // creates the folder too
        prefs.setString("kClearHintCKey", "当前有未完成的对话");
        // As a double the largest qint64 would round up to 2^63 and could not come back as itself.
        prefs.setInt("max", std::numeric_limits<qint64>::max());
        prefs.setInt("min", std::numeric_limits<qint64>::min());
        prefs.setInt("stamp", 1691625600123);
        prefs.setBool("on", true);
        prefs.setString("gone", "x");
        prefs.remove("gone");
        prefs.setString("replaced", "old");
        prefs.setInt("replaced", 3);  // a key holds one value whatever its type
    }
    // Opened after the first store is destroyed, so this also covers whatever that store does on
    // its way out.
    const JsonFilePreferences prefs(path);
    QCOMPARE(prefs.getString("kClearHintCKey"), QStringLiteral("当前有未完成的对话"));
    QCOMPARE(prefs.getInt("max"), std::numeric_limits<qint64>::max());
    QCOMPARE(prefs.getInt("min"), std::numeric_limits<qint64>::min());
    QCOMPARE(prefs.getInt("stamp"), qint64(1691625600123));
    QCOMPARE(prefs.getBool("on"), true);
    QVERIFY(!prefs.contains("gone"));
    QCOMPARE(prefs.getInt("replaced"), qint64(3));
    // The integer took the key over, so the earlier text must not show through.
    QCOMPARE(prefs.getString("replaced", "fb"), QStringLiteral("fb"));
    // Both masked bits must be clear: neither the group nor others may read the file.
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    // Nothing but the store itself is left in its folder (no temporary files).
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"preferences.json"});
}

void TestPreferences::valuesSurviveARestartOfTheProcess() {
    const QString path = freshPath("restart");
    {
        JsonFilePreferences prefs(path);
        prefs.setString("fromParent", "父进程");
        prefs.setInt("stamp", 1700000000001);
        prefs.setBool("flag", true);
    }
    QProcess *child = startChild(this, "echo", path);
    QVERIFY(child->waitForFinished(30000));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
    const JsonFilePreferences prefs(path);
    QCOMPARE(prefs.getString("fromChild"), QStringLiteral("父进程·子进程"));
    QCOMPARE(prefs.getInt("stampTwice"), qint64(3400000000002));
    QCOMPARE(prefs.getBool("sawFlag"), true);
    // The child never set this key, so its rewrites must have carried over the entries it did not
    // touch.
    QCOMPARE(prefs.getString("fromParent"), QStringLiteral("父进程"));
}

void TestPreferences::fileIsNeverHalfWritten() {
    // A process killed in the middle of its rewrites leaves the old or the new file, complete.
    const QString path = freshPath("killed");
    QDir().mkpath(QFileInfo(path).path());
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess *child = startChild(this, "hammer", path);
        QVERIFY(child->waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        // Let it finish a few rewrites first, then kill it at an arbitrary moment.
        // Plain reads (a store object would set aside what it cannot parse); every one must parse.
        int round = -1;
        // The attempts wait for rounds 3, 8 and 13. If the time bound ends the loop instead, the
        // checks after the kill still decide, since an empty or missing file does not parse there.
        while (round < 3 + attempt * 5 && waited.elapsed() < 20000) {
            const QByteArray seen = readAll(path);
            if (!seen.isEmpty()) {
                QJsonParseError error{};
                const QJsonDocument document = QJsonDocument::fromJson(seen, &error);
                QVERIFY2(error.error == QJsonParseError::NoError, "a reader saw a half-written file");
                // Stays at -1, and so keeps waiting, while the file holds "big" but no "round"
                // yet.
                round = document.object().value("round").toInteger(-1);
            }
            QTest::qWait(5);
        }
        // Adds 0, 7 and 14 ms, so the kills fall at different points of a rewrite.
        QTest::qWait(7 * attempt);
        // kill gives the child no chance to finish a write or clean up. Waiting for its end makes
        // sure nobody writes while the file is read below.
        child->kill();
        QVERIFY(child->waitForFinished(10000));

        const QByteArray bytes = readAll(path);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QString big = document.object().value("big").toString();
        // The size is checked first because front() must not be called on an empty string.
        QCOMPARE(big.size(), kBigValueSize);
        QCOMPARE(big.count(big.front()), kBigValueSize);
    }
}

void TestPreferences::fullDiskKeepsTheOldFile() {
    // The disk fills while the file is rewritten: the write comes back short, and the stored
    // login, key and settings must survive it untouched.
    const QString path = freshPath("full");
    {
        JsonFilePreferences prefs(path);
        // This value alone is 262144 characters, so no rewrite of the file fits the 8192 byte
        // limit set below.
        prefs.setString("big", QString(kBigValueSize, QLatin1Char('k')));
        prefs.setString("login", "stored");
    }
    const QByteArray before = readAll(path);
    {
        JsonFilePreferences prefs(path);
        // Holds until the end of this block, so the checks after it run without the limit.
        const FileSizeLimit limit(8 * 1024);
        QVERIFY(limit.ok());
        QVERIFY(!prefs.setString("login", "changed"));  // reported, never taken for saved
        QCOMPARE(prefs.writeError(), QStringLiteral("无法保存设置：磁盘空间不足，请清理磁盘后重试"));
        QVERIFY(!prefs.setString("login", "changed"));                  // the same value again is tried again
        QCOMPARE(prefs.getString("login"), QStringLiteral("changed"));  // this run keeps it in memory
    }
    QCOMPARE(readAll(path), before);
    const JsonFilePreferences prefs(path);
    QCOMPARE(prefs.getString("login"), QStringLiteral("stored"));
    // The temporary file of a failed rewrite must be gone as well.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"preferences.json"});
}

void TestPreferences::writeFailuresAreReported() {
    // A path that is a folder can be neither read nor replaced: every change says it is not kept.
    const QString path = freshPath("folder");
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    // Registered before the constructor runs, because that is where the warning comes; the test
    // also fails if it never does.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences: cannot read .*changes stay in memory"));
    JsonFilePreferences prefs(path);
    QVERIFY(!prefs.setBool("b", true));
    // "b" is in memory from the failed set, so this is a real change that cannot be stored either.
    QVERIFY(!prefs.remove("b"));
    QVERIFY2(prefs.writeError().startsWith(QStringLiteral("无法保存设置：")), qPrintable(prefs.writeError()));
    // The reasons a user can act on, in words.
    QCOMPARE(JsonFilePreferences::failureText("Permission denied"),
             QStringLiteral("无法保存设置：没有写入权限，请检查数据目录的权限"));
    QCOMPARE(JsonFilePreferences::failureText("No space left on device"),
             QStringLiteral("无法保存设置：磁盘空间不足，请清理磁盘后重试"));
    // A store that writes again reports success again.
    const QString good = freshPath("recovers");
    JsonFilePreferences ok(good);
    {
        const FileSizeLimit limit(1);
        QVERIFY(!ok.setString("s", "x"));
    }
    // The same call with the limit lifted: it must report success and clear the earlier error.
    QVERIFY(ok.setString("s", "x"));
    QVERIFY(ok.writeError().isEmpty());
}

void TestPreferences::corruptFileIsSetAsideAndStoreStartsEmpty_data() {
    QTest::addColumn<QByteArray>("content");
    // The rows cover JSON that ends early, valid JSON whose top level is an array, and a file of
    // zero bytes.
    QTest::newRow("cut short") << QByteArray(R"({"kUserName": "星)");
    QTest::newRow("not an object") << QByteArray("[1, 2]");
    QTest::newRow("empty") << QByteArray("");
}

void TestPreferences::corruptFileIsSetAsideAndStoreStartsEmpty() {
    QFETCH(QByteArray, content);
    const QString path = freshPath(QStringLiteral("corrupt-") + QTest::currentDataTag());
    const QDir folder(QFileInfo(path).path());
    QDir().mkpath(folder.path());
    writeAll(path, content);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences: .*unreadable.*moved to .*corrupt-"));
    JsonFilePreferences prefs(path);
    QVERIFY(!prefs.contains("kUserName"));
    // The end of the name varies, so the copy is found by pattern, and there must be exactly one.
    const QStringList aside = folder.entryList({"preferences.json.corrupt-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(folder.filePath(aside.first())), content);  // kept byte for byte

    prefs.setBool("fresh", true);
    // This second store opens while the first is still alive, so the value must have reached the
    // disk during setBool and not when the store is destroyed.
    QCOMPARE(JsonFilePreferences(path).getBool("fresh"), true);
    // Read again after the write: saving the new store must not touch the copy set aside.
    QCOMPARE(readAll(folder.filePath(aside.first())), content);
}

// The store without a file must follow the same rules: values come back by type, and a removed key
// gives the fallback.
void TestPreferences::memoryStoreIsTheSameStore() {
    MemoryPreferences prefs;
    prefs.setInt("n", 5);
    prefs.setBool("b", true);
    prefs.setString("s", "文本");
    QCOMPARE(prefs.getInt("n"), qint64(5));
    QCOMPARE(prefs.getBool("n", true), true);
    QCOMPARE(prefs.getString("s"), QStringLiteral("文本"));
    prefs.remove("s");
    QCOMPARE(prefs.getString("s", "fb"), QStringLiteral("fb"));
}

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Decided before any test object exists: a child that ran the tests would start children of
    // its own.
    if (qEnvironmentVariableIsSet(kChildMode)) {
        return runChild(qEnvironmentVariable(kChildMode), qEnvironmentVariable(kChildPath));
    }
    TestPreferences test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferences.moc"
