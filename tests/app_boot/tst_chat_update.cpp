#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "ai_chat/logic/chat_update.h"
#include "app/config/app_repository_impl.h"
#include "authentication/model/auth_result.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "boot_env.h"
#include "support/coro_test.h"
#include "support/fake_appwrite.h"
#include "support/process_services.h"

namespace {

constexpr qint64 kHourMs = 3600 * 1000;

int requestsUnder(FakeHttpServer &server, const QString &pathPart) {
    int n = 0;
    for (const RecordedRequest &r : server.requests()) n += r.path.contains(pathPart) ? 1 : 0;
    return n;
}

}  // namespace

class tst_ChatUpdate : public QObject {
    Q_OBJECT

    BootEnv env;
    std::unique_ptr<FakeAppwrite> appwrite;
    std::unique_ptr<AppWriterRepository> repository;
    std::unique_ptr<UserBloc> userBloc;
    std::unique_ptr<AppRepositoryImpl> appRepository;

    void fresh() {
        env.reset();
        appRepository = std::make_unique<AppRepositoryImpl>(processServices());
        appwrite = std::make_unique<FakeAppwrite>(QStringLiteral("testproject000000001"));
        QVERIFY(appwrite->start());
        // The store's document keeps the backend's address: absent scalars keep the record in force.
        setRemoteConfig(
            remoteConfig().copyWith({.projectId = appwrite->projectId(), .projectServer = appwrite->endpoint()}));
        env.store->setInitJson(documentWithFee(12));
        appwrite->onFunction("Init-Request", [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(1, "ok", "data", documentWithFee(40));
        });
        appwrite->onFunction("Api-Key-Request", [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(1, "ok", "apiKeys", QJsonArray{"sk-refresh-35"});
        });
        appwrite->onFunction("GPT4-Api-Key-Request", [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(1, "ok", "apiKeys", QJsonArray{"sk-refresh-4"});
        });
        repository = std::make_unique<AppWriterRepository>(processServices());
        repository->initAppWriter();
        userBloc = std::make_unique<UserBloc>(processServices(), repository.get());
    }

    void logIn() {
        const QString uid = appwrite->addAccount("13800000000$@x", "pw-00000000", "13800000000");
        appwrite->addDocument(AppWriterRepository::kCoinCollection,
                              {{"userId", uid}, {"lumoCoin", 5}, {"lumoCoinVip", 0}});
        AuthResult result;
        result.userId = uid;
        result.username = QStringLiteral("13800000000");
        waitForRethrow(userBloc->init(UserBloc::loggedInState(result)));
        setCurrentUserId(uid);
    }

    void runPass() {
        waitForRethrow(chatUpdate(processServices(), repository.get(), appRepository.get(), userBloc.get()));
    }

    int backendCalls(const QString &function) const { return appwrite->calls(function).size(); }

private slots:
    void initTestCase() { qInstallMessageHandler(captureLog); }
    void init() { fresh(); }
    void cleanup() {
        userBloc.reset();
        repository.reset();
        appwrite.reset();
    }
    void cleanupTestCase() {
        verifyNoSecretsLogged();
        resetTestProcess();
    }

    // A visitor's pass reads the store, redraws the proxy and ends the automatic security mode, but
    // never reaches the backend's configuration call, keys or coins.
    void visitorPass() {
        env.prefs->setBool(kAutoEnableSecuritySpKey, true);
        runPass();
        QTest::qWait(50);  // anything started without waiting would have gone out by now

        QCOMPARE(backendCalls("Init-Request"), 0);
        QCOMPARE(backendCalls("Api-Key-Request"), 0);
        QCOMPARE(backendCalls("GPT4-Api-Key-Request"), 0);
        QCOMPARE(requestsUnder(appwrite->server(), AppWriterRepository::kCoinCollection), 0);
        QCOMPARE(env.store->reads().size(), 1);
        QCOMPARE(remoteConfig().gpt4Fee, 12);
        // "Porxy" alone leaves the list empty: the draw falls back to the default proxy server.
        QCOMPARE(env.prefs->getString(kDynamicProxyUrlSpKey), testDeployment().proxyUrl);
        QCOMPARE(env.prefs->getInt(kDynamicProxyUrlUpdateTimeSpKey), env.clock->nowMs());
        QCOMPARE(env.prefs->getBool(kAutoEnableSecuritySpKey, true), false);
        QVERIFY(!env.prefs->contains(k35KeyUpdateTime));
        QVERIFY(!env.prefs->contains(kFullCoinSpKeyUpdateTime));
        QVERIFY(gpt4ApiKey().isEmpty());
    }

    // A logged-in pass takes the document from the backend, refreshes both keys and the coins once
    // per window, and does it again only when each window has passed.
    void loggedInPass() {
        logIn();
        // The login fetched the keys itself and waited for them (its state holds the server key), so
        // nothing is in flight when the baseline is taken.
        QCOMPARE(common(userBloc->state()).serverKeyState.status, KeyStatus::success);
        const int keyBase = backendCalls("Api-Key-Request");
        const int key4Base = backendCalls("GPT4-Api-Key-Request");
        runPass();
        QTRY_COMPARE(requestsUnder(appwrite->server(), AppWriterRepository::kCoinCollection) > 0, true);

        QCOMPARE(backendCalls("Init-Request"), 1);
        QCOMPARE(env.store->reads().size(), 0);
        QCOMPARE(remoteConfig().gpt4Fee, 40);
        QCOMPARE(backendCalls("Api-Key-Request"), keyBase + 1);
        QCOMPARE(backendCalls("GPT4-Api-Key-Request"), key4Base + 1);
        QCOMPARE(common(userBloc->state()).serverKeyState.value, QStringLiteral("sk-refresh-35"));
        QCOMPARE(gpt4ApiKey(), QStringLiteral("sk-refresh-4"));
        QCOMPARE(env.prefs->getInt(k35KeyUpdateTime), env.clock->nowMs());
        QCOMPARE(env.prefs->getInt(k4KeyUpdateTime), env.clock->nowMs());

        // Inside every window: nothing is fetched again.
        const int coinReads = requestsUnder(appwrite->server(), AppWriterRepository::kCoinCollection);
        env.clock->advance(kHourMs);
        runPass();
        QTest::qWait(50);
        QCOMPARE(backendCalls("Init-Request"), 1);
        QCOMPARE(backendCalls("Api-Key-Request"), keyBase + 1);
        QCOMPARE(requestsUnder(appwrite->server(), AppWriterRepository::kCoinCollection), coinReads);

        // Past the configuration window (12 h) but not the key window (20 h).
        env.clock->advance(12 * kHourMs);
        runPass();
        QTRY_COMPARE(requestsUnder(appwrite->server(), AppWriterRepository::kCoinCollection) > coinReads, true);
        QCOMPARE(backendCalls("Init-Request"), 2);
        QCOMPARE(backendCalls("Api-Key-Request"), keyBase + 1);

        // Once the store has delivered in this run, the backend's call is no longer used.
        setFallbackConfigFetched(true);
        env.clock->advance(13 * kHourMs);
        runPass();
        QCOMPARE(backendCalls("Init-Request"), 2);
        QCOMPARE(env.store->reads().size(), 1);
        QCOMPARE(backendCalls("Api-Key-Request"), keyBase + 2);
    }

    // The configuration window is at least one hour, whatever the record says.
    void configurationWindow_data() {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutesLater");
        QTest::addColumn<bool>("loads");
        QTest::newRow("0 h, 60 min") << 0 << 60 << true;
        QTest::newRow("0 h, 59 min") << 0 << 59 << false;
        QTest::newRow("-3 h, 60 min") << -3 << 60 << true;
        QTest::newRow("3 h, 60 min") << 3 << 60 << false;
        QTest::newRow("3 h, 180 min") << 3 << 180 << true;
    }
    void configurationWindow() {
        QFETCH(int, hours);
        QFETCH(int, minutesLater);
        QFETCH(bool, loads);
        NetworkParam network = remoteConfig().networkParam;
        network.chatUpdateHourDuration = hours;
        setRemoteConfig(remoteConfig().copyWith({.networkParam = network}));
        env.prefs->setInt(AppRepositoryImpl::kRemoteConfigUpdateTimeSpKey, env.clock->nowMs());
        env.clock->advance(qint64(minutesLater) * 60 * 1000);
        runPass();
        QCOMPARE(env.store->reads().size(), loads ? 1 : 0);
    }

    // A dead store with nothing cached leaves the defaults, and the rest of the pass still runs.
    void storeDownKeepsDefaults() {
        BootEnv::useStore(BootEnv::deadEndpoint());
        runPass();
        QCOMPARE(remoteConfig().gpt4Fee, GlobalRemoteConfig().gpt4Fee);
        QVERIFY(env.prefs->contains(kDynamicProxyUrlSpKey));
    }
};

QTEST_GUILESS_MAIN(tst_ChatUpdate)
#include "tst_chat_update.moc"
