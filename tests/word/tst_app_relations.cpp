// Start-up and the relations between the controllers, with the real wiring of a data folder against
// the backend and the configuration store on loopback: a visitor start, a login on the start-up login
// page, a restart as the logged-in user, a logout, a refused login and a failed start.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/config/app_bloc.h"
#include "app/config/global_remote_config.h"
#include "app/config/request_change.h"
#include "app/globals.h"
#include "app/storage/db/local_db.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/bloc/count_down_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "support/coro_test.h"
#include "support/fake_appwrite.h"
#include "support/fake_fallback_store.h"
#include "support/test_services.h"
#include "word/app_wiring.h"

using namespace std::chrono_literals;

namespace {

const QString kEmail = QStringLiteral("13800138000$@xingyu.local");
const QString kPassword = QStringLiteral("abc12345xy");

class RecordingNavigator : public Navigator {
public:
    void showHome() override { calls << QStringLiteral("home"); }
    void showLogin() override { calls << QStringLiteral("login"); }
    void showHomeAfterLogin() override { calls << QStringLiteral("homeAfterLogin"); }
    QStringList calls;
};

// One process start on the data folder: the wiring, the relations and what they did.
struct Start {
    std::shared_ptr<RecordingToastSink> toasts = std::make_shared<RecordingToastSink>();
    std::unique_ptr<BlocWrapper> wrapper;
    RecordingNavigator navigator;
    std::unique_ptr<AppRelations> relations;
    int authStates = 0;

    Start(const QString &dataDir, const QString &deployment) {
        resetTestProcess();
        wrapper =
            std::make_unique<BlocWrapper>(WiringOptions{dataDir, deployment, QStringLiteral("linux")}, toasts, nullptr);
        relations = std::make_unique<AppRelations>(*wrapper, &navigator);
        QObject::connect(&wrapper->authBloc(), &AuthBloc::stateChanged,
                         [this](const AuthState &, const AuthState &) { ++authStates; });
    }
    ~Start() {
        relations.reset();
        waitInCleanup(wrapper->services().db.closeDb());
        wrapper.reset();
    }
    // Starts and waits until the first screen is chosen and the user state and chat have loaded.
    bool run() {
        QSignalSpy settled(relations.get(), &AppRelations::startSettled);
        relations->start();
        return QTest::qWaitFor([&] { return !settled.isEmpty(); }, 20000) && settled.size() == 1;
    }
    bool waitIdle() {
        return QTest::qWaitFor([&] { return !relations->busy(); }, 20000);
    }
    QString userId() const {
        const auto *user = std::get_if<UserAuthState>(&wrapper->userBloc().state());
        return user ? user->performance.userId : QString();
    }
    QList<Message> messages() const { return wrapper->aiChatBloc().state().session.messages.toList(); }
};

}  // namespace

class TestAppRelations : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    FakeAppwrite _appwrite;
    FakeFallbackStore _store{QStringLiteral("relations-app-id"), QStringLiteral("relations-app-key")};
    QString _deployment;
    QString _userId;
    int _folders = 0;

    QString freshFolder() {
        const QString path = _tmp.filePath(QStringLiteral("data%1").arg(++_folders));
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QVERIFY(_appwrite.start());
        QVERIFY(_store.start());
        _userId = _appwrite.addAccount(kEmail, kPassword, QStringLiteral("13800138000"));
        _appwrite.addDocument(AppWriterRepository::kCoinCollection,
                              {{"userId", _userId}, {"lumoCoin", 100}, {"lumoCoinVip", 50}});
        const QJsonObject deployment{{"backendEndpoint", _appwrite.endpoint()},
                                     {"projectId", _appwrite.projectId()},
                                     {"fallbackStoreEndpoint", _store.endpoint()},
                                     {"fallbackStoreAppId", QStringLiteral("relations-app-id")},
                                     {"fallbackStoreAppKey", QStringLiteral("relations-app-key")}};
        _deployment = _tmp.filePath(QStringLiteral("deployment.json"));
        QFile f(_deployment);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(deployment).toJson());
    }

    // A visitor start ends on the login page; logging in there goes home with the user's state;
    // the next start goes straight home as that user; logout leaves a visitor on the login page,
    // and the start after it is a visitor's again.
    void visitorLoginRestartLogout() {
        const QString data = freshFolder();
        {
            Start first(data, _deployment);
            QVERIFY(first.run());
            QCOMPARE(first.navigator.calls, QStringList{QStringLiteral("login")});
            QCOMPARE(first.relations->screen(), AppRelations::Screen::login);
            QCOMPARE(first.authStates, 1);  // one auth check
            QVERIFY(isVisitor(first.wrapper->userBloc().state()));
            QVERIFY(!first.wrapper->aiChatBloc().state().sessions.isEmpty());  // the chat was loaded
            QVERIFY(first.messages().isEmpty());  // the login page greets only when the user goes on as visitor

            first.wrapper->countDownBloc().add(DoCountDown{});
            QVERIFY(std::holds_alternative<CountingDown>(first.wrapper->countDownBloc().state()));
            first.wrapper->authBloc().add(AuthByUsername{kEmail, kPassword, {}, {}});
            QTRY_COMPARE_WITH_TIMEOUT(first.navigator.calls,
                                      (QStringList{QStringLiteral("login"), QStringLiteral("homeAfterLogin")}), 20000);
            QVERIFY(first.waitIdle());
            QCOMPARE(first.userId(), _userId);
            QCOMPARE(first.relations->screen(), AppRelations::Screen::home);
            QVERIFY(std::holds_alternative<CountDownInitial>(first.wrapper->countDownBloc().state()));
            QCOMPARE(first.messages().size(), 1);  // the greeting
            QCOMPARE(first.messages().first().type, Message::kTypeSystem);
        }
        {
            Start second(data, _deployment);
            QVERIFY(second.run());
            QCOMPARE(second.navigator.calls, QStringList{QStringLiteral("home")});
            QCOMPARE(second.authStates, 2);  // the stored login, then the backend's confirmation
            QCOMPARE(second.userId(), _userId);
            QCOMPARE(currentUserId(), _userId);
            QCOMPARE(second.messages().size(), 1);  // the stored greeting, not a second one

            second.wrapper->userBloc().toggleUseApp();
            QVERIFY(useAppFlag());
            QSignalSpy screens(second.relations.get(), &AppRelations::screenChanged);
            waitForRethrow(second.relations->logout());
            QCOMPARE(second.navigator.calls, (QStringList{QStringLiteral("home"), QStringLiteral("login")}));
            QVERIFY(isVisitor(second.wrapper->userBloc().state()));
            QCOMPARE(currentUserId(), QString());
            QCOMPARE(gpt4ApiKey(), QString());
            QVERIFY(!useAppFlag());  // page generation left with the user
            QCOMPARE(screens.size(), 1);
            QTRY_COMPARE(second.messages().size(), 1);       // cleared, greeted anew
            QCOMPARE(second.messages().first().subType, 0);  // as the visitor, not in page generation
            // The login check that follows the logout moves nobody.
            QTRY_COMPARE(second.authStates, 3);
            QCOMPARE(second.navigator.calls.size(), 2);
        }
        {
            Start third(data, _deployment);
            QVERIFY(third.run());
            QCOMPARE(third.navigator.calls, QStringList{QStringLiteral("login")});
            QVERIFY(isVisitor(third.wrapper->userBloc().state()));
        }
    }

    // The storage credentials belong to a user: a visitor start never asks for them, a login asks
    // once, after the session exists, for the logged-in user.
    void storageCredentialsAreAskedOnceForTheUser() {
        _appwrite.onFunction(QStringLiteral("Aliyun-OSS"), [](const FakeAppwrite::Call &call) {
            if (call.userId.isEmpty()) return FakeAppwrite::envelope(0, QStringLiteral("请先登录"));
            return FakeAppwrite::envelope(1, QStringLiteral("ok"), QStringLiteral("data"),
                                          QJsonObject{{"accessKeyId", "STS.x"}, {"bucketName", "b"}});
        });
        const qsizetype before = _appwrite.calls(QStringLiteral("Aliyun-OSS")).size();
        Start start(freshFolder(), _deployment);
        QVERIFY(start.run());
        QVERIFY(start.waitIdle());
        QCOMPARE(_appwrite.calls(QStringLiteral("Aliyun-OSS")).size(), before);
        start.wrapper->authBloc().add(AuthByUsername{kEmail, kPassword, {}, {}});
        QTRY_COMPARE_WITH_TIMEOUT(start.navigator.calls.size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(_appwrite.calls(QStringLiteral("Aliyun-OSS")).size(), before + 1, 20000);
        QVERIFY(start.waitIdle());
        const QList<FakeAppwrite::Call> calls = _appwrite.calls(QStringLiteral("Aliyun-OSS")).mid(before);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().input.value("userId").toString(), _userId);
        QCOMPARE(calls.first().userId, _userId);  // asked within the user's session

        // The next login asks afresh: the kept credentials may be another user's.
        waitForRethrow(start.relations->logout());
        start.wrapper->authBloc().add(AuthByUsername{kEmail, kPassword, {}, {}});
        QTRY_COMPARE_WITH_TIMEOUT(_appwrite.calls(QStringLiteral("Aliyun-OSS")).size(), before + 2, 20000);
        QCOMPARE(_appwrite.calls(QStringLiteral("Aliyun-OSS")).last().userId, _userId);
    }

    // A deleted account leaves like a logout (visitor, no user id, the login page) but keeps the
    // conversation on the device.
    void deletedAccountLeavesAsVisitor() {
        Start start(freshFolder(), _deployment);
        QVERIFY(start.run());
        start.wrapper->authBloc().add(AuthByUsername{kEmail, kPassword, {}, {}});
        QTRY_COMPARE_WITH_TIMEOUT(start.navigator.calls.size(), 2, 20000);
        QVERIFY(start.waitIdle());
        QCOMPARE(currentUserId(), _userId);
        waitForRethrow(start.relations->accountDeleted());
        QCOMPARE(start.navigator.calls.last(), QStringLiteral("login"));
        QCOMPARE(start.relations->screen(), AppRelations::Screen::login);
        QVERIFY(isVisitor(start.wrapper->userBloc().state()));
        QCOMPARE(currentUserId(), QString());
        QCOMPARE(start.messages().size(), 1);  // the greeting stays
    }

    // A refused login on the login page is an error toast with its message, and nobody moves.
    void refusedLoginIsAToast() {
        Start start(freshFolder(), _deployment);
        QVERIFY(start.run());
        start.wrapper->authBloc().add(AuthByUsername{kEmail, QStringLiteral("wrong-pass-1"), {}, {}});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthFailure>(start.wrapper->authBloc().state()), 20000);
        const QString message = std::get<AuthFailure>(start.wrapper->authBloc().state()).message;
        QVERIFY(!message.isEmpty());
        QCOMPARE(start.toasts->shown.size(), 1);
        QCOMPARE(start.toasts->shown.first().kind, ToastKind::Error);
        QCOMPARE(start.toasts->shown.first().text, message);
        QCOMPARE(start.navigator.calls, QStringList{QStringLiteral("login")});
        QVERIFY(isVisitor(start.wrapper->userBloc().state()));
    }

    // A login from the home screen (no login page open) is not the login page's business; with a
    // login page opened from there, it is.
    void loginResultsActOnlyOnALoginPage() {
        const QString data = freshFolder();
        {
            Start start(data, _deployment);
            QVERIFY(start.run());
            start.wrapper->authBloc().add(AuthByUsername{kEmail, kPassword, {}, {}});
            QTRY_COMPARE_WITH_TIMEOUT(start.navigator.calls.size(), 2, 20000);
            QVERIFY(start.waitIdle());
        }
        Start start(data, _deployment);
        QVERIFY(start.run());
        QCOMPARE(start.navigator.calls, QStringList{QStringLiteral("home")});
        start.wrapper->authBloc().add(AuthByUsername{kEmail, QStringLiteral("wrong-pass-1"), {}, {}});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthFailure>(start.wrapper->authBloc().state()), 20000);
        QVERIFY(start.toasts->shown.isEmpty());
        start.relations->loginScreenOpened();
        start.wrapper->authBloc().add(AuthByUsername{kEmail, kPassword, {}, {}});
        QTRY_COMPARE_WITH_TIMEOUT(start.navigator.calls,
                                  (QStringList{QStringLiteral("home"), QStringLiteral("homeAfterLogin")}), 20000);
        QVERIFY(!start.relations->loginScreenShown());
    }

    // A database that cannot be opened: the splash stays with its repair, no auth check starts,
    // and a stored login is never checked with the backend.
    void failedStartStaysOnTheSplash() {
        const QString data = freshFolder();
        {
            Start first(data, _deployment);
            QVERIFY(first.run());
            first.wrapper->authBloc().add(AuthByUsername{kEmail, kPassword, {}, {}});
            QTRY_COMPARE_WITH_TIMEOUT(first.navigator.calls.size(), 2, 20000);
            QVERIFY(first.waitIdle());
        }
        const QString dbFile = QDir(data).filePath(QStringLiteral("xingyu.db"));
        QVERIFY(QFile::remove(dbFile));
        QVERIFY(QDir().mkpath(dbFile));  // a folder where the file goes
        Start start(data, _deployment);
        int sessionChecks = 0;
        connect(&_appwrite.server(), &FakeHttpServer::requestReceived, start.wrapper.get(),
                [&](const RecordedRequest &r) {
                    if (r.path.startsWith(QStringLiteral("/v1/account"))) ++sessionChecks;
                });
        QSignalSpy failed(start.relations.get(), &AppRelations::initFailed);
        start.relations->start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        // A request the start had sent would have reached the peer before a later one answers.
        QNetworkAccessManager later;
        std::unique_ptr<QNetworkReply> reply(
            later.get(QNetworkRequest(QUrl(_appwrite.endpoint() + QStringLiteral("/health")))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(sessionChecks, 0);
        QCOMPARE(start.wrapper->appBloc().state().initialized, std::optional<bool>(false));
        QCOMPARE(start.authStates, 0);
        QVERIFY(start.navigator.calls.isEmpty());
        QCOMPARE(start.relations->screen(), AppRelations::Screen::splash);
        QVERIFY(!start.relations->settled());
    }

    // A stored login is checked with the backend while the configuration loads: a configuration
    // store that is slow to answer does not add its wait to the backend's.
    void storedLoginCheckOverlapsTheConfigurationFetch() {
        const QString data = freshFolder();
        {
            Start first(data, _deployment);
            QVERIFY(first.run());
            first.wrapper->authBloc().add(AuthByUsername{kEmail, kPassword, {}, {}});
            QTRY_COMPARE_WITH_TIMEOUT(first.navigator.calls.size(), 2, 20000);
            QVERIFY(first.waitIdle());
        }
        const HttpTimeouts timeouts = RequestChange::timeouts();
        RequestChange::setTimeouts({.connect = 3000ms, .receive = 3000ms, .send = 3000ms});
        _store.server().route("GET", QStringLiteral("/1.1/classes/LumoInit")).neverAnswer();
        Start start(data, _deployment);
        QList<bool> initializedWhenAsked;  // one entry per stored-session check the backend saw
        connect(&_appwrite.server(), &FakeHttpServer::requestReceived, start.wrapper.get(),
                [&](const RecordedRequest &r) {
                    if (r.method == "GET" && r.path.startsWith(QStringLiteral("/v1/account/sessions/")))
                        initializedWhenAsked << start.wrapper->appBloc().state().initialized.has_value();
                });
        const bool settled = start.run();
        _store.server().route("GET", QStringLiteral("/1.1/classes/LumoInit")).status(404);
        RequestChange::setTimeouts(timeouts);
        QVERIFY(settled);
        QCOMPARE(initializedWhenAsked, QList<bool>{false});
        QCOMPARE(start.navigator.calls, QStringList{QStringLiteral("home")});
        QCOMPARE(start.userId(), _userId);
    }

    // A stored login shows home at once while the backend holds its answer to the session check;
    // a confirmation then keeps the user, a refusal moves to the login page as a visitor.
    void storedLoginDoesNotWaitForTheBackend_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("refused") << false;
    }
    void storedLoginDoesNotWaitForTheBackend() {
        QFETCH(bool, confirmed);
        const QString data = freshFolder();
        QString sessionId;
        {
            Start first(data, _deployment);
            QVERIFY(first.run());
            first.wrapper->authBloc().add(AuthByUsername{kEmail, kPassword, {}, {}});
            QTRY_COMPARE_WITH_TIMEOUT(first.navigator.calls.size(), 2, 20000);
            QVERIFY(first.waitIdle());
            sessionId = first.wrapper->services().preferences.getString(QStringLiteral("lumo_login_session"));
        }
        QVERIFY(!sessionId.isEmpty());
        const HttpTimeouts timeouts = RequestChange::timeouts();
        HttpTimeouts patient = timeouts;
        patient.connect = patient.receive = std::chrono::minutes(5);
        RequestChange::setTimeouts(patient);
        auto gate = std::make_shared<FakeGate>();
        const QJsonObject session{{"$id", sessionId},
                                  {"userId", _userId},
                                  {"expire", QStringLiteral("2099-01-01T00:00:00.000+00:00")},
                                  {"provider", "email"},
                                  {"current", true}};
        const QJsonObject refusal{{"message", "The current user session could not be found."},
                                  {"code", 404},
                                  {"type", "user_session_not_found"}};
        _appwrite.server()
            .route("GET", QStringLiteral("/v1/account/sessions/") + sessionId)
            .status(confirmed ? 200 : 404)
            .contentType("application/json")
            .piece(QJsonDocument(confirmed ? session : refusal).toJson(), gate);
        Start start(data, _deployment);
        start.relations->start();
        QTRY_COMPARE_WITH_TIMEOUT(start.navigator.calls, QStringList{QStringLiteral("home")}, 20000);
        QTRY_COMPARE(start.userId(), _userId);
        QCOMPARE(currentUserId(), _userId);
        QVERIFY(!start.relations->settled());      // the check is still out
        QTRY_COMPARE(start.messages().size(), 1);  // greeted

        gate->open();
        QVERIFY(start.waitIdle());
        RequestChange::setTimeouts(timeouts);
        QVERIFY(start.relations->settled());
        QCOMPARE(start.authStates, 2);
        if (confirmed) {
            QCOMPARE(start.navigator.calls, QStringList{QStringLiteral("home")});
            QCOMPARE(start.userId(), _userId);
            QVERIFY(!std::get<AuthSuccess>(start.wrapper->authBloc().state()).checking);
            QVERIFY(start.toasts->shown.isEmpty());
        } else {
            QCOMPARE(start.navigator.calls, (QStringList{QStringLiteral("home"), QStringLiteral("login")}));
            QCOMPARE(start.relations->screen(), AppRelations::Screen::login);
            QVERIFY(isVisitor(start.wrapper->userBloc().state()));
            QCOMPARE(currentUserId(), QString());
            QCOMPARE(start.toasts->shown.size(), 1);
            QCOMPARE(start.toasts->shown.first().text, QStringLiteral("无法确认登录状态，请重新登录"));
        }
    }

    // The storage credentials of page uploads are fetched after the start of a logged-in user: a
    // backend that never answers that call does not hold up the first screen.
    void startDoesNotWaitForStorageCredentials() {
        // None are kept from the login: the next start asks again.
        _appwrite.onFunction(QStringLiteral("Aliyun-OSS"), [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(0, QStringLiteral("暂不可用"));
        });
        const QString data = freshFolder();
        {
            Start first(data, _deployment);
            QVERIFY(first.run());
            first.wrapper->authBloc().add(AuthByUsername{kEmail, kPassword, {}, {}});
            QTRY_COMPARE_WITH_TIMEOUT(first.navigator.calls.size(), 2, 20000);
            QVERIFY(first.waitIdle());
        }
        const QString path = QStringLiteral("/v1/functions/Aliyun-OSS/executions");
        _appwrite.server().route("POST", path).neverAnswer();
        const qsizetype asked = _appwrite.server().requestsTo("POST", path).size();
        Start start(data, _deployment);
        QSignalSpy settled(start.relations.get(), &AppRelations::startSettled);
        start.relations->start();
        // Well inside the backend client's 20 s time-out.
        QTRY_COMPARE_WITH_TIMEOUT(settled.size(), 1, 5000);
        QTRY_COMPARE(_appwrite.server().requestsTo("POST", path).size(), asked + 1);  // asked, not answered
        QVERIFY(!start.wrapper->aiChatBloc().state().aliyunOSSModel);
        QVERIFY(!start.wrapper->aiChatBloc().state().sessions.isEmpty());
        _appwrite.server().route("POST", path).status(404);
    }

    // Bad settings are refused with a message that names them.
    void unusableSettingsAreNamed_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("fileAsDataDir");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown platform") << QStringLiteral("amiga") << false << QStringLiteral("amiga");
        QTest::newRow("data folder is a file") << QStringLiteral("linux") << true << QStringLiteral("plain-file");
    }
    void unusableSettingsAreNamed() {
        QFETCH(QString, platform);
        QFETCH(bool, fileAsDataDir);
        QFETCH(QString, named);
        QString data = freshFolder();
        if (fileAsDataDir) {
            data = _tmp.filePath(QStringLiteral("plain-file"));
            QFile f(data);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        resetTestProcess();
        try {
            BlocWrapper wrapper(WiringOptions{data, _deployment, platform}, std::make_shared<RecordingToastSink>(),
                                nullptr);
            QFAIL("accepted");
        } catch (const WiringError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(named), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestAppRelations)
#include "tst_app_relations.moc"
