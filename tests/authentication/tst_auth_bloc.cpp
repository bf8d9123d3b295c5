/*
 * Drives the login, registration and countdown blocs against a fake backend, a fake clock and
 * in-memory test services, and compares the states they emit. A test first calls fresh() to get a
 * clean environment with one known account, then builds a BlocRun, sends one event at a time and
 * checks the settled state. After that it looks at the traces left in preferences, the backend's
 * call list, toasts and analytics. The shared environment outlives the single test, so fresh() has
 * to come before a BlocRun is built from it. Log output and analytics errors are gathered across
 * the whole run and searched for secrets at the end.
 */
#include <QJsonDocument>
#include <QTest>

#include "app/platform/window_manager.h"
#include "app/system_message/system_message.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/bloc/count_down_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "auth_test_env.h"
#include "support/coro_test.h"

using namespace std::chrono_literals;

namespace {
const QString kPhone = QStringLiteral("13800000000");
const QString kPassword = QStringLiteral("pass-w0rd-secret");
// The account's mail address is the phone number plus the deployment's suffix, so the tests log in
// with the same address that fresh() registers.
QString email(const AuthTestEnv &env) {
    return kPhone + env.deployment().mailSuffix;
}

// Runs the bloc and records every state it emits.
struct BlocRun {
    // The bloc holds a raw pointer to this repository. Members are destroyed in reverse order, so
    // declaring repo first lets the bloc go before what it points to.
    std::unique_ptr<AppWriterRepository> repo;
    std::unique_ptr<AuthBloc> bloc;
    QList<AuthState> states;

    explicit BlocRun(const AuthTestEnv &env) {
        repo = std::make_unique<AppWriterRepository>(env.services(), std::make_shared<RecordingWindowManager>());
        // Both delays drop to 10 ms so that the delayed effects, such as the first-login hint,
        // arrive within a test's waiting time.
        repo->setDelays({.autoLogoutClose = 10ms, .firstLoginHint = 10ms});
        bloc = std::make_unique<AuthBloc>(env.services(), repo.get());
        // The lambda captures this, so a BlocRun has to stay where it was built: a copy or move
        // would leave the connection appending to the old object.
        QObject::connect(bloc.get(), &AuthBloc::stateChanged,
                         [this](const AuthState &, const AuthState &current) { states.append(current); });
    }
    // Sends the event and waits for its outcome: a state that is neither AuthLoading nor a stored
    // login still being checked.
    AuthState run(AuthEvent event) {
        // Counted before the event is added, so a state emitted during add() is already seen as
        // new, and the last state of an earlier run() is not mistaken for this outcome.
        const qsizetype before = states.size();
        bloc->add(std::move(event));
        // A restart passes through AuthSuccess with checking set before the backend answers.
        // Treating that as interim makes run() return the confirmed result and not the stored one.
        const auto interim = [](const AuthState &state) {
            const auto *success = std::get_if<AuthSuccess>(&state);
            return std::holds_alternative<AuthLoading>(state) || (success && success->checking);
        };
        // qWaitFor keeps the event loop turning, which the bloc's asynchronous work needs to
        // progress. After 10 seconds it gives up.
        const bool settled = QTest::qWaitFor([&] { return states.size() > before && !interim(states.last()); }, 10000);
        // A timeout becomes a failure state with its own text, so the caller's comparison fails
        // with a readable cause instead of reading an empty list.
        return settled ? states.last() : AuthState(AuthFailure{QStringLiteral("<no state in time>")});
    }
};
}  // namespace

// Covers the auth bloc from restored login to logout, plus the SMS countdown. The environment,
// user id and collected errors are members because the helper and the private slots share them.
class TestAuthBloc : public QObject {
    Q_OBJECT
    AuthTestEnv env;
    QString userId;
    QStringList uploaded;

    // Rebuilds the environment and adds one account and its coin document. The default prefs hold
    // EnableGPT4 as the text "true", which is the form that a login accepts as permission.
    void fresh(const QList<NewFunction> &switches = {}, const QJsonObject &prefs = {{"EnableGPT4", "true"}}) {
        env.reset(switches);
        env.refillCheckedNow();
        userId = env.appwrite->addAccount(email(env), kPassword, kPhone, prefs);
        // These two numbers come back in the login result: lumoCoin 100 as roleId and lumoCoinVip
        // 50 as coinVip.
        env.appwrite->addDocument(AppWriterRepository::kCoinCollection,
                                  {{"userId", userId}, {"lumoCoin", 100}, {"lumoCoinVip", 50}});
    }

private slots:
    void initTestCase() { qInstallMessageHandler(captureLog); }
    // Runs after each data row too, and takes the errors before the next fresh() resets the
    // environment. The pointer is tested because countDown never calls fresh().
    void cleanup() {
        if (env.analytics) uploaded << env.analytics->errors;
    }
    // Runs once, after the last test, so the check covers what all the tests logged and reported.
    void cleanupTestCase() { AuthTestEnv::verifyNoSecretsLogged(uploaded); }

    // An expired login is rejected from local data alone. A session is stored as well, so a
    // missing session cannot be the reason for the outcome.
    void expiredStoredResultNeedsNoBackend() {
        fresh();
        AuthResult stored;
        stored.userId = userId;
        // One millisecond in the past by the fake clock, the smallest step that counts as expired.
        stored.expiresIn = env.clock->nowMs() - 1;
        env.prefs->setString("lumo_login_result", QJsonDocument(stored.toJson()).toJson());
        env.prefs->setString("lumo_login_session", "s1");
        BlocRun run(env);
        // The flag is true here, while a logout and a session refused by the server give
        // AuthInitial with false.
        QCOMPARE(run.run(InitAppAuth{}), AuthState(AuthInitial{true}));
        QVERIFY(env.appwrite->trace().isEmpty());
    }

    // Follows one account through login, restart, logout and a second login, with each step
    // building on the preferences the last one left.
    void loginRestartLogout() {
        fresh();
        BlocRun first(env);
        const AuthState s = first.run(AuthByUsername{email(env), kPassword, {}, {}});
        // The first recorded state is the loading state tagged with login, which run() itself
        // skips.
        QCOMPARE(first.states.first(), AuthState(AuthLoading{AuthTag::login}));
        QVERIFY(std::holds_alternative<AuthSuccess>(s));
        const AuthResult r = std::get<AuthSuccess>(s).result;
        QCOMPARE(r.userId, userId);
        QCOMPARE(r.username, kPhone);
        QCOMPARE(r.roleId, 100);
        QCOMPARE(r.coinVip, 50);
        // No nickname was set up, so the mail address serves as one, while username stays the bare
        // phone number.
        QCOMPARE(r.nickName, email(env));
        QCOMPARE(r.email, email(env));
        QCOMPARE(r.avatar, QString("assets/images/default_avatar.png"));
        QVERIFY(r.enableGPT4);
        QVERIFY(r.expiresIn > env.clock->nowMs());
        QCOMPARE(currentUserId(), userId);
        // The stored JSON has to read back equal to the emitted result, since a restart serves its
        // first state from it.
        QCOMPARE(
            AuthResult::fromJson(QJsonDocument::fromJson(env.prefs->getString("lumo_login_result").toUtf8()).object()),
            r);
        QVERIFY(!env.prefs->getString("lumo_login_session").isEmpty());
        QVERIFY(!env.prefs->getString("lumo_login_session_cookie").isEmpty());

        // A restart: a new repository restores the session from the stored cookie.
        setCurrentUserId(QString());
        // The global user id was just emptied, so the later check on it passes only if the
        // restored login sets it again. The first run is still alive and keeps its own session.
        BlocRun second(env);
        const AuthState restored = second.run(InitAppAuth{});
        // The stored login serves first, then the backend's confirmation.
        QCOMPARE(second.states.size(), 2);
        // The first state is the stored result unchanged, marked as still being checked. The
        // second has checking cleared.
        QCOMPARE(std::get<AuthSuccess>(second.states.first()), (AuthSuccess{r, true}));
        QVERIFY(std::holds_alternative<AuthSuccess>(restored));
        QVERIFY(!std::get<AuthSuccess>(restored).checking);
        QCOMPARE(std::get<AuthSuccess>(restored).result.userId, userId);
        QCOMPARE(currentUserId(), userId);

        // Logout keeps the stored result (and its avatar) but nothing of the session.
        env.prefs->setString("lumo_login_result",
                             QJsonDocument(r.copyWith({.avatar = QString("mine.png")}).toJson()).toJson());
        // A private key is planted so that the logout has one to remove along with the session and
        // its cookie.
        env.prefs->setString("save-private-openai-api-key", "x");
        QCOMPARE(second.run(Logout{}), AuthState(AuthInitial{false}));
        QVERIFY(!env.prefs->contains("lumo_login_session"));
        QVERIFY(!env.prefs->contains("lumo_login_session_cookie"));
        QVERIFY(!env.prefs->contains("save-private-openai-api-key"));
        QVERIFY(env.prefs->contains("lumo_login_result"));
        QTRY_COMPARE(env.appwrite->activeSessions(), 1);  // the restored one ended; the first stays
        // The backend account has no avatar of its own, as the first login showed with the default
        // image. Getting mine.png back means the stored result supplied it.
        const AuthState again = second.run(AuthByUsername{email(env), kPassword, {}, {}});
        QCOMPARE(std::get<AuthSuccess>(again).result.avatar, QString("mine.png"));
    }

    // The stored result is still within its time, so the local expiry check lets it through and
    // the backend's refusal decides the outcome.
    void expiredServerSessionGivesInitial() {
        fresh();
        BlocRun run(env);
        QVERIFY(std::holds_alternative<AuthSuccess>(run.run(AuthByUsername{email(env), kPassword, {}, {}})));
        env.appwrite->expireAllSessions();
        QCOMPARE(run.run(InitAppAuth{}), AuthState(AuthInitial{false}));
    }

    // Status 0 stands for no answer at all. An operator's text replaces the built-in one for 401,
    // and a status without a text of its own, such as 500, gives an empty message.
    void loginFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("override");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << 401 << false << "用户名或密码错误!";
        QTest::newRow("wrong password, operator text") << 401 << true << "账号或密码不对";
        QTest::newRow("too many") << 429 << false << "多次登录失败，请稍后再试!";
        QTest::newRow("other status") << 500 << false << "";
        QTest::newRow("no answer") << 0 << false << "登录失败，请检查网络，重新启动 APP!";
    }
    void loginFailure() {
        QFETCH(int, status);
        QFETCH(bool, override);
        QFETCH(QString, message);
        fresh();
        // Filled after fresh() and before the bloc runs, so the login finds the replacement text
        // under its key.
        if (override)
            fillSystemMessage({SystemMessage{"kLoginErrorCKey401", "账号或密码不对", "", "", "copywriting", "all"}});
        QString password = kPassword;
        // A 401 comes from the fake's own password check, while status 0 uses a local port where
        // nothing is expected to answer. The other rows inject a fault with the same error type,
        // so 429 and 500 differ by status alone.
        if (status == 401)
            password = "wrong-pass-1";
        else if (status == 0)
            setRemoteConfig(remoteConfig().copyWith({.projectServer = QString("http://127.0.0.1:1/v1")}));
        else
            env.appwrite->fault("POST", "/account/sessions", status, "general_rate_limit_exceeded", "limit");
        BlocRun run(env);
        QCOMPARE(run.run(AuthByUsername{email(env), password, {}, {}}), AuthState(AuthFailure{message}));
    }

    // The permission has to be the text "true". A JSON boolean true does not count, and neither
    // does other text or a missing entry.
    void enableGPT4OnlyForText_data() {
        QTest::addColumn<QJsonObject>("prefs");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("text true") << QJsonObject{{"EnableGPT4", "true"}} << true;
        QTest::newRow("boolean true") << QJsonObject{{"EnableGPT4", true}} << false;
        QTest::newRow("other text") << QJsonObject{{"EnableGPT4", "yes"}} << false;
        QTest::newRow("absent") << QJsonObject{} << false;
    }
    void enableGPT4OnlyForText() {
        QFETCH(QJsonObject, prefs);
        QFETCH(bool, enabled);
        fresh({}, prefs);
        BlocRun run(env);
        QCOMPARE(std::get<AuthSuccess>(run.run(AuthByUsername{email(env), kPassword, {}, {}})).result.enableGPT4,
                 enabled);
    }

    // Registers without an invite code, then tries the same phone again.
    void registration() {
        fresh();
        const QString phone = QStringLiteral("13900000000");
        const QString checkId = env.deployment().inviteCodeCheckFunctionId;
        // The code check is set to refuse, so the registration would show it if an empty code were
        // sent there. The call list is also checked to be empty.
        env.appwrite->onFunction(checkId,
                                 [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(0, "邀请码不存在"); });
        // The backend sets up the new user's coin document when the registration is reported.
        env.appwrite->onFunction("Invite-User-Register", [fake = env.appwrite.get()](const FakeAppwrite::Call &call) {
            // The document is created for the id the client reports, and its 30 coins are the
            // roleId expected in the result below.
            fake->addDocument(AppWriterRepository::kCoinCollection,
                              {{"userId", call.input.value("userId")}, {"lumoCoin", 30}, {"lumoCoinVip", 0}});
            return FakeAppwrite::envelope(1, "注册奖励已发放");
        });
        env.appwrite->onFunction("Full-Lumo-Coin",
                                 [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(0, "no"); });

        BlocRun run(env);
        const AuthState s = run.run(AuthRegisterByPhone{phone, kPassword, "1234", ""});
        QCOMPARE(run.states.first(), AuthState(AuthLoading{AuthTag::register_}));
        QVERIFY(std::holds_alternative<AuthSuccess>(s));
        // An empty invite code skips the check, yet the registration is still reported once, with
        // the empty code passed along.
        QVERIFY(env.appwrite->calls(checkId).isEmpty());
        const auto registered = env.appwrite->calls("Invite-User-Register");
        QCOMPARE(registered.size(), 1);
        QCOMPARE(registered.first().input.value("inviteCode").toString(), QString());
        const QString newId = env.appwrite->userIdByEmail(phone + env.deployment().mailSuffix);
        QCOMPARE(registered.first().input.value("userId").toString(), newId);
        QCOMPARE(env.appwrite->account(newId).value("name").toString(), phone);
        // The first-login hint follows a moment later; the empty-code reward text is not shown.
        QTRY_COMPARE(env.toasts->texts(), QStringList{"首次登录如果无法提问，可以重启应用！"});
        QCOMPARE(std::get<AuthSuccess>(s).result.roleId, 30);
        QVERIFY(!env.toasts->texts().contains("注册奖励已发放"));

        // The same phone again: the account service refuses it.
        QCOMPARE(run.run(AuthRegisterByPhone{phone, kPassword, "1234", ""}),
                 AuthState(AuthFailure{"手机号已被注册，可以在忘记密码处找回密码!"}));
    }

    // The same refused code either stops the registration or lets it go on with a notice,
    // depending on the InviteBlockRegister switch.
    void invalidInviterCode_data() {
        QTest::addColumn<bool>("blocking");
        QTest::newRow("blocking") << true;
        QTest::newRow("not blocking") << false;
    }
    void invalidInviterCode() {
        QFETCH(bool, blocking);
        fresh({blocking ? AuthTestEnv::on("InviteBlockRegister") : AuthTestEnv::off("InviteBlockRegister")});
        env.platform->setOs("android");
        const QString checkId = env.deployment().inviteCodeCheckFunctionId;
        env.appwrite->onFunction(checkId,
                                 [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(0, "邀请码不存在"); });
        env.appwrite->onFunction("Invite-User-Register",
                                 [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(0, "邀请码无效"); });
        BlocRun run(env);
        const AuthState s = run.run(AuthRegisterByPhone{"13700000000", kPassword, "1234", "ZZ99"});
        // The code is checked once in both rows, so the switch changes what follows from the
        // answer and not whether it is asked.
        QCOMPARE(env.appwrite->calls(checkId).size(), 1);
        if (blocking) {
            QCOMPARE(s, AuthState(AuthFailure{"邀请码不存在"}));
            // A blocked registration has to stop before the account is created, or the phone
            // number would be taken by a user who was told it failed.
            QVERIFY(env.appwrite->userIdByEmail("13700000000" + env.deployment().mailSuffix).isEmpty());
            return;
        }
        QVERIFY(std::holds_alternative<AuthSuccess>(s));
        QVERIFY(env.toasts->texts().contains("邀请码无效"));
        // The unblocked path reports the backend's refusal text in the event, as compact JSON.
        QCOMPARE(env.analytics->events.last().id, QString("use_invitation_code"));
        QCOMPARE(env.analytics->events.last().attributes.value("extra_info").toString(),
                 QString(R"({"registerLoginMessage":"邀请码无效"})"));
    }

    // Counts with a 5 ms tick in place of a real second, so a full countdown of 60 states takes a
    // fraction of a second.
    void countDown() {
        CountDownBloc bloc(5ms);
        QList<CountDownState> states;
        connect(&bloc, &CountDownBloc::stateChanged,
                [&states](const CountDownState &, const CountDownState &current) { states.append(current); });
        bloc.add(DoCountDown{});
        QTRY_VERIFY_WITH_TIMEOUT(states.size() == 60, 10000);
        // State 0 shows 59 and state 58 shows 1. The sixtieth is the initial state, so a count of
        // 0 is never shown.
        for (int i = 0; i < 59; ++i) {
            QCOMPARE(states[i], CountDownState(CountingDown{59 - i}));
            QCOMPARE(CountDownBloc::buttonText(states[i]), QString::number(59 - i) + QStringLiteral(" 秒后重试"));
        }
        QCOMPARE(states.last(), CountDownState(CountDownInitial{}));
        QCOMPARE(CountDownBloc::buttonText(states.last()), QStringLiteral("发送验证码"));

        states.clear();
        bloc.add(DoCountDown{});
        // Waits until a few ticks have passed, so the reset hits a countdown that is under way.
        QTRY_VERIFY(states.size() >= 3);
        bloc.add(ResetCountDown{});
        // Read directly after add(), with no waiting: the reset takes effect at once.
        QCOMPARE(bloc.state(), CountDownState(CountDownInitial{}));
        QCOMPARE(CountDownBloc::buttonText(bloc.state()), QString("发送验证码"));
        const qsizetype after = states.size();
        // Ten tick lengths, enough for a tick that was still pending to show up as an extra state.
        QTest::qWait(50);
        QCOMPARE(states.size(), after);  // the waiting tick was dropped
        QCOMPARE(bloc.counter(), 60);
    }
};

// Gives the tests an event loop without a GUI, which the waits above rely on.
QTEST_GUILESS_MAIN(TestAuthBloc)
#include "tst_auth_bloc.moc"
