// Injected model-service failures through the real xingyu-devstack process and the app's four
// controllers (start-up, login, user, chat): each failure ends in the notice, the resend or the
// kept partial answer of the send pipeline, with the rows stored and the coins charged on the
// stack's backend.
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <variant>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/send_message.h"
#include "ai_chat/model/message_po_mapping.h"
#include "app/config/app_bloc.h"
#include "app/config/app_repository_impl.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/toast_sink.h"
#include "app/storage/db/local_db.h"
#include "app/storage/db/message_po.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "stack_process.h"
#include "support/coro_test.h"
#include "utils/salsa20_util.h"

namespace {

class ToastRecorder : public ToastSink {
public:
    void show(ToastKind, const QString &text, double, const QColor &) override { texts.append(text); }
    QStringList texts;
};

const QString kResendToast = QStringLiteral("问题有点复杂, 小屿正在努力思考, 再等会儿吧!");
const QString kUnstableToast = QStringLiteral("网络不稳定，连接中断！");
const QString kInvalidKeyNotice = QStringLiteral("服务器请求异常，请联系开发人员。错误: ::::||invalid_api_key::::||");
// The app's built-in error texts, installed at start-up, word the time-out.
const QString kTimeoutNotice = QStringLiteral("请求超时, 请更换网络或者稍后重试。");
// "%host" stands for the proxy's host and port.
const QString kUnreachableNotice =
    QStringLiteral("%host, 无法访问星屿服务器，可以尝试到 <我的页面> 切换到 <安全模式> 或者 <切换网络，重启APP>");
const QString kAnswered = QStringLiteral("answered");  // the demo model's answer took the slot
const QString kQuestion = QStringLiteral("你好");
constexpr qint64 kDailyCoins = 20000;

int httpPost(const QString &url, const QJsonObject &body) {
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000)) reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

QJsonObject status(int code) { return QJsonObject{{"status", code}}; }

}  // namespace

class TstDevstackFailures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void failureEndsAsTheSendPipelineSays_data();
    void failureEndsAsTheSendPipelineSays();

private:
    qint64 stackCoins();

    QTemporaryDir _stackData;
    StackProcess _stack;
    int _portBase = -1;
    int _accounts = 0;

    // Per case: a fresh app (preferences, database, controllers) and a fresh account.
    std::unique_ptr<QTemporaryDir> _appData;
    std::shared_ptr<ToastRecorder> _toasts;
    AppRepositoryImpl _appRepository;
    std::unique_ptr<AppBloc> _app;
    std::unique_ptr<AppWriterRepository> _repository;
    std::unique_ptr<AuthBloc> _auth;
    std::unique_ptr<AiChatBloc> _chat;
    std::unique_ptr<UserBloc> _user;
    QString _userId;
};

void TstDevstackFailures::initTestCase() {
    QVERIFY(_stackData.isValid());
    _portBase = StackProcess::freePortBase();
    QVERIFY(_portBase > 0);
    QVERIFY(_stack.start(_stackData.path(), _portBase));
}

void TstDevstackFailures::cleanupTestCase() { QCOMPARE(_stack.stop(), 0); }

void TstDevstackFailures::init() {
    resetGlobals();
    DeploymentSettings::install(StackProcess::deployment(_portBase));
    setAppClock(std::make_shared<SystemClock>());
    setAppPreferences(std::make_shared<MemoryPreferences>());
    setAppPlatform(std::make_shared<FixedPlatformInfo>(QStringLiteral("linux")));
    _toasts = std::make_shared<ToastRecorder>();
    setAppToastSink(_toasts);
    QCOMPARE(httpPost(_stack.url(1, QStringLiteral("/__devstack/next")), {}), 200);

    // The app's start: its database, and the configuration document from the stack's fallback store.
    _appData = std::make_unique<QTemporaryDir>();
    _app = std::make_unique<AppBloc>(&_appRepository, _appData->path());
    waitForRethrow(_app->initApp(), std::chrono::seconds(20));
    QCOMPARE(_app->state().initialized, std::optional<bool>(true));
    QCOMPARE(remoteConfig().proxyUrlList, QStringList{_stack.url(1)});
    NetworkParam network = remoteConfig().networkParam;
    network.resendDelay = 0;
    network.streamRequestTimeOutMil = 3000;
    network.streamReceiveTimeOutMil = 800;
    setRemoteConfig(remoteConfig().copyWith({.networkParam = network}));

    _repository = std::make_unique<AppWriterRepository>();
    _repository->setDelays({std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
    _repository->initAppWriter();
    _auth = std::make_unique<AuthBloc>(_repository.get());
}

void TstDevstackFailures::cleanup() {
    _chat.reset();
    _user.reset();
    _auth.reset();
    if (_app) waitForRethrow(LocalDb::instance().closeDb());
    _app.reset();
    _appData.reset();
    _repository.reset();
}

qint64 TstDevstackFailures::stackCoins() {
    // Read back from the stack's coin document (the refill window is not due again today).
    const Coin coin = waitForRethrow(_repository->getCoinOrFull(_userId), std::chrono::seconds(10));
    return coin.coin + coin.coinVip;
}

void TstDevstackFailures::failureEndsAsTheSendPipelineSays_data() {
    QTest::addColumn<QJsonArray>("failures");  // the next requests to the model service, in order
    QTest::addColumn<bool>("visitor");         // a visitor with the demo key instead of an account
    QTest::addColumn<QString>("outcome");      // kAnswered, or the text that takes the answer's place
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<bool>("charged");         // the account pays for what is shown

    // The service's error bodies name a key/request error: a fresh key from the backend, sent once more.
    QTest::newRow("401: new key, resent") << QJsonArray{status(401)} << false << kAnswered << QStringList{} << true;
    QTest::newRow("429: new key, resent") << QJsonArray{status(429)} << false << kAnswered << QStringList{} << true;
    QTest::newRow("500: new key, resent") << QJsonArray{status(500)} << false << kAnswered << QStringList{} << true;
    QTest::newRow("401 twice: notice") << QJsonArray{status(401), status(401)} << false << kInvalidKeyNotice
                                       << QStringList{} << false;
    QTest::newRow("401 visitor: notice") << QJsonArray{status(401)} << true << kInvalidKeyNotice << QStringList{}
                                         << false;
    // A gateway's HTML page holds no text: an empty answer, resent once with the same key.
    QTest::newRow("504: resent") << QJsonArray{status(504)} << false << kAnswered << QStringList{kResendToast} << true;
    QTest::newRow("504 visitor: resent") << QJsonArray{status(504)} << true << kAnswered << QStringList{kResendToast}
                                         << false;
    QTest::newRow("504 twice: unreachable notice") << QJsonArray{status(504), status(504)} << false
                                                   << kUnreachableNotice << QStringList{kResendToast} << false;
    QTest::newRow("empty answer: resent") << QJsonArray{QJsonObject{{"empty", true}}} << false << kAnswered
                                          << QStringList{kResendToast} << true;
    QTest::newRow("empty answer twice: unreachable notice")
        << QJsonArray{QJsonObject{{"empty", true}}, QJsonObject{{"emptyBody", true}}} << false << kUnreachableNotice
        << QStringList{kResendToast} << false;
    QTest::newRow("silence before text: time-out notice") << QJsonArray{QJsonObject{{"silenceMs", 3000}}} << false
                                                          << kTimeoutNotice << QStringList{} << false;
    // The text that arrived stays as the answer and is paid for.
    QTest::newRow("silence after text: partial answer kept")
        << QJsonArray{QJsonObject{{"silenceMs", 3000}, {"afterText", QStringLiteral("部分回答")}}} << false
        << QStringLiteral("部分回答") << QStringList{kUnstableToast} << true;
}

void TstDevstackFailures::failureEndsAsTheSendPipelineSays() {
    QFETCH(QJsonArray, failures);
    QFETCH(bool, visitor);
    QFETCH(QString, outcome);
    QFETCH(QStringList, toasts);
    QFETCH(bool, charged);

    // A new account registered with its SMS code on the stack, logged in, with its first refill.
    const QString phone = QStringLiteral("139%1").arg(++_accounts, 8, 10, QLatin1Char('0'));
    const Result<QString> sms = waitForRethrow(_repository->sendSmsCode(phone), std::chrono::seconds(10));
    QVERIFY(sms.status && sms.data);
    _auth->add(AuthRegisterByPhone{phone, QStringLiteral("demo-pass-123"), *sms.data, {}});
    QTRY_VERIFY_WITH_TIMEOUT(!std::holds_alternative<AuthLoading>(_auth->state()) &&
                                 !std::holds_alternative<AuthInitial>(_auth->state()),
                             20000);
    const auto *success = std::get_if<AuthSuccess>(&_auth->state());
    QVERIFY(success);
    const AuthResult account = success->result;
    _userId = account.userId;
    QCOMPARE(stackCoins(), kDailyCoins);

    _chat = std::make_unique<AiChatBloc>(_repository.get());
    waitForRethrow(_chat->init());
    _user = std::make_unique<UserBloc>(_repository.get());
    if (visitor) {
        setCurrentUserId({});
        appPreferences().setString(UserBloc::kPrivateKeyKey, Salsa20Util::encrypt(QStringLiteral("sk-xingyu-demo")));
        waitForRethrow(_user->init(VisitorState{}), std::chrono::seconds(10));
    } else {
        setCurrentUserId(_userId);
        waitForRethrow(_user->init(UserBloc::loggedInState(account)), std::chrono::seconds(10));
        QVERIFY(common(_user->state()).serverKeyState.usable());  // issued by the stack
    }
    _toasts->texts.clear();

    QCOMPARE(httpPost(_stack.url(1, QStringLiteral("/__devstack/next")), QJsonObject{{"failures", failures}}), 200);
    const ChatLogicContext context{.userBloc = _user.get(), .aiChatBloc = _chat.get(),
                                   .appWriterRepository = _repository.get()};
    waitForRethrow(sendMessage(context, kQuestion), std::chrono::seconds(20));

    // A resend runs on its own after the first try: wait for the slot to settle.
    const auto last = [this] {
        const QList<Message> &live = _chat->state().session.messages;
        return live.isEmpty() ? Message{} : live.last();
    };
    if (outcome == kAnswered) {
        QTRY_VERIFY_WITH_TIMEOUT(last().type == Message::kTypeAnswer && last().status == MsgStatus::typing, 10000);
        QVERIFY2(last().content.contains(QStringLiteral("演示模型")), qPrintable(last().content));
    } else {
        QString expected = outcome;
        expected.replace(QStringLiteral("%host"), QUrl(_stack.url(1)).authority());
        QTRY_COMPARE_WITH_TIMEOUT(last().content, expected, 10000);
        const bool notice = outcome != QStringLiteral("部分回答");
        QCOMPARE(last().type, notice ? Message::kTypeSystem : Message::kTypeAnswer);
        QCOMPARE(last().status, notice ? MsgStatus::error : MsgStatus::typing);
    }
    QCOMPARE(_toasts->texts, toasts);

    // One question row, and the slot's final text stored after it.
    const QList<MessagePo> rows = waitForRethrow(LocalDb::instance().messageDao().search(_chat->sessionId));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last().content, last().content);
    int questions = 0;
    for (const MessagePo &row : rows) questions += row.content == kQuestion;
    QCOMPARE(questions, 1);

    // Charged on the stack's backend: exactly what the shown answer cost, or nothing.
    const qint64 cost = charged ? qint64(last().cost) * last().multiple : 0;
    QVERIFY(!charged || cost > 0);
    if (charged) {
        QTRY_COMPARE(std::get<UserAuthState>(_user->state()).performance.coin, kDailyCoins - cost);
    } else {
        QTest::qWait(200);  // a charge would have been sent by now
    }
    QCOMPARE(stackCoins(), kDailyCoins - cost);
}

QTEST_GUILESS_MAIN(TstDevstackFailures)
#include "tst_devstack_failures.moc"
