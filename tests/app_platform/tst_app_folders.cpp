// The app's folders on a desktop: preferences, data and caches in the XDG base directories, owner
// only, an earlier layout's preferences moved over once with nothing lost, and a chosen folder
// that holds everything.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "app/platform/app_paths.h"
#include "app/platform/preferences.h"

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QFile::Permissions ownerGroupOther(const QString &path) {
    // ReadUser and friends mirror the owner bits; only the owner, group and other bits matter here.
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

class TestAppFolders : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> _home;

    QString config() const { return _home->filePath(QStringLiteral("config/xingyu")); }
    QString data() const { return _home->filePath(QStringLiteral("data/xingyu")); }
    QString cache() const { return _home->filePath(QStringLiteral("cache/xingyu")); }

private slots:
    // A home of its own for every test: the base directories point into it.
    void init() {
        _home = std::make_unique<QTemporaryDir>();
        QVERIFY(_home->isValid());
        qunsetenv("XINGYU_DATA_DIR");
        qputenv("XDG_CONFIG_HOME", _home->filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", _home->filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", _home->filePath(QStringLiteral("cache")).toUtf8());
    }

    void foldersFollowTheBaseDirectoriesOwnerOnly() {
        const AppPaths paths;
        QCOMPARE(paths.configDir(), config());
        QCOMPARE(paths.appSupportDir(), data());
        QCOMPARE(paths.cacheDir(), cache());
        QCOMPARE(paths.preferencesFile(), config() + QStringLiteral("/preferences.json"));
        QVERIFY(!paths.singleFolder());
        for (const QString &dir : {config(), data(), cache()})
            QVERIFY2(ownerGroupOther(dir) == kOwnerOnly, qPrintable(dir));
    }

    // Preferences and the deployment file of a data folder written before the split move to the
    // configuration folder byte for byte; the chats stay; the folder becomes the owner's only. A
    // second start changes nothing.
    void earlierLayoutMovesOnceWithNothingLost() {
        const QByteArray prefs = R"({"lumo_is_first_start": false, "kEncryptedKey": "c2VjcmV0"})";
        const QByteArray deployment = R"({"proxyUrl": "https://proxy.example.org"})";
        write(data() + QStringLiteral("/preferences.json"), prefs);
        write(data() + QStringLiteral("/deployment.json"), deployment);
        write(data() + QStringLiteral("/xingyu.db"), "chats");
        QVERIFY(QFile::setPermissions(data(), QFile::Permissions(0x7755)));

        for (int start = 0; start < 2; ++start) {
            const AppPaths paths;
            QCOMPARE(readAll(paths.preferencesFile()), prefs);
            QCOMPARE(readAll(config() + QStringLiteral("/deployment.json")), deployment);
            QVERIFY(!QFile::exists(data() + QStringLiteral("/preferences.json")));
            QVERIFY(!QFile::exists(data() + QStringLiteral("/deployment.json")));
            QCOMPARE(readAll(data() + QStringLiteral("/xingyu.db")), QByteArray("chats"));
            QVERIFY(ownerGroupOther(data()) == kOwnerOnly);
            JsonFilePreferences store(paths.preferencesFile());
            QCOMPARE(store.getString(QStringLiteral("kEncryptedKey")), QStringLiteral("c2VjcmV0"));
        }
    }

    // Preferences already in the configuration folder win; the older file is left as it is.
    void movingNeverOverwrites() {
        write(config() + QStringLiteral("/preferences.json"), R"({"a": "new"})");
        write(data() + QStringLiteral("/preferences.json"), R"({"a": "old"})");
        const AppPaths paths;
        QCOMPARE(readAll(paths.preferencesFile()), QByteArray(R"({"a": "new"})"));
        QCOMPARE(readAll(data() + QStringLiteral("/preferences.json")), QByteArray(R"({"a": "old"})"));
    }

    // --data-dir and XINGYU_DATA_DIR: preferences, data and caches in the one folder, none in the
    // base directories.
    void chosenFolderHoldsEverything() {
        const QString chosen = _home->filePath(QStringLiteral("chosen"));
        for (const QByteArray &env : {QByteArray(), chosen.toUtf8()}) {
            if (!env.isEmpty()) qputenv("XINGYU_DATA_DIR", env);
            const AppPaths paths(env.isEmpty() ? chosen : QString());
            QVERIFY(paths.singleFolder());
            QCOMPARE(paths.appSupportDir(), chosen);
            QCOMPARE(paths.configDir(), chosen);
            QCOMPARE(paths.preferencesFile(), chosen + QStringLiteral("/preferences.json"));
            QCOMPARE(paths.cacheDir(), chosen + QStringLiteral("/cache"));
            QVERIFY(ownerGroupOther(chosen) == kOwnerOnly);
        }
        for (const QString &dir : {config(), data(), cache()}) QVERIFY2(!QFileInfo::exists(dir), qPrintable(dir));
    }
};

QTEST_GUILESS_MAIN(TestAppFolders)
#include "tst_app_folders.moc"
