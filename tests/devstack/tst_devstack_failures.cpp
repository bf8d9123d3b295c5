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

#include "app_session.h"
#include "stack_process.h"

namespace {

const QString kResendToast = QStringLiteral("问题有点复杂, 小屿正在努力思考, 再等会儿吧!");
const QString kUnstableToast = QStringLiteral("网络不稳定，连接中断！");
const QString kInvalidKeyNotice = QStringLiteral("服务器请求异常，请联系开发人员。错误: ::::||invalid_api_key::::||");
// The app's built-in error texts, installed at start-up, word the time-out.
const QString kTimeoutNotice = QStringLiteral("请求超时, 请更换网络或者稍后重试。");
// "%host" stands for the proxy's host and port.
const QString kUnreachableNotice =
    QStringLiteral("%host, 无法访问星屿服务器，可以尝试到 <我的页面> 切换到 <安全模式> 或者 <切换网络，重启APP>");
const QString kAnswered = QStringLiteral("answered");  // the demo model's answer took the slot
const QString kPartial = QStringLiteral("部分回答");
const QString kQuestion = QStringLiteral("你好");
constexpr qint64 kDailyCoins = 20000;
// What the demo model's answer to kQuestion costs: the compact JSON of the question list (32
// characters) plus the answer as a JSON string (404); the partial answer: 32 + 6.
constexpr qint64 kAnswerCost = 436;
constexpr qint64 kPartialCost = 38;

int httpSend(const QByteArray &method, const QString &url, const QJsonObject &body = {}) {
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = nam.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000)) reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

QJsonObject status(int code) {
    return QJsonObject{{"status", code}};
}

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
    qint64 stackCoins(const QString &userId);

    QTemporaryDir _stackData;
    StackProcess _stack;
    DeploymentSettings _deployment;
    int _accounts = 0;
    std::unique_ptr<AppSession> _app;  // a fresh app per case
};

void TstDevstackFailures::initTestCase() {
    QVERIFY(_stackData.isValid());
    QVERIFY(_stack.start(_stackData.path()));
    _deployment = _stack.deployment();
}

void TstDevstackFailures::cleanupTestCase() {
    QCOMPARE(_stack.stop(), 0);
}

void TstDevstackFailures::init() {
    QCOMPARE(httpSend("DELETE", _stack.url(1, QStringLiteral("/__devstack/next"))), 200);
    _app = std::make_unique<AppSession>();
    QVERIFY(_app->start(_deployment));
    QCOMPARE(remoteConfig().proxyUrlList, QStringList{_stack.url(1)});  // the stack's configuration
}

void TstDevstackFailures::cleanup() {
    _app.reset();
}

qint64 TstDevstackFailures::stackCoins(const QString &userId) {
    // Read back from the stack's coin document (the refill window is not due again today).
    const Coin coin = waitForRethrow(_app->repository->getCoinOrFull(userId), std::chrono::seconds(10));
    return coin.coin + coin.coinVip;
}

void TstDevstackFailures::failureEndsAsTheSendPipelineSays_data() {
    QTest::addColumn<QJsonArray>("failures");  // the next requests to the model service, in order
    QTest::addColumn<bool>("visitor");         // a visitor with the demo key instead of an account
    QTest::addColumn<QString>("outcome");      // kAnswered, or the text that takes the answer's place
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<qint64>("charge");  // what the account pays for what is shown

    // The service's error bodies name a key/request error: a fresh key from the backend, sent once more.
    QTest::newRow("401: new key, resent")
        << QJsonArray{status(401)} << false << kAnswered << QStringList{} << kAnswerCost;
    QTest::newRow("429: new key, resent")
        << QJsonArray{status(429)} << false << kAnswered << QStringList{} << kAnswerCost;
    QTest::newRow("500: new key, resent")
        << QJsonArray{status(500)} << false << kAnswered << QStringList{} << kAnswerCost;
    QTest::newRow("401 twice: notice") << QJsonArray{status(401), status(401)} << false << kInvalidKeyNotice
                                       << QStringList{} << qint64(0);
    QTest::newRow("401 visitor: notice") << QJsonArray{status(401)} << true << kInvalidKeyNotice << QStringList{}
                                         << qint64(0);
    // A gateway's HTML page holds no text: an empty answer, resent once with the same key.
    QTest::newRow("504: resent") << QJsonArray{status(504)} << false << kAnswered << QStringList{kResendToast}
                                 << kAnswerCost;
    QTest::newRow("504 visitor: resent") << QJsonArray{status(504)} << true << kAnswered << QStringList{kResendToast}
                                         << qint64(0);
    QTest::newRow("504 twice: unreachable notice") << QJsonArray{status(504), status(504)} << false
                                                   << kUnreachableNotice << QStringList{kResendToast} << qint64(0);
    QTest::newRow("empty answer: resent")
        << QJsonArray{QJsonObject{{"empty", true}}} << false << kAnswered << QStringList{kResendToast} << kAnswerCost;
    QTest::newRow("empty answer twice: unreachable notice")
        << QJsonArray{QJsonObject{{"empty", true}}, QJsonObject{{"emptyBody", true}}} << false << kUnreachableNotice
        << QStringList{kResendToast} << qint64(0);
    QTest::newRow("silence before text: time-out notice")
        << QJsonArray{QJsonObject{{"silenceMs", 3000}}} << false << kTimeoutNotice << QStringList{} << qint64(0);
    // The text that arrived stays as the answer and is paid for.
    QTest::newRow("silence after text: partial answer kept")
        << QJsonArray{QJsonObject{{"silenceMs", 3000}, {"afterText", kPartial}}} << false << kPartial
        << QStringList{kUnstableToast} << kPartialCost;
}

void TstDevstackFailures::failureEndsAsTheSendPipelineSays() {
    QFETCH(QJsonArray, failures);
    QFETCH(bool, visitor);
    QFETCH(QString, outcome);
    QFETCH(QStringList, toasts);
    QFETCH(qint64, charge);

    // A new account, registered and logged in with its first refill; a visitor uses the demo key.
    const QString userId = _app->registerAndLogIn(QStringLiteral("139%1").arg(++_accounts, 8, 10, QLatin1Char('0')));
    QVERIFY(!userId.isEmpty());
    QCOMPARE(stackCoins(userId), kDailyCoins);
    if (visitor) {
        _app->startVisitor(QStringLiteral("sk-xingyu-demo"));
    } else {
        QVERIFY(common(_app->user->state()).serverKeyState.usable());  // issued by the stack
    }
    _app->toasts->clear();

    const QJsonObject next{{"failures", failures}};
    QCOMPARE(httpSend("POST", _stack.url(1, QStringLiteral("/__devstack/next")), next), 200);
    waitForRethrow(sendMessage(AppSession::services(), _app->context(), kQuestion), std::chrono::seconds(20));

    // A resend runs on its own after the first try: wait for the slot to settle.
    if (outcome == kAnswered) {
        QTRY_VERIFY_WITH_TIMEOUT(_app->last().type == Message::kTypeAnswer && _app->last().status == MsgStatus::typing,
                                 10000);
        QVERIFY2(_app->last().content.contains(QStringLiteral("演示模型")), qPrintable(_app->last().content));
    } else {
        QString expected = outcome;
        expected.replace(QStringLiteral("%host"), QUrl(_stack.url(1)).authority());
        QTRY_COMPARE_WITH_TIMEOUT(_app->last().content, expected, 10000);
        const bool notice = outcome != kPartial;
        QCOMPARE(_app->last().type, notice ? Message::kTypeSystem : Message::kTypeAnswer);
        QCOMPARE(_app->last().status, notice ? MsgStatus::error : MsgStatus::typing);
    }
    QCOMPARE(_app->toasts->texts(), toasts);

    // One question row, and the slot's final text stored after it.
    const QList<MessagePo> rows = _app->storedRows();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last().content, _app->last().content);
    int questions = 0;
    for (const MessagePo &row : rows) questions += row.content == kQuestion;
    QCOMPARE(questions, 1);

    // Charged on the stack's backend: exactly what the shown answer cost, or nothing.
    if (charge > 0) {
        QCOMPARE(qint64(_app->last().cost) * _app->last().multiple, charge);
        QTRY_COMPARE(_app->shownCoins(), kDailyCoins - charge);
    } else {
        QTest::qWait(200);  // a charge would have been sent by now
    }
    QCOMPARE(stackCoins(userId), kDailyCoins - charge);
}

QTEST_GUILESS_MAIN(TstDevstackFailures)
#include "tst_devstack_failures.moc"
