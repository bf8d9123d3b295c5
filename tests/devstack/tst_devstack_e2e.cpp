// The real xingyu-devstack process driven by the product's own clients and controllers: accounts,
// coins and the daily refill, keys, streamed answers (GPT-4 charged with its multiple), web search,
// page upload and share links, the gallery with pinning, redeem codes, invitations, injected
// failures, a restart that keeps everything, loopback-only binding and a clean stop on SIGTERM.
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <variant>

#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/repository/auto_code/auto_code_steps.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app/config/remote_config_decoder.h"
#include "app/config/request_change.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/toast_sink.h"
#include "authentication/repository/app_writer_repository.h"
#include "app_session.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/user/user_bloc.h"
#include "stack_process.h"
#include "support/coro_test.h"

namespace {

const QString kPassword = AppSession::kPassword;

QByteArray httpGet(const QString &url, int *status = nullptr) {
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000)) reply->abort();
    if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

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

OssCredentials ossCredentials(const AliyunOSSModel &m) {
    return {m.accessKeyId, m.accessKeySecret, m.securityToken, m.expiration, m.ossEndpoint, m.bucketName};
}

}  // namespace

class TstDevstackE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void printsItsDeployment();
    void wholeJourneySurvivesRestart();
    void injectedFailures_data();
    void injectedFailures();
    void foreignKeysAreRefused();
    void dailyRefillFollowsTheStackClock();
    void gpt4AnswerThroughTheChatChargedWithTheMultiple();

private:
    bool startStack(StackProcess &stack);
    void useStack();
    QString registerAccount(AppWriterRepository &repo, const QString &phone, const QString &inviteCode = {},
                            AuthResult *result = nullptr);
    OpenAiAnswer ask(const QString &question, const QString &key, bool useNet = false, bool useGPT4 = false,
                     ChatContext messages = {});

    QTemporaryDir _data;
    int _portBase = -1;
    std::shared_ptr<ToastRecorder> _toasts;
};

void TstDevstackE2e::initTestCase() {
    QVERIFY(_data.isValid());
    _portBase = StackProcess::freePortBase();
    QVERIFY(_portBase > 0);
}

void TstDevstackE2e::init() {
    resetGlobals();
    DeploymentSettings::install(StackProcess::deployment(_portBase));
    setAppClock(std::make_shared<SystemClock>());
    setAppPreferences(std::make_shared<MemoryPreferences>());
    setAppPlatform(std::make_shared<FixedPlatformInfo>(QStringLiteral("linux")));
    _toasts = std::make_shared<ToastRecorder>();
    setAppToastSink(_toasts);
}

bool TstDevstackE2e::startStack(StackProcess &stack) {
    return stack.start(_data.path(), _portBase);
}

// The app's start: the configuration document from the fallback store, decoded by the product.
void TstDevstackE2e::useStack() {
    const QString document = waitForRethrow(
        RequestChange::initRequest(&appPreferences(), &DeploymentSettings::current()), std::chrono::seconds(10));
    const std::optional<GlobalRemoteConfig> config =
        RemoteConfigDecoder(DeploymentSettings::current(), appPlatform().isIOS(), appRandom())
            .tryApply(remoteConfig(), document);
    QVERIFY2(config.has_value(), qPrintable(document));
    QCOMPARE(config->proxyUrlList, QStringList{DeploymentSettings::current().proxyUrl});
    QCOMPARE(config->projectServer, DeploymentSettings::current().backendEndpoint);
    QCOMPARE(config->autoCodeParam.shareBaseUrl, DeploymentSettings::current().shareBaseUrl);
    NetworkParam network = config->networkParam;
    network.streamRequestTimeOutMil = 3000;
    network.streamReceiveTimeOutMil = 800;
    setRemoteConfig(config->copyWith({.networkParam = network}));
}

QString TstDevstackE2e::registerAccount(AppWriterRepository &repo, const QString &phone, const QString &inviteCode,
                                        AuthResult *result) {
    const Result<QString> sms = waitForRethrow(repo.sendSmsCode(phone), std::chrono::seconds(10));
    if (!sms.status || !QRegularExpression(QStringLiteral("^\\d{6}$")).match(sms.data.value_or(QString())).hasMatch())
        return {};
    const AuthState state =
        waitForRethrow(repo.registerByPhone(inviteCode, phone, kPassword), std::chrono::seconds(20));
    const auto *ok = std::get_if<AuthSuccess>(&state);
    if (!ok) return {};
    if (result) *result = ok->result;
    setCurrentUserId(ok->result.userId);
    return ok->result.userId;
}

OpenAiAnswer TstDevstackE2e::ask(const QString &question, const QString &key, bool useNet, bool useGPT4,
                                 ChatContext messages) {
    OpenAiRepository repo;
    if (messages.isEmpty()) messages = {ChatEntry::user(question)};
    return waitForRethrow(
        repo.chatStream(
            OpenAiConfig{}, [](int, bool) -> std::optional<bool> { return true; }, [](const ChatProgress &) {},
            messages, remoteConfig().proxyUrlList.first(), key, false, useGPT4, useNet),
        std::chrono::seconds(30));
}

void TstDevstackE2e::refusesBadOptions_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("message");
    const QByteArray loopbackOnly = "127.0.0.1 only";
    QTest::newRow("any address") << QStringList{"--bind", "0.0.0.0"} << loopbackOnly;
    QTest::newRow("private address") << QStringList{"--bind", "192.168.1.10"} << loopbackOnly;
    QTest::newRow("ipv6 any") << QStringList{"--bind", "::"} << loopbackOnly;
    const QByteArray withinAYear = "within one year";
    QTest::newRow("clock offset not a number") << QStringList{"--clock-offset-hours", "soon"} << withinAYear;
    QTest::newRow("clock offset too far") << QStringList{"--clock-offset-hours", "9000"} << withinAYear;
    QTest::newRow("clock offset not finite") << QStringList{"--clock-offset-hours", "nan"} << withinAYear;
}

void TstDevstackE2e::refusesBadOptions() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral(XINGYU_DEVSTACK_BIN), StackProcess::baseArguments(dir.path(), _portBase) + options);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains(message));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, quint16(_portBase + 1)));  // nothing was left listening
}

void TstDevstackE2e::printsItsDeployment() {
    QProcess p;
    p.start(QStringLiteral(XINGYU_DEVSTACK_BIN),
            {QStringLiteral("--print-deployment"), QStringLiteral("--port-base"), QStringLiteral("41000")});
    QVERIFY(p.waitForFinished(10000));
    const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QCOMPARE(json.value("proxyUrl").toString(), QStringLiteral("http://127.0.0.1:41001"));
    QCOMPARE(json.value("backendEndpoint").toString(), QStringLiteral("http://127.0.0.1:41004/v1"));
    QCOMPARE(json.value("objectStorageEndpoint").toString(), QStringLiteral("http://127.0.0.1:41006"));
    for (const QString &field : DeploymentSettings::fieldNames())
        if (DeploymentSettings::isSecretField(field)) QVERIFY2(!json.contains(field), qPrintable(field));
    // Without a base the defaults of the app are printed: the app runs against the stack as it is.
    p.start(QStringLiteral(XINGYU_DEVSTACK_BIN), {QStringLiteral("--print-deployment")});
    QVERIFY(p.waitForFinished(10000));
    const DeploymentSettings printed = DeploymentSettings::fromJson(
        QJsonDocument::fromJson(p.readAllStandardOutput()).object(), QStringLiteral("stdout"));
    QCOMPARE(printed.toJson(), DeploymentSettings().toJson());
}

void TstDevstackE2e::wholeJourneySurvivesRestart() {
    StackProcess stack;
    QVERIFY(startStack(stack));
    useStack();
    AppWriterRepository repo;
    repo.setDelays({std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
    repo.initAppWriter();

    // Registration with the SMS code and the first refill of the free balance.
    const QString inviter = registerAccount(repo, QStringLiteral("13800000001"));
    QVERIFY(!inviter.isEmpty());
    Coin coin = waitForRethrow(repo.getCoinOrFull(inviter));
    QCOMPARE(coin, (Coin{20000, 0}));

    // A streamed answer in Chinese Markdown, charged to the account and logged.
    const Result<QString> key = waitForRethrow(repo.requestKey(false));
    QVERIFY(key.status && !key.data->isEmpty());
    const OpenAiAnswer answer = ask(QStringLiteral("怎么用 rust 读取文件？"), *key.data);
    QVERIFY2(answer.showResult.contains(QStringLiteral("```rust")), qPrintable(answer.showResult));
    QVERIFY(answer.showResult.contains(QStringLiteral("| 方法 |")));
    QVERIFY(answer.costTokens > 0);
    QVERIFY(waitForRethrow(repo.cutDownCoin(inviter, answer.costTokens)).has_value());
    QVERIFY(waitForRethrow(
                repo.requestLog(answer.costTokens, 1.0, false, inviter, QStringLiteral("问题"), answer.showResult))
                .status);

    // GPT-4 through the routing record: charged with the price factor of the configuration.
    const Result<GPT4DataModel> gpt4 = waitForRethrow(repo.newGPT4ApiKeyRequest());
    QVERIFY(gpt4.status);
    QCOMPARE(gpt4.data->url, DeploymentSettings::current().proxyUrl);
    const OpenAiAnswer gpt4Answer = ask(QStringLiteral("你好"), gpt4.data->key, false, true);
    QVERIFY(!OpenAiMarkers::isMarker(gpt4Answer.showResult));
    const qint64 gpt4Cost = qint64(gpt4Answer.costTokens) * remoteConfig().gpt4Fee;
    QVERIFY(waitForRethrow(repo.cutDownCoin(inviter, gpt4Cost)).has_value());
    coin = waitForRethrow(repo.getCoinOrFull(inviter));
    QCOMPARE(coin.coin, 20000 - answer.costTokens - gpt4Cost);

    // Web search enrichment mentions the query.
    OpenAiRepository openAi;
    const QString net = waitForRethrow(openAi.getNetContent(QStringLiteral("星屿天气"), 3));
    QVERIFY2(net.contains(QStringLiteral("星屿天气")), qPrintable(net));
    QVERIFY(ask(QStringLiteral("今天天气"), *key.data, true).showResult.contains(QStringLiteral("网络搜索")));

    // A page generated, uploaded with the issued credentials and opened through its share link.
    const ChatContext generation{ChatEntry::system(AutoCodeContext::defaultGeneratePrompt()),
                                 ChatEntry::user(AutoCodeContext::requirementPrompt(QStringLiteral("做一个计算器")))};
    const OpenAiAnswer page = ask({}, *key.data, false, false, generation);
    QTemporaryDir support;
    AutoCodeSteps::setSupportDir(support.path());
    const Tuple2 files = waitForRethrow(AutoCodeSteps::chatToFiles(page.showResult));
    QVERIFY2(!files.item1.isEmpty(), qPrintable(page.showResult));
    const Result<AliyunOSSModel> oss = waitForRethrow(repo.fetchAliOSSDataReal(inviter));
    QVERIFY(oss.status);
    const Tuple2 uploaded = waitForRethrow(AutoCodeSteps::uploadDir(files.item1, ossCredentials(*oss.data)));
    QVERIFY2(uploaded.item2.isEmpty(), qPrintable(uploaded.item2));
    const QString folder = QFileInfo(files.item1).fileName();
    const QString shareUrl = remoteConfig().autoCodeParam.shareBaseUrl + folder + QStringLiteral("/index.html");
    int status = 0;
    QVERIFY(httpGet(shareUrl, &status).contains("<title>计算器</title>"));
    QCOMPARE(status, 200);
    QVERIFY(httpGet(uploaded.item1, &status).size() > 0);
    QCOMPARE(status, 200);

    // The spell shared and listed by the gallery.
    QVERIFY(waitForRethrow(repo.autoCodeShare(inviter, QStringLiteral("我的计算器"), shareUrl,
                                              QStringLiteral("做一个计算器"), QStringLiteral("gpt-3.5-turbo"),
                                              QStringLiteral("0123456789abcdef0123456789abcdef")))
                .status);
    Result<AutoCodeExampleModel> gallery = waitForRethrow(repo.queryAutoCodeExample(inviter, false));
    QVERIFY(gallery.status);
    QCOMPARE(gallery.data->autoCodeExampleList.size(), 1);
    QCOMPARE(gallery.data->autoCodeExampleList.first().title, QStringLiteral("我的计算器"));
    QCOMPARE(gallery.data->autoCodeExampleList.first().contentUrl, shareUrl);

    // Pinning registers a spell again: it then leads the own and the recommended list.
    const auto titles = [&repo, &inviter](bool recommended) {
        const Result<AutoCodeExampleModel> page = waitForRethrow(repo.queryAutoCodeExample(inviter, recommended));
        QStringList out;
        for (const AutoCodeExample &e : page.data.value_or(AutoCodeExampleModel{}).autoCodeExampleList) out << e.title;
        return out;
    };
    const auto share = [&](const QString &title, const QString &md5, bool deleted = false) {
        return waitForRethrow(repo.autoCodeShare(inviter, title, shareUrl, QStringLiteral("做一个计算器"),
                                                 QStringLiteral("gpt-3.5-turbo"), md5, deleted))
            .status;
    };
    const QString otherMd5 = QStringLiteral("fedcba9876543210fedcba9876543210");
    QVERIFY(share(QStringLiteral("另一个"), otherMd5));
    QCOMPARE(titles(false), (QStringList{QStringLiteral("另一个"), QStringLiteral("我的计算器")}));
    QVERIFY(share(QStringLiteral("我的计算器"), QStringLiteral("0123456789abcdef0123456789abcdef")));
    QCOMPARE(titles(false), (QStringList{QStringLiteral("我的计算器"), QStringLiteral("另一个")}));
    const QStringList recommended = titles(true);
    QVERIFY2(recommended.size() > 2 && recommended.mid(0, 2) == titles(false), qPrintable(recommended.join(u',')));
    QVERIFY(share(QStringLiteral("另一个"), otherMd5, true));
    QCOMPARE(titles(false), QStringList{QStringLiteral("我的计算器")});

    // A redeem code adds permanent coins once.
    QVERIFY(waitForRethrow(repo.addVipCoin(inviter, QStringLiteral("XINGYU-DEMO-1000"))).status);
    QVERIFY(!waitForRethrow(repo.addVipCoin(inviter, QStringLiteral("XINGYU-DEMO-1000"))).status);
    QCOMPARE(waitForRethrow(repo.getCoinOrFull(inviter)).coinVip, 1000);

    // An invitation rewards both sides.
    const Result<InviteModel> invite = waitForRethrow(repo.queryInviteModel(inviter));
    QVERIFY(invite.status && !invite.data->myInviteCode.isEmpty());
    QVERIFY(waitForRethrow(repo.existUserCode(invite.data->myInviteCode)).status);
    const QString invitee = registerAccount(repo, QStringLiteral("13800000002"), invite.data->myInviteCode);
    QVERIFY(!invitee.isEmpty());
    QCOMPARE(waitForRethrow(repo.getCoinOrFull(invitee)).coinVip, 2000);
    // Another account's own gallery list holds none of the inviter's spells.
    const Result<AutoCodeExampleModel> inviteeGallery = waitForRethrow(repo.queryAutoCodeExample(invitee, false));
    QVERIFY(inviteeGallery.status && inviteeGallery.data->autoCodeExampleList.isEmpty());
    QCOMPARE(stack.stop(), 0);  // SIGTERM stops it cleanly

    // After a restart: the old password logs in, balances, the share and the object are still there.
    StackProcess again;
    QVERIFY(startStack(again));
    AuthBloc auth(&repo);
    auth.add(
        AuthByUsername{QStringLiteral("13800000001") + DeploymentSettings::current().mailSuffix, kPassword, {}, {}});
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthSuccess>(auth.state()), 20000);
    setCurrentUserId(inviter);
    coin = waitForRethrow(repo.getCoinOrFull(inviter));
    QCOMPARE(coin.coinVip, 1000 + 2000);
    QCOMPARE(coin.coin, 20000 - answer.costTokens - gpt4Cost);
    gallery = waitForRethrow(repo.queryAutoCodeExample(inviter, false));
    QCOMPARE(gallery.data->autoCodeExampleList.size(), 1);
    QVERIFY(httpGet(shareUrl, &status).contains("<title>计算器</title>"));
    const Result<InviteModel> inviteAfter = waitForRethrow(repo.queryInviteModel(inviter));
    QCOMPARE(inviteAfter.data->inviteUserList.size(), 1);
    QCOMPARE(again.stop(), 0);

    // The request log is kept, and no password is stored in the clear.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(_data.filePath(QStringLiteral("devstack.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM records WHERE kind = 'requestLogs'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM records WHERE json LIKE '%") + kPassword + u'\'') &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.exec(QStringLiteral("SELECT json FROM records WHERE kind = 'accounts' LIMIT 1")) && q.next());
        QVERIFY(q.value(0).toString().contains(QStringLiteral("$argon2id$")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void TstDevstackE2e::injectedFailures_data() {
    QTest::addColumn<QJsonObject>("failure");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("toast");
    // Error bodies of the model service name the error; a gateway's HTML page holds no text.
    QTest::newRow("401") << QJsonObject{{"status", 401}} << OpenAiMarkers::invalidApiKey << QString();
    QTest::newRow("429") << QJsonObject{{"status", 429}} << OpenAiMarkers::invalidApiKey << QString();
    QTest::newRow("500") << QJsonObject{{"status", 500}} << OpenAiMarkers::invalidApiKey << QString();
    QTest::newRow("504") << QJsonObject{{"status", 504}} << OpenAiMarkers::contentEmpty << QString();
    QTest::newRow("silence before text") << QJsonObject{{"silenceMs", 3000}} << OpenAiMarkers::connectTimeout
                                         << QString();
    QTest::newRow("silence after text") << QJsonObject{{"silenceMs", 3000}, {"afterText", "部分"}}
                                        << OpenAiMarkers::cancel << QStringLiteral("网络不稳定，连接中断！");
    QTest::newRow("empty answer") << QJsonObject{{"empty", true}} << OpenAiMarkers::contentEmpty << QString();
}

void TstDevstackE2e::injectedFailures() {
    QFETCH(QJsonObject, failure);
    QFETCH(QString, result);
    QFETCH(QString, toast);
    StackProcess stack;
    QTemporaryDir dir;
    QVERIFY(stack.start(dir.path(), _portBase));
    useStack();
    QCOMPARE(httpPost(stack.url(1, QStringLiteral("/__devstack/next")), QJsonObject{{"failures", QJsonArray{failure}}}),
             200);
    const OpenAiAnswer answer = ask(QStringLiteral("你好"), QStringLiteral("sk-xingyu-demo"));
    QCOMPARE(answer.showResult, result);
    QCOMPARE(_toasts->texts, toast.isEmpty() ? QStringList{} : QStringList{toast});
    // Only the next request fails: the one after it is answered normally.
    QVERIFY(
        ask(QStringLiteral("你好"), QStringLiteral("sk-xingyu-demo")).showResult.contains(QStringLiteral("演示模型")));
    QCOMPARE(stack.stop(), 0);
}

void TstDevstackE2e::foreignKeysAreRefused() {
    StackProcess stack;
    QTemporaryDir dir;
    QVERIFY(stack.start(dir.path(), _portBase));
    useStack();
    QCOMPARE(ask(QStringLiteral("你好"), QStringLiteral("sk-not-issued-here")).showResult,
             OpenAiMarkers::invalidApiKey);
    OpenAiRepository repo;
    QVERIFY(waitForRethrow(repo.setToken(QStringLiteral("sk-xingyu-demo"))));
    QVERIFY(!waitForRethrow(repo.setToken(QStringLiteral("sk-not-issued-here"))));
    QCOMPARE(stack.stop(), 0);
}

// The free balance is refilled once per day of the stack: spending and reading again the same day
// changes nothing, moving the stack's clock past midnight refills it and the backend says so.
void TstDevstackE2e::dailyRefillFollowsTheStackClock() {
    auto clock = std::make_shared<FakeClock>(QDateTime::currentMSecsSinceEpoch());
    setAppClock(clock);
    StackProcess stack;
    QTemporaryDir dir;
    QVERIFY(stack.start(dir.path(), _portBase));
    useStack();
    AppWriterRepository repo;
    repo.setDelays({std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
    repo.initAppWriter();
    AuthResult account;
    const QString userId = registerAccount(repo, QStringLiteral("13800000003"), {}, &account);
    QVERIFY(!userId.isEmpty());
    UserBloc user(&repo);
    waitForRethrow(user.init(UserBloc::loggedInState(account)), std::chrono::seconds(10));
    const auto balance = [&user] { return std::get<UserAuthState>(user.state()).performance.coin; };
    const QString refilled = QStringLiteral("今日的免费屿值已到账！");
    QCOMPARE(_toasts->texts.count(refilled), 1);  // the first fill at registration
    QVERIFY(waitForRethrow(repo.cutDownCoin(userId, 1500)).has_value());

    // Past the app's check window but on the same day of the stack: the backend refills nothing.
    clock->advance(13LL * 3600 * 1000);
    waitForRethrow(user.updateUserVipCoin(userId));
    QCOMPARE(balance(), 20000 - 1500);
    QCOMPARE(_toasts->texts.count(refilled), 1);

    // The next day of the stack: the free balance is full again and reported as refilled.
    QCOMPARE(httpPost(stack.url(1, QStringLiteral("/__devstack/clock")), QJsonObject{{"advanceHours", 9000}}), 400);
    QCOMPARE(httpPost(stack.url(1, QStringLiteral("/__devstack/clock")), QJsonObject{{"advanceHours", 24}}), 200);
    clock->advance(13LL * 3600 * 1000);
    waitForRethrow(user.updateUserVipCoin(userId));
    QCOMPARE(balance(), 20000);
    QCOMPARE(_toasts->texts.count(refilled), 2);
    QCOMPARE(waitForRethrow(repo.getCoinOrFull(userId)).coin, 20000);
    // Once a day only: spent again and asked again the same stack day, nothing more is refilled.
    QVERIFY(waitForRethrow(repo.cutDownCoin(userId, 100)).has_value());
    clock->advance(13LL * 3600 * 1000);
    waitForRethrow(user.updateUserVipCoin(userId));
    QCOMPARE(balance(), 20000 - 100);
    QCOMPARE(_toasts->texts.count(refilled), 2);
    QCOMPARE(stack.stop(), 0);
}

// A GPT-4 answer through the app's controllers: streamed by the stack, stored with the price
// multiple of the stack's configuration and charged that many times its units on the backend.
void TstDevstackE2e::gpt4AnswerThroughTheChatChargedWithTheMultiple() {
    StackProcess stack;
    QTemporaryDir dir;
    QVERIFY(stack.start(dir.path(), _portBase));
    AppSession app;
    QVERIFY(app.start(StackProcess::deployment(_portBase)));
    const QString userId = app.registerAndLogIn(QStringLiteral("13800000004"));
    QVERIFY(!userId.isEmpty());
    QVERIFY(!gpt4ApiKey().isEmpty());  // issued by the stack at login
    app.user->toggleUseGPT4();
    QVERIFY(common(app.user->state()).useGPT4);

    waitForRethrow(sendMessage(app.context(), QStringLiteral("用 python 写一个排序")), std::chrono::seconds(30));
    QCOMPARE(app.last().type, Message::kTypeAnswer);
    QVERIFY2(app.last().content.contains(QStringLiteral("```python")), qPrintable(app.last().content));
    QCOMPARE(remoteConfig().gpt4Fee, 8);
    QCOMPARE(app.last().multiple, 8);
    const qint64 charged = qint64(app.last().cost) * 8;
    QVERIFY(app.last().cost > 0);
    QTRY_COMPARE(app.shownCoins(), 20000 - charged);
    QCOMPARE(waitForRethrow(app.repository->getCoinOrFull(userId)).coin, 20000 - charged);
    const QList<MessagePo> rows = app.storedRows();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last().multiple, 8);
    QCOMPARE(rows.last().cost, app.last().cost);
    QCOMPARE(stack.stop(), 0);
}

QTEST_GUILESS_MAIN(TstDevstackE2e)
#include "tst_devstack_e2e.moc"
