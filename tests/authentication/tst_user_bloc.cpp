/*
 * Checks how the user bloc turns a visitor or a login into chat switches, API keys and coin
 * balances, and what it keeps in preferences. fresh() builds a new environment, repository and
 * bloc, and the fake backend hands out one key for each of the two key functions. A test prepares
 * stored data, calls init() with a visitor or logged-in state and then toggles switches, sets a
 * key or updates the user. Its assertions read the bloc's state next to process-wide values and
 * the stored preferences, because a change has to reach them together.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/key_verifier.h"
#include "authentication/user/user_bloc.h"
#include "auth_test_env.h"
#include "support/coro_test.h"
#include "support/process_services.h"

namespace {

// Accepts exactly one key, as the completion client's key test would.
class OneKeyVerifier : public KeyVerifier {
public:
    // With no refusal text given, a rejected key leads to the bloc's own message about invalid
    // keys.
    explicit OneKeyVerifier(QString valid, QString refusal = {})
        : _valid(std::move(valid)), _refusal(std::move(refusal)) {}
    QCoro::Task<KeyCheck> setToken(QString key) override {
        // The refusal is returned just for a rejected key; an accepted one carries an empty text.
        co_return KeyCheck{key == _valid, key == _valid ? QString() : _refusal};
    }

private:
    QString _valid;
    QString _refusal;  // why a key test failed when not for the key
};

// Builds the state through the bloc's own conversion, so the coins arrive as after a real login:
// roleId 10 becomes the coin balance and coinVip 20 the VIP balance.
UserAuthState loggedIn(bool enableGPT4 = true) {
    AuthResult r;
    r.userId = QStringLiteral("u1");
    r.username = QStringLiteral("13800000000");
    r.roleId = 10;
    r.coinVip = 20;
    r.enableGPT4 = enableGPT4;
    return UserBloc::loggedInState(r);
}

// When nothing is stored, parsing gives an empty object, so a lookup then reads as false or an
// empty string and does not fail.
QJsonObject savedSwitches(const Preferences &prefs) {
    return QJsonDocument::fromJson(prefs.getString("save-user-config-key").toUtf8()).object();
}

}  // namespace

// Keeps the bloc between steps of one test so that it can be initialised again, as happens when a
// visitor logs in on the same device.
class TestUserBloc : public QObject {
    Q_OBJECT
    AuthTestEnv env;
    std::unique_ptr<AppWriterRepository> repo;
    std::unique_ptr<UserBloc> bloc;
    QStringList uploaded;

    void fresh(const QList<NewFunction> &switches = {}) {
        // The bloc goes first because it holds a raw pointer to the repository, and both go before
        // the environment whose services they were built from.
        bloc.reset();
        repo.reset();
        env.reset(switches);
        setCurrentUserId("u1");
        repo = std::make_unique<AppWriterRepository>(env.services());
        repo->initAppWriter();
        bloc = std::make_unique<UserBloc>(env.services(), repo.get());
        // Default answers with a key each. A test that needs a refusal registers its own handler
        // for the same function afterwards.
        env.appwrite->onFunction("Api-Key-Request", [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(1, "ok", "apiKeys", QJsonArray{"sk-server-35-key"});
        });
        env.appwrite->onFunction("GPT4-Api-Key-Request", [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(1, "ok", "apiKeys", QJsonArray{"sk-gpt4-key-777"});
        });
    }
    void save(const QJsonObject &switches) {
        env.prefs->setString("save-user-config-key", QJsonDocument(switches).toJson());
    }
    // std::get throws when the state is a visitor's, so call this after a login state was set. The
    // returned reference points into the bloc, so read it again after a change.
    const UserAuthState &user() { return std::get<UserAuthState>(bloc->state()); }

private slots:
    void initTestCase() { qInstallMessageHandler(captureLog); }
    void cleanup() {
        if (env.analytics) uploaded << env.analytics->errors;
    }
    void cleanupTestCase() { AuthTestEnv::verifyNoSecretsLogged(uploaded); }

    // The two switches exclude each other, both when they are loaded and when they are toggled.
    void contextAndNetNeverBothOn() {
        fresh();
        // Stored data may hold both switches on. Loading resolves that in favour of the context,
        // for a visitor and for a login alike.
        save({{"useContext", true}, {"useNet", true}});
        waitForRethrow(bloc->init(VisitorState{}));
        QVERIFY(common(bloc->state()).useContext);
        QVERIFY(!common(bloc->state()).useNet);
        waitForRethrow(bloc->init(loggedIn()));
        QVERIFY(user().useContext);
        QVERIFY(!user().useNet);

        bloc->toggleUseNet();
        QVERIFY(user().useNet && !user().useContext);
        bloc->toggleUseContext();
        QVERIFY(user().useContext && !user().useNet);
        // Turning GPT-4 on switches the context off too, and the new values are stored at once
        // with the kind of user.
        bloc->toggleUseGPT4();
        QVERIFY(user().useGPT4 && !user().useContext);
        QCOMPARE(savedSwitches(*env.prefs).value("useGPT4").toBool(), true);
        QCOMPARE(savedSwitches(*env.prefs).value("type").toString(), QString("User"));
    }

    void switchEventsOnMobile() {
        fresh();
        env.platform->setOs("android");
        waitForRethrow(bloc->init(loggedIn()));
        bloc->toggleUseContext();  // saved default is on: this turns it off
        // This toggle changes the process-wide flag but adds no event, so the count below stays at
        // the one from the context switch.
        bloc->toggleUseApp();
        QVERIFY(useAppFlag());
        QCOMPARE(env.analytics->events.size(), 1);
        QCOMPARE(env.analytics->events.first().id, QString("switch_context"));
        QCOMPARE(env.analytics->events.first().attributes.value("page_name").toString(), QString("chatpage_online"));
        QCOMPARE(env.analytics->events.first().attributes.value("extra_info").toString(),
                 QString(R"({"useContext":false})"));
    }

    // GPT-4 stays on after a login only when the account permits it and the backend serves a key.
    // The saved switch alone is not enough.
    void gpt4_data() {
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<bool>("keyServed");
        QTest::addColumn<bool>("useGPT4");
        QTest::newRow("permitted with key") << true << true << true;
        QTest::newRow("not permitted") << false << true << false;
        QTest::newRow("no key") << true << false << false;
    }
    void gpt4() {
        QFETCH(bool, permitted);
        QFETCH(bool, keyServed);
        QFETCH(bool, useGPT4);
        // With both switches off, the outcome depends on the account's own permission and the key
        // answer, the two things the rows vary.
        fresh({AuthTestEnv::off("EnableGPT4"), AuthTestEnv::off("EnableNewGPT4ApiKeyRequest")});
        if (!keyServed)
            env.appwrite->onFunction("GPT4-Api-Key-Request", [](const FakeAppwrite::Call &) {
                return FakeAppwrite::envelope(0, "暂无可用密钥");
            });
        save({{"useGPT4", true}});
        waitForRethrow(bloc->init(loggedIn(permitted)));
        QCOMPARE(user().useGPT4, useGPT4);
        QCOMPARE(gpt4ApiKey(), QString(useGPT4 ? "sk-gpt4-key-777" : ""));
        // Without permission the key is not even requested. A refused request still counts as one
        // call.
        QCOMPARE(env.appwrite->calls("GPT4-Api-Key-Request").size(), permitted ? 1 : 0);
    }

    // A stored server key is reused for a day. At 23 hours, 82,800,000 ms, no request is made; at
    // 25 hours, 90,000,000 ms, one request replaces it.
    void serverKeyAge_data() {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::newRow("younger than a day")
            << qint64(23 * 3600 * 1000) << 0 << int(KeyStatus::exist) << "sk-stored-key";
        QTest::newRow("older than a day")
            << qint64(25 * 3600 * 1000) << 1 << int(KeyStatus::success) << "sk-server-35-key";
    }
    void serverKeyAge() {
        QFETCH(qint64, ageMs);
        QFETCH(int, requests);
        QFETCH(int, status);
        QFETCH(QString, key);
        fresh();
        // The key is stored encrypted, so the test has to encrypt it the same way for init() to
        // read it back.
        env.prefs->setString("save-server-openai-api-key", testDeployment().cipher().encrypt("sk-stored-key"));
        env.prefs->setInt("serverOpenAISpKeyUpdateTime", env.clock->nowMs() - ageMs);
        waitForRethrow(bloc->init(loggedIn()));
        QCOMPARE(env.appwrite->calls("Api-Key-Request").size(), requests);
        // The status tells where the key came from: exist for the stored one, success for one just
        // fetched.
        QCOMPARE(user().serverKeyState, (AiKeyState{KeyStatus(status), key}));
        QCOMPARE(testDeployment().cipher().decrypt(env.prefs->getString("save-server-openai-api-key")), key);
        // The stored text must not show the key's readable prefix, in the row that keeps the old
        // key as well as in the one that saves a new one.
        QVERIFY(!env.prefs->getString("save-server-openai-api-key").contains("sk-"));
    }

    // A visitor works with a private key, and that choice outlasts a later login on the same
    // device.
    void visitorSavesPrivateKeyMode() {
        fresh();
        waitForRethrow(bloc->init(VisitorState{}));
        // Any saved switch will do here: the toggle makes the bloc write its switches, and private
        // key mode is written with them.
        bloc->toggleUseNet();
        QCOMPARE(savedSwitches(*env.prefs).value("usePrivateKey").toBool(), true);
        QCOMPARE(savedSwitches(*env.prefs).value("type").toString(), QString("Visitor"));

        OneKeyVerifier verifier("sk-private-key-42");
        waitForRethrow(bloc->setKey("sk-private-key-42", &verifier));
        QCOMPARE(common(bloc->state()).aiKeyState, (AiKeyState{KeyStatus::success, "sk-private-key-42"}));
        QVERIFY(!env.prefs->getString("save-private-openai-api-key").contains("sk-"));

        waitForRethrow(bloc->init(loggedIn()));  // a later login on this device
        QVERIFY(user().usePrivateKey);
        QVERIFY(privateKeyMode());
        // The key is read back from storage this time, so its status is exist, where setKey() had
        // given success.
        QCOMPARE(user().aiKeyState, (AiKeyState{KeyStatus::exist, "sk-private-key-42"}));
        // In private key mode the server key is neither loaded nor requested, although the backend
        // would have served one.
        QCOMPARE(user().serverKeyState, AiKeyState{});
        QVERIFY(env.appwrite->calls("Api-Key-Request").isEmpty());
    }

    void invalidPrivateKey() {
        fresh();
        waitForRethrow(bloc->init(loggedIn()));
        OneKeyVerifier verifier("sk-private-key-42");
        QList<UserState> states;
        // The lambda refers to a local list while the bloc lives on as a member, so the bloc must
        // not emit again after this test until fresh() has replaced it.
        connect(bloc.get(), &UserBloc::stateChanged,
                [&states](const UserState &, const UserState &current) { states.append(current); });
        waitForRethrow(bloc->setKey("sk-wrong", &verifier));
        // The checking state is emitted before the verifier answers, so the page can show that a
        // test is running.
        QCOMPARE(common(states.first()).aiKeyState.status, KeyStatus::checking);
        const QString text =
            "密钥无效, 由于官方政策(与星屿无关)，密钥的使用需要付费，请检查您的密钥有足够的额度，并且额度没有过期！";
        // For a rejected key the state's text field holds the message instead of the key, and the
        // same message appears as a toast.
        QCOMPARE(user().aiKeyState, (AiKeyState{KeyStatus::error, text}));
        QVERIFY(!user().usePrivateKey);
        QCOMPARE(env.toasts->texts(), QStringList{text});
        // A refused key is not stored, so a later start cannot pick it up.
        QVERIFY(!env.prefs->contains("save-private-openai-api-key"));

        // A test that failed for another reason (the model is not offered) says that instead.
        env.toasts->clear();
        OneKeyVerifier noModel("sk-private-key-42", QStringLiteral("模型服务不提供「m」"));
        // The verifier gives a reason this time, and that text takes the place of the general one
        // in both the state and the toast.
        waitForRethrow(bloc->setKey("sk-good-but-no-model", &noModel));
        QCOMPARE(user().aiKeyState, (AiKeyState{KeyStatus::error, QStringLiteral("模型服务不提供「m」")}));
        QCOMPARE(env.toasts->texts(), QStringList{QStringLiteral("模型服务不提供「m」")});
    }

    // Partial updates touch the given fields alone, and reach the stored login as well as the
    // state.
    void updateUser() {
        fresh();
        AuthResult stored;
        stored.userId = "u1";
        stored.roleId = 10;
        env.prefs->setString("lumo_login_result", QJsonDocument(stored.toJson()).toJson());
        waitForRethrow(bloc->init(VisitorState{}));
        const UserState visitor = bloc->state();
        // A visitor has no account to change, so the update leaves the state exactly as it was.
        bloc->updateUser({.coin = 1, .username = QString("x")});
        QCOMPARE(bloc->state(), visitor);
        QCOMPARE(bloc->avatar(), QString("assets/images/default_avatar.png"));

        waitForRethrow(bloc->init(loggedIn()));
        // Coins go from 10 to 7 and the avatar is set. The VIP balance is not named, so it stays
        // at 20.
        bloc->updateUser({.avatar = QString("a.png"), .coin = 7});
        QCOMPARE(user().performance.coin, 7);
        QCOMPARE(user().performance.coinVip, 20);
        QCOMPARE(bloc->avatar(), QString("a.png"));
        const AuthResult after =
            AuthResult::fromJson(QJsonDocument::fromJson(env.prefs->getString("lumo_login_result").toUtf8()).object());
        // The stored login keeps the coin balance as roleId, so it has to follow from 10 to 7 or a
        // restart would show the old amount.
        QCOMPARE(after.roleId, 7);
        QCOMPARE(after.avatar, QString("a.png"));

        env.refillCheckedNow();
        env.appwrite->addDocument(AppWriterRepository::kCoinCollection,
                                  {{"userId", "u1"}, {"lumoCoin", 44}, {"lumoCoinVip", 55}});
        // Reads both balances from the backend's document, so 44 and 55 replace the 7 and 20 held
        // locally.
        waitForRethrow(bloc->updateUserVipCoin("u1"));
        QCOMPARE(user().performance.coin, 44);
        QCOMPARE(user().performance.coinVip, 55);
    }
};

QTEST_GUILESS_MAIN(TestUserBloc)
#include "tst_user_bloc.moc"
#include "support/process_services.h"
