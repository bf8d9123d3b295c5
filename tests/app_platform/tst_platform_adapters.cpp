// PlatformInfo, AppPaths, Random, Clock and the gallery of phone layouts: the adapters that stand between the logic and
// the OS.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <set>
#include <stdexcept>

#include "app/platform/app_paths.h"
#include "app/platform/clock.h"
#include "app/platform/gallery.h"
#include "app/platform/package_info.h"
#include "app/platform/platform_info.h"
#include "app/platform/random.h"
#include "support/coro_test.h"

namespace {
// Sets an environment variable for one scope and restores the previous state.
class EnvGuard {
public:
    // A null value removes the variable, while an empty but non-null one sets it to empty. The
    // members are initialised before the body runs, so the old state is read before it is changed.
    EnvGuard(const char *name, const QByteArray &value)
        : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Runs on each way out of the scope, including the return inside a failed check and an
    // exception, so the next test finds the environment as it was.
    ~EnvGuard() {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the guard; string literals do.
    const char *_name;
    // Tells a variable that was empty from one that was not set, so that the second is removed
    // again rather than left empty.
    bool _had;
    QByteArray _old;
};
}  // namespace

// The slots share one process, and with it the environment, the current folder and the test mode
// of the standard paths. EnvGuard undoes the first by itself; the other two are reset by hand at
// the end of the tests that change them.
class TestPlatformAdapters : public QObject {
    Q_OBJECT

private slots:
    void productTypeMapsToOsName_data();
    void productTypeMapsToOsName();
    void overrideNameSetsPlatformFlags_data();
    void overrideNameSetsPlatformFlags();
    void environmentOverridesDetection();
    void unknownOverrideIsAnError_data();
    void unknownOverrideIsAnError();

    void appSupportDirPrecedence();
    void appSupportDirIsCreatedAndAbsolute();
    void standardAppSupportDirEndsInAppName();
    void uncreatableAppSupportDirThrows();
    void downloadDirIsUsable();

    void seededRandomRepeats();
    void randomStaysInRange();
    void defaultRandomIsSeededFromTheOs();
    void systemClockReadsEpochMilliseconds();

    void packageInfoComesFromTheBuild();
    void picturesFolderGalleryKeepsACopy();
};

void TestPlatformAdapters::productTypeMapsToOsName_data() {
    QTest::addColumn<QString>("productType");
    QTest::addColumn<QString>("os");
    QTest::newRow("android") << "android"
                             << "android";
    QTest::newRow("ios") << "ios"
                         << "ios";
    // Not a name that the override accepts as its own row: tvos is folded into ios.
    QTest::newRow("tvos") << "tvos"
                          << "ios";
    QTest::newRow("macos") << "macos"
                           << "macos";
    QTest::newRow("osx (older Qt)") << "osx"
                                    << "macos";
    QTest::newRow("windows") << "windows"
                             << "windows";
    QTest::newRow("debian") << "debian"
                            << "linux";
    QTest::newRow("ubuntu") << "ubuntu"
                            << "linux";
    // Even a system that is not Linux is expected as "linux", like the distribution names above.
    QTest::newRow("freebsd") << "freebsd"
                             << "linux";
}

void TestPlatformAdapters::productTypeMapsToOsName() {
    QFETCH(QString, productType);
    QFETCH(QString, os);
    // The mapping takes the product type as a parameter, so one machine can test the names of all
    // these systems.
    QCOMPARE(QtPlatformInfo::osFromProductType(productType), os);
}

// In each row desk and mobile are opposites, and ios counts as mobile too.
void TestPlatformAdapters::overrideNameSetsPlatformFlags_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("desk");
    QTest::addColumn<bool>("ios");
    QTest::addColumn<bool>("mobile");
    QTest::newRow("android") << "android" << false << false << true;
    QTest::newRow("ios") << "ios" << false << true << true;
    QTest::newRow("macos") << "macos" << true << false << false;
    QTest::newRow("windows") << "windows" << true << false << false;
    QTest::newRow("linux") << "linux" << true << false << false;
}

void TestPlatformAdapters::overrideNameSetsPlatformFlags() {
    QFETCH(QString, name);
    QFETCH(bool, desk);
    QFETCH(bool, ios);
    QFETCH(bool, mobile);
    // The explicit name wins over the environment.
    EnvGuard env("XINGYU_PLATFORM", name == "ios" ? "android" : "ios");
    // The variable names another system than the row does, for example "android" in the ios row,
    // so a constructor that read it first would fail the next check.
    const QtPlatformInfo info(name);
    QCOMPARE(info.os(), name);
    QCOMPARE(info.isDesk(), desk);
    QCOMPARE(info.isIOS(), ios);
    QCOMPARE(info.isMobile(), mobile);
    // The fixed variant must agree with the real one, or tests built on it would see another kind
    // of platform.
    QCOMPARE(FixedPlatformInfo(name).isDesk(), desk);
}

void TestPlatformAdapters::environmentOverridesDetection() {
    {
        // The inner block ends the guard before the next one begins, so the two cases do not
        // overlap.
        EnvGuard env("XINGYU_PLATFORM", "android");
        QCOMPARE(QtPlatformInfo().os(), QStringLiteral("android"));
    }
    {
        // A null value unsets the variable, which leaves detection to the machine itself.
        EnvGuard env("XINGYU_PLATFORM", QByteArray());
        // This machine is a Debian desktop.
        QCOMPARE(QtPlatformInfo().os(), QStringLiteral("linux"));
        QVERIFY(QtPlatformInfo().isDesk());
    }
}

void TestPlatformAdapters::unknownOverrideIsAnError_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QString>("named");
    QTest::newRow("argument") << "andriod" << QByteArray() << "andriod";
    // The argument is empty, which counts as not given, so the variable is consulted and its value
    // has to appear in the error.
    QTest::newRow("environment") << "" << QByteArray("Harmony") << "Harmony";
    QTest::newRow("upper case is not a name") << "" << QByteArray("IOS") << "IOS";
}

void TestPlatformAdapters::unknownOverrideIsAnError() {
    QFETCH(QString, argument);
    QFETCH(QByteArray, environment);
    QFETCH(QString, named);
    EnvGuard env("XINGYU_PLATFORM", environment);
    try {
        QtPlatformInfo info(argument);
        // Reached only when the constructor did not throw; the message then shows which system it
        // settled on.
        QFAIL(qPrintable("accepted " + info.os()));
    } catch (const std::invalid_argument &e) {
        const QString what = QString::fromUtf8(e.what());
        // The quotes are part of the search, so the message must give the rejected value whole and
        // unchanged.
        QVERIFY2(what.contains('"' + named + '"'), e.what());
    }
}

void TestPlatformAdapters::appSupportDirPrecedence() {
    QTemporaryDir root;
    const QString fromArg = root.filePath("arg");
    const QString fromEnv = root.filePath("env");
    // Stays set for the whole test, so the first check below shows the argument winning over it
    // and the second shows it being used.
    EnvGuard env("XINGYU_DATA_DIR", fromEnv.toUtf8());
    QCOMPARE(AppPaths(fromArg).appSupportDir(), fromArg);
    QCOMPARE(AppPaths().appSupportDir(), fromEnv);
    QCOMPARE(AppPaths().filePath("preferences.json"), fromEnv + "/preferences.json");
}

void TestPlatformAdapters::appSupportDirIsCreatedAndAbsolute() {
    QTemporaryDir root;
    // A relative folder is resolved against the current one, so the process moves into the
    // temporary folder first.
    QVERIFY(QDir::setCurrent(root.path()));
    // Neither level exists yet. The dot and the trailing slash must be gone from the result: root
    // plus "nested/data".
    const AppPaths paths(QStringLiteral("nested/./data/"));
    QCOMPARE(paths.appSupportDir(), QDir(root.path()).filePath("nested/data"));
    QVERIFY(QFileInfo(paths.appSupportDir()).isDir());
    // Leaves the temporary folder before it is deleted at the end of this function, so that later
    // tests do not run in a folder that is gone.
    QVERIFY(QDir::setCurrent(QCoreApplication::applicationDirPath()));
}

void TestPlatformAdapters::standardAppSupportDirEndsInAppName() {
    QStandardPaths::setTestModeEnabled(true);  // keeps the real home folder out of it
    // With the variable unset and no argument given, only the standard location is left.
    EnvGuard env("XINGYU_DATA_DIR", QByteArray());
    // Kept for comparison: the path has to end in "xingyu" whatever the test program itself is
    // called.
    const QString ownName = QCoreApplication::applicationName();
    const AppPaths paths;
    QVERIFY2(paths.appSupportDir().endsWith(QStringLiteral("/xingyu")), qPrintable(paths.appSupportDir()));
    QVERIFY(QFileInfo(paths.appSupportDir()).isDir());
    QCOMPARE(QCoreApplication::applicationName(), ownName);  // the process's own name is left alone
    QStandardPaths::setTestModeEnabled(false);
}

void TestPlatformAdapters::uncreatableAppSupportDirThrows() {
    QTemporaryDir root;
    // A plain file where a parent folder is needed makes creation fail for any user, which a
    // write-protected folder would not do for root.
    QFile blocker(root.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = root.filePath("file/data");
    try {
        AppPaths paths(impossible);
        QFAIL("a folder below a file was accepted");
    } catch (const std::runtime_error &e) {
        // The error has to name the folder, so that the user can tell which path was refused.
        QVERIFY2(QString::fromUtf8(e.what()).contains(impossible), e.what());
    }
}

void TestPlatformAdapters::downloadDirIsUsable() {
    QTemporaryDir root;
    const AppPaths paths(root.path());
    QVERIFY(!paths.downloadDir().isEmpty());
    // The actual folder depends on the system and its settings, so only the form of the path is
    // checked.
    QVERIFY(QDir::isAbsolutePath(paths.downloadDir()));
}

void TestPlatformAdapters::seededRandomRepeats() {
    // Two equal seeds and a different one: the first two must agree, the third must not.
    Random a(42), b(42), c(43);
    QList<int> drawsA, drawsB, drawsC;
    for (int i = 0; i < 16; ++i) {
        drawsA << a.nextInt(1000000);
        drawsB << b.nextInt(1000000);
        drawsC << c.nextInt(1000000);
    }
    QCOMPARE(drawsA, drawsB);
    QVERIFY(drawsA != drawsC);
    // Both generators have made the same 16 draws by now, so they stand at the same point and the
    // next draw of another kind must agree too.
    QCOMPARE(a.nextDouble(), b.nextDouble());
}

void TestPlatformAdapters::randomStaysInRange() {
    Random random(7);
    std::set<int> seen;
    // With 500 draws, missing one of the five values by chance is practically impossible, and the
    // fixed seed makes each run the same.
    for (int i = 0; i < 500; ++i) {
        const int value = random.nextInt(5);
        QVERIFY(value >= 0 && value < 5);
        seen.insert(value);
        const double d = random.nextDouble();
        QVERIFY(d >= 0.0 && d < 1.0);
    }
    QCOMPARE(seen.size(), size_t(5));
    // A bound of zero or less leaves no value to choose from; the result is 0 rather than an
    // error, so callers may pass the size of an empty list.
    QCOMPARE(random.nextInt(0), 0);
    QCOMPARE(random.nextInt(-3), 0);
    QCOMPARE(random.nextInt(1), 0);
}

void TestPlatformAdapters::defaultRandomIsSeededFromTheOs() {
    // Two default-constructed generators agreeing on 8 draws out of 10^9 would mean a fixed seed.
    Random a, b;
    QList<int> drawsA, drawsB;
    // The bound of 10^9 still fits in an int, whose largest value is 2147483647 where it has 32
    // bits.
    for (int i = 0; i < 8; ++i) {
        drawsA << a.nextInt(1000000000);
        drawsB << b.nextInt(1000000000);
    }
    QVERIFY(drawsA != drawsB);
}

void TestPlatformAdapters::systemClockReadsEpochMilliseconds() {
    // The reading is enclosed between two of Qt's own. A clock that counted seconds would give a
    // number about a thousand times smaller and fail the lower bound.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = SystemClock().nowMs();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(before <= now && now <= after);
}

void TestPlatformAdapters::packageInfoComesFromTheBuild() {
    QCOMPARE(PackageInfo::appName(), QStringLiteral("xingyu"));
    // The expected version is written out here, so it has to be changed together with the version
    // of the app.
    QCOMPARE(PackageInfo::version(), QStringLiteral("2.0.0"));
}

void TestPlatformAdapters::picturesFolderGalleryKeepsACopy() {
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("lumo_share_1.png"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Three bytes that are no real picture are enough, as the file is only expected to be copied.
    file.write("png");
    // Closing flushes the bytes to disk before the gallery reads the file.
    file.close();
    // Neither "Pictures" nor "xingyu" exists under the temporary folder, so saving has to create
    // both.
    PicturesFolderGallery gallery(root.filePath(QStringLiteral("Pictures/xingyu")));

    const QVariantMap saved = waitForRethrow(gallery.saveFile(source));
    QCOMPARE(saved.value(QStringLiteral("isSuccess")), QVariant(true));
    const QString copy = root.filePath(QStringLiteral("Pictures/xingyu/lumo_share_1.png"));
    // The copy keeps the file name of the source, and the returned path points to the copy.
    QCOMPARE(saved.value(QStringLiteral("filePath")).toString(), copy);
    QVERIFY(QFile::exists(copy));
    QVERIFY(QFile::exists(source));  // the caller decides what becomes of its file

    // An existing picture is never overwritten; a missing file is no success.
    QCOMPARE(waitForRethrow(gallery.saveFile(source)).value(QStringLiteral("isSuccess")), QVariant(false));
    // Failure is reported in the map and not thrown: an exception would leave this function and
    // fail the test.
    QCOMPARE(
        waitForRethrow(gallery.saveFile(root.filePath(QStringLiteral("gone.png")))).value(QStringLiteral("isSuccess")),
        QVariant(false));
}

QTEST_GUILESS_MAIN(TestPlatformAdapters)
#include "tst_platform_adapters.moc"
