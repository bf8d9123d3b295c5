#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/config/app_bloc.h"
#include "app/config/app_repository_impl.h"
#include "app/config/app_state.h"
#include "app/config/request_change.h"
#include "app/platform/package_info.h"
#include "app/platform/preferences.h"
#include "app/storage/db/local_db.h"
#include "app/system_message/system_message.h"
#include "app/system_message/system_message.h"
#include "boot_env.h"
#include "support/process_services.h"
#include "support/coro_test.h"

namespace {

// Stands in for the other configuration source and counts how often it is asked. The text is taken
// by value because it must live in the coroutine's frame; the counter is only pointed to and has
// to outlive the task.
QCoro::Task<QString> scriptedText(QString text, int *calls) {
    ++*calls;
    co_return text;
}

}  // namespace

class tst_AppBoot : public QObject {
    Q_OBJECT

    BootEnv env;

    bool load(AppRepositoryImpl::InitRequest initRequest = {}, bool isLogin = false) {
        AppRepositoryImpl repository(processServices());
        return waitForRethrow(repository.initRemoteConfig(std::move(initRequest), isLogin));
    }

private slots:
    void initTestCase() { qInstallMessageHandler(captureLog); }
    void init() { env.reset(); }
    void cleanupTestCase() {
        verifyNoSecretsLogged();
        resetTestProcess();
    }

    // Start-up opens <support>/<app name>.db, loads the document and emits exactly one state.
    void initAppReportsReady() {
        QTemporaryDir dir;
        env.store->setInitJson(documentWithFee(11));
        AppRepositoryImpl repository(processServices());
        AppBloc bloc(&repository, dir.path());
        QSignalSpy spy(&bloc, &AppBloc::stateChanged);

        waitForRethrow(bloc.initApp());

        QCOMPARE(spy.size(), 1);
        const AppState state = bloc.state();
        QCOMPARE(state.initialized, std::optional<bool>(true));
        QCOMPARE(state.dbPath, QDir(dir.path()).filePath(PackageInfo::appName() + ".db"));
        QCOMPARE(state.appConfig.version, PackageInfo::version());
        QCOMPARE(state.userPreference, UserPreference::initial());
        QVERIFY(QFile::exists(state.dbPath));
        QVERIFY(testLocalDb().isOpen());
        QCOMPARE(remoteConfig().gpt4Fee, 11);
        QCOMPARE(spy.at(0).at(0).value<AppState>().initialized, std::nullopt);
        waitForRethrow(testLocalDb().closeDb());
    }

    // With a document cached by an earlier start, start-up is over while the store still holds its
    // answer (it accepted the read and answers only when the test opens the gate); the cached
    // document serves, and the store's document is applied and cached when it arrives.
    void cachedDocumentDoesNotWaitForTheStore() {
        QTemporaryDir dir;
        const HttpTimeouts usual = RequestChange::timeouts();
        HttpTimeouts patient = usual;
        patient.connect = patient.receive = std::chrono::minutes(5);
        RequestChange::setTimeouts(patient);
        env.cache->keep(documentWithFee(7), QString());
        const QString fresh = documentWithFee(13);
        const QJsonObject body{{"results", QJsonArray{QJsonObject{{"type", 1}, {"InitJson", fresh}}}}};
        auto gate = std::make_shared<FakeGate>();
        env.store->server().route("GET", "/1.1/classes/LumoInit").piece(QJsonDocument(body).toJson(), gate);
        AppRepositoryImpl repository(processServices());
        AppBloc bloc(&repository, dir.path());

        waitForRethrow(bloc.initApp(), std::chrono::seconds(20));

        QCOMPARE(bloc.state().initialized, std::optional<bool>(true));
        QCOMPARE(remoteConfig().gpt4Fee, 7);
        QCOMPARE(env.prefs->getString("lumo_proxy_server"), QStringLiteral("http://127.0.0.1:9/p"));
        QTRY_COMPARE(env.store->reads().size(), 1);
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(remoteConfig().gpt4Fee, 13, 20000);
        QCOMPARE(env.cache->document(), fresh);
        RequestChange::setTimeouts(usual);
        waitForRethrow(testLocalDb().closeDb());
    }

    // A database that cannot be opened still ends start-up with one state, marked failed.
    void initAppReportsFailure() {
        QTemporaryDir dir;
        AppRepositoryImpl repository(processServices());
        AppBloc bloc(&repository, dir.path());
        QVERIFY(QDir(dir.path()).mkdir(PackageInfo::appName() + ".db"));  // a folder where the file belongs
        QSignalSpy spy(&bloc, &AppBloc::stateChanged);

        waitForRethrow(bloc.initApp());

        QCOMPARE(spy.size(), 1);
        QCOMPARE(bloc.state().initialized, std::optional<bool>(false));
        QCOMPARE(bloc.state().dbPath, bloc.databasePath());
        QCOMPARE(bloc.state().appConfig.version, QStringLiteral("1.0.0"));
        QVERIFY(!testLocalDb().isOpen());
    }

    // The store is read with the class path, the `where` query and both identification headers;
    // the text is cached without line feeds and the proxy keys follow the record in force.
    void loadFromStore_data() {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("storedProxy");
        QTest::addColumn<bool>("onlineWritten");
        QTest::newRow("proxy") << "http://127.0.0.1:9/p"
                               << "http://127.0.0.1:9/p" << true;
        QTest::newRow("empty proxy") << "" << testDeployment().proxyUrl << false;
    }
    void loadFromStore() {
        QFETCH(QString, proxy);
        QFETCH(QString, storedProxy);
        QFETCH(bool, onlineWritten);
        QString document = documentWithFee(9, proxy);
        document.replace(QLatin1Char(','), QStringLiteral(",\n"));
        env.store->setInitJson(document);
        env.clock->set(1700000123000);
        setAppVersion(QStringLiteral("0.0.1"));

        load();

        QCOMPARE(env.store->reads().size(), 1);
        const RecordedRequest read = env.store->reads().first();
        QCOMPARE(read.queryItem("where"), QStringLiteral("{\"type\": 1}"));
        QCOMPARE(read.header("X-LC-Id"), kStoreAppId.toUtf8());
        QCOMPARE(read.header("X-LC-Key"), kStoreAppKey.toUtf8());
        QCOMPARE(env.cache->document(), document.remove(QLatin1Char('\n')));
        QVERIFY(fallbackConfigFetched());
        QCOMPARE(remoteConfig().gpt4Fee, 9);
        QCOMPARE(remoteConfig().proxy, proxy);
        QCOMPARE(appVersion(), PackageInfo::version());
        QCOMPARE(env.prefs->getInt("remoteConfigUpdateTimeSpKey"), 1700000123000);
        QCOMPARE(env.prefs->contains("lumo_is_first_start"), true);
        QCOMPARE(env.prefs->getBool("lumo_is_first_start", true), false);
        QCOMPARE(env.prefs->getString("lumo_proxy_server"), storedProxy);
        QCOMPARE(env.prefs->contains("lumo_proxy_server_online"), onlineWritten);
        QVERIFY(systemMessageList().size() > 1);  // the built-in list was set up
    }

    // When the store cannot deliver, the cached text rules; without it the defaults stay.
    void storeUnavailable_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<int>("expectedFee");
        QTest::addColumn<bool>("loadCompleted");
        const int defaultFee = GlobalRemoteConfig().gpt4Fee;
        QTest::newRow("500, cache") << "500" << true << 7 << true;
        QTest::newRow("500, no cache") << "500" << false << defaultFee << true;
        QTest::newRow("429, cache") << "429" << true << 7 << true;
        QTest::newRow("wrong key, cache") << "key" << true << 7 << true;
        QTest::newRow("no network, cache") << "down" << true << 7 << true;
        QTest::newRow("no network, no cache") << "down" << false << defaultFee << false;
    }
    void storeUnavailable() {
        QFETCH(QString, failure);
        QFETCH(bool, cached);
        QFETCH(int, expectedFee);
        QFETCH(bool, loadCompleted);
        env.store->setInitJson(documentWithFee(30));
        if (cached) env.cache->keep(documentWithFee(7), QString());
        if (failure == "500" || failure == "429") env.store->fail(failure.toInt());
        if (failure == "key") BootEnv::useStore(env.store->endpoint(), QStringLiteral("not-the-key"));
        if (failure == "down") BootEnv::useStore(BootEnv::deadEndpoint());

        load();

        if (failure == "key") QCOMPARE(env.store->refusedReads(), 1);
        QCOMPARE(remoteConfig().gpt4Fee, expectedFee);
        QVERIFY(!fallbackConfigFetched());
        QCOMPARE(env.cache->document(), cached ? documentWithFee(7) : QString());
        QCOMPARE(env.prefs->contains("lumo_is_first_start"), loadCompleted);
        QCOMPARE(env.prefs->contains("lumo_proxy_server"), loadCompleted);
        QVERIFY(env.prefs->contains("remoteConfigUpdateTimeSpKey"));
        // Whatever became of the document, the built-in messages serve: the greeting has its tips.
        const std::optional<SystemMessage> hint = randomOneHint(appPlatform(), appRandom());
        QVERIFY(hint && !hint->answer.isEmpty());
    }

    // The cached text serves while its own store is out of reach, but never under another deployment's
    // store; neither does a rotating proxy drawn from its list.
    void cacheAndProxyFollowTheirDeployment() {
        const QString proxy = QStringLiteral("http://127.0.0.1:9/old");
        env.store->setInitJson(documentWithFee(7, proxy));
        load();
        env.prefs->setString("dynamicProxyUrlSpKey", proxy);
        env.store->fail(500);
        setRemoteConfig(GlobalRemoteConfig());  // a restart
        load();
        QCOMPARE(remoteConfig().gpt4Fee, 7);
        QCOMPARE(env.prefs->getString("dynamicProxyUrlSpKey"), proxy);

        BootEnv::useStore(BootEnv::deadEndpoint());  // another deployment, offline
        setRemoteConfig(GlobalRemoteConfig());
        load();
        QCOMPARE(remoteConfig().gpt4Fee, GlobalRemoteConfig().gpt4Fee);
        QVERIFY(env.cache->document().isEmpty());
        QVERIFY(!QFile::exists(env.cacheFile()));
        QVERIFY(!env.prefs->contains("dynamicProxyUrlSpKey"));
        QVERIFY(!env.prefs->contains("lumo_proxy_server"));
    }

    // A document of the wrong shape leaves the record alone and ends the load before its last steps.
    void rejectedDocument() {
        setRemoteConfig(remoteConfig().copyWith({.gpt4Fee = 21}));
        env.store->setInitJson(QStringLiteral("{\"GPT4Fee\": 3}"));  // neither proxy member
        QVERIFY(!load());                                            // "config reload" says it was not taken
        QCOMPARE(remoteConfig().gpt4Fee, 21);
        QVERIFY(!env.prefs->contains("lumo_is_first_start"));
        QVERIFY(!env.prefs->contains("lumo_proxy_server"));

        env.store->setInitJson(QStringLiteral("{\"Porxy\": \"http://x\", \"StreamFee\": 2}"));  // integer for a real
        load();
        QCOMPARE(remoteConfig().streamFee, GlobalRemoteConfig().streamFee);
        QVERIFY(!env.prefs->contains("lumo_is_first_start"));
    }

    // The cached document lives in a file of its own in the configuration folder, for its owner only,
    // out of the preferences; it serves the next start while the store fails and follows the
    // store's next document.
    void cachedDocumentLivesInItsOwnFile() {
        env.store->setInitJson(documentWithFee(11));
        QVERIFY(load());
        QVERIFY(!env.prefs->contains(RemoteConfigCache::kPreferencesKey));
        const QFile::Permissions others = QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;
        QCOMPARE(QFile::permissions(env.cacheFile()) & others, QFile::Permissions());

        env.restart();
        setRemoteConfig(GlobalRemoteConfig());
        env.store->fail(500);
        load();
        QCOMPARE(remoteConfig().gpt4Fee, 11);

        env.store->setInitJson(documentWithFee(12));
        QVERIFY(load());
        env.restart();
        QCOMPARE(env.cache->document(), documentWithFee(12));
        QCOMPARE(env.cache->source(), env.store->endpoint());
    }

    // A document cached in the preferences by an earlier version moves into the file at the first
    // start and never again; a readable file wins; one beyond the cap only leaves the preferences.
    void documentInOldPreferencesMovesOnce_data() {
        QTest::addColumn<QString>("inPreferences");
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<int>("expectedFee");
        QString huge = documentWithFee(9);
        huge.insert(1, QStringLiteral("\"Padding\": \"%1\", ").arg(QString(RequestChange::kMaxCachedChars, 'x')));
        QTest::newRow("moved") << documentWithFee(7) << QString() << 7;
        QTest::newRow("a later start's file wins") << documentWithFee(7) << documentWithFee(6) << 6;
        QTest::newRow("beyond the cap") << huge << QString() << GlobalRemoteConfig().gpt4Fee;
    }
    void documentInOldPreferencesMovesOnce() {
        QFETCH(QString, inPreferences);
        QFETCH(QString, inFile);
        QFETCH(int, expectedFee);
        const QString prefsFile = env.configDir->filePath(QStringLiteral("preferences.json"));
        {
            QFile old(prefsFile);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QJsonDocument(QJsonObject{{RemoteConfigCache::kPreferencesKey, inPreferences},
                                                {RemoteConfigCache::kPreferencesSourceKey, env.store->endpoint()},
                                                {"lumo_user_name", "13800000000"}})
                          .toJson());
        }
        if (!inFile.isEmpty()) {
            RemoteConfigCache earlier(*env.prefs, env.configDir->path());
            QVERIFY(earlier.keep(inFile, env.store->endpoint()));
        }
        env.store->fail(500);
        for (int start = 0; start < 2; ++start) {
            auto prefs = std::make_shared<JsonFilePreferences>(prefsFile);
            setAppPreferences(prefs);
            setAppConfigCache(std::make_shared<RemoteConfigCache>(*prefs, env.configDir->path()));
            setRemoteConfig(GlobalRemoteConfig());
            load();
            QCOMPARE(remoteConfig().gpt4Fee, expectedFee);
            QFile written(prefsFile);
            QVERIFY(written.open(QIODevice::ReadOnly));
            const QJsonObject stored = QJsonDocument::fromJson(written.readAll()).object();
            QVERIFY(!stored.contains(RemoteConfigCache::kPreferencesKey));
            QVERIFY(!stored.contains(RemoteConfigCache::kPreferencesSourceKey));
            QCOMPARE(stored.value("lumo_user_name").toString(), QStringLiteral("13800000000"));
        }
        QCOMPARE(QFile::exists(env.cacheFile()), expectedFee != GlobalRemoteConfig().gpt4Fee);
    }

    // A cache file that cannot be read is ignored with a warning: the start completes, the store's
    // document serves and takes the file's place.
    void unreadableCacheFileIsIgnored() {
        {
            QFile broken(env.cacheFile());
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("{\"source\": \"http://x\", \"document\": ");
        }
        env.restart();
        capturedLog().clear();
        env.store->setInitJson(documentWithFee(11));
        QTemporaryDir dir;
        AppRepositoryImpl repository(processServices());
        AppBloc bloc(&repository, dir.path());
        waitForRethrow(bloc.initApp());
        QCOMPARE(bloc.state().initialized, std::optional<bool>(true));
        QCOMPARE(remoteConfig().gpt4Fee, 11);
        QVERIFY2(capturedLog().join('\n').contains(QStringLiteral("is unreadable")),
                 qPrintable(capturedLog().join('\n')));
        env.restart();
        QCOMPARE(env.cache->document(), documentWithFee(11));
        waitForRethrow(testLocalDb().closeDb());
    }

    // A document beyond reason is used for this run, but the cached one stays for the next.
    void hugeDocumentIsNotCached() {
        env.cache->keep(documentWithFee(7), QString());
        QString huge = documentWithFee(13);
        huge.insert(1, QStringLiteral("\"Padding\": \"%1\", ").arg(QString(RequestChange::kMaxCachedChars, 'x')));
        env.store->setInitJson(huge);
        QVERIFY(load());
        QCOMPARE(remoteConfig().gpt4Fee, 13);
        QCOMPARE(env.cache->document(), documentWithFee(7));
        env.store->setInitJson(documentWithFee(14));
        QVERIFY(load());
        QCOMPARE(env.cache->document(), documentWithFee(14));
    }

    // The other source is asked only for a logged-in load before the store delivered in this run.
    void documentSource_data() {
        QTest::addColumn<bool>("isLogin");
        QTest::addColumn<bool>("fetchedBefore");
        QTest::addColumn<QString>("otherText");
        QTest::addColumn<int>("otherCalls");
        QTest::addColumn<int>("storeReads");
        QTest::addColumn<int>("expectedFee");
        const QString other = documentWithFee(44);
        QTest::newRow("login, other delivers") << true << false << other << 1 << 0 << 44;
        // An empty text from the other source is no delivery: both sources are asked once, and the
        // store's fee of 12 wins over 44.
        QTest::newRow("login, other empty") << true << false << QString() << 1 << 1 << 12;
        QTest::newRow("login, store delivered earlier") << true << true << other << 0 << 1 << 12;
        QTest::newRow("visitor") << false << false << other << 0 << 1 << 12;
    }
    void documentSource() {
        QFETCH(bool, isLogin);
        QFETCH(bool, fetchedBefore);
        QFETCH(QString, otherText);
        QFETCH(int, otherCalls);
        QFETCH(int, storeReads);
        QFETCH(int, expectedFee);
        env.store->setInitJson(documentWithFee(12));
        // Must come after env.reset(), which clears the flag; init() has already done that for
        // this row.
        setFallbackConfigFetched(fetchedBefore);
        int calls = 0;
        load([otherText, &calls]() { return scriptedText(otherText, &calls); }, isLogin);
        QCOMPARE(calls, otherCalls);
        QCOMPARE(env.store->reads().size(), storeReads);
        QCOMPARE(remoteConfig().gpt4Fee, expectedFee);
    }

    void textForms() {
        QCOMPARE(UserPreference::initial().toString(),
                 QStringLiteral("UserPreference{id: null, serverAddr: , loginName: , preference: "
                                "Preference{userName: , password: , remeberPwd: false, autoLogin: false}, "
                                "lastLogin: null, userId: null}"));
        const Preference read = Preference::fromJson(QJsonObject{{"userName", "13800000000"}, {"autoLogin", true}});
        QCOMPARE(read.password, QString());
        QCOMPARE(read.remeberPwd, false);
        QCOMPARE(Preference::fromJson(read.toJson()), read);
        Preference withPassword = read;
        withPassword.password = QStringLiteral("pw-123456");
        QVERIFY(!withPassword.toString().contains(QStringLiteral("pw-123456")));
        QCOMPARE(
            AppState().toString().startsWith(QStringLiteral("AppState{dbPath: , appConfig: AppConfig{version: 1.0.0}")),
            true);
    }
};

QTEST_GUILESS_MAIN(tst_AppBoot)
#include "tst_app_boot.moc"
