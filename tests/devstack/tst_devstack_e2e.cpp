// The real xingyu-devstack process driven by the product's own clients and controllers: accounts,
// coins and the first refill, keys, streamed answers, GPT-4 through its routing record, web search,
// page upload and share links, the gallery with pinning, redeem codes, invitations, a restart that
// keeps everything, loopback-only binding and a clean stop on SIGTERM.
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "ai_chat/repository/auto_code/auto_code_context.h"
#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app_session.h"
#include "support/process_services.h"
#include "stack_client.h"

namespace {

// The same password as in AppSession, so accounts registered by either route log in alike. The
// inline static is defined earlier in this translation unit and is therefore initialised before
// this copy.
const QString kPassword = AppSession::kPassword;

// What the demo model's fixed answers cost: the compact JSON of the question list plus the answer
// as a JSON string, in characters (fee 1.0). "你好": 32 + 404; "怎么用 rust 读取文件？": 44 + 387.
constexpr int kHelloAnswerCost = 436;
constexpr int kRustAnswerCost = 431;

// The values are passed by position, so their order has to follow the one OssCredentials expects.
OssCredentials ossCredentials(const AliyunOSSModel &m) {
    return {m.accessKeyId, m.accessKeySecret, m.securityToken, m.expiration, m.ossEndpoint, m.bucketName};
}

}  // namespace

class TstDevstackE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { _client.reset(); }
    void refusesBadOptions_data();
    void refusesBadOptions();
    void printsItsDeployment();
    void wholeJourneySurvivesRestart();

private:
    QTemporaryDir _data;
    int _refusedBase = -1;  // free ports for the stacks that are refused before they listen
    StackClient _client;
};

void TstDevstackE2e::initTestCase() {
    QVERIFY(_data.isValid());
    _refusedBase = StackProcess::freePortBase();
    QVERIFY(_refusedBase > 0);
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
    QTest::newRow("fixed clock not a time")
        << QStringList{"--clock-fixed", "noon"} << QByteArray("--clock-fixed must be");
}

void TstDevstackE2e::refusesBadOptions() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral(XINGYU_DEVSTACK_BIN), StackProcess::baseArguments(dir.path(), _refusedBase) + options);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains(message));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, quint16(_refusedBase + 1)));  // nothing was left listening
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
    QVERIFY(_client.startStack(stack, _data.path()));
    _client.useStack();
    AppWriterRepository repo(processServices());
    repo.setDelays({std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
    repo.initAppWriter();

    // Registration with the SMS code and the first refill of the free balance.
    const QString inviter = _client.registerAccount(repo, QStringLiteral("13800000001"));
    QVERIFY(!inviter.isEmpty());
    Coin coin = waitForRethrow(repo.getCoinOrFull(inviter));
    QCOMPARE(coin, (Coin{20000, 0}));

    // A streamed answer in Chinese Markdown, charged to the account and logged.
    const Result<QString> key = waitForRethrow(repo.requestKey(false));
    QVERIFY(key.status && !key.data->isEmpty());
    const OpenAiAnswer answer = _client.ask(QStringLiteral("怎么用 rust 读取文件？"), *key.data);
    QVERIFY2(answer.showResult.contains(QStringLiteral("```rust")), qPrintable(answer.showResult));
    QVERIFY(answer.showResult.contains(QStringLiteral("| 方法 |")));
    QCOMPARE(answer.costTokens, kRustAnswerCost);
    QVERIFY(waitForRethrow(repo.cutDownCoin(inviter, answer.costTokens)).has_value());
    QVERIFY(waitForRethrow(
                repo.requestLog(answer.costTokens, 1.0, false, inviter, QStringLiteral("问题"), answer.showResult))
                .status);

    // GPT-4 through the routing record: charged with the price factor of the configuration.
    const Result<GPT4DataModel> gpt4 = waitForRethrow(repo.newGPT4ApiKeyRequest());
    QVERIFY(gpt4.status);
    QCOMPARE(gpt4.data->url, testDeployment().proxyUrl);
    const OpenAiAnswer gpt4Answer = _client.ask(QStringLiteral("你好"), gpt4.data->key, false, true);
    QVERIFY(!OpenAiMarkers::isMarker(gpt4Answer.showResult));
    QCOMPARE(gpt4Answer.costTokens, kHelloAnswerCost);
    QCOMPARE(remoteConfig().gpt4Fee, 8);
    const qint64 gpt4Cost = kHelloAnswerCost * 8;
    QVERIFY(waitForRethrow(repo.cutDownCoin(inviter, gpt4Cost)).has_value());
    coin = waitForRethrow(repo.getCoinOrFull(inviter));
    QCOMPARE(coin.coin, 20000 - kRustAnswerCost - kHelloAnswerCost * 8);

    // Web search enrichment mentions the query.
    OpenAiRepository openAi(installedServices());
    const QString net = waitForRethrow(openAi.getNetContent(QStringLiteral("星屿天气"), 3));
    QVERIFY2(net.contains(QStringLiteral("星屿天气")), qPrintable(net));
    QVERIFY(_client.ask(QStringLiteral("今天天气"), *key.data, true).showResult.contains(QStringLiteral("网络搜索")));

    // A page generated, uploaded with the issued credentials and opened through its share link.
    const ChatContext generation{ChatEntry::system(AutoCodeContext::defaultGeneratePrompt()),
                                 ChatEntry::user(AutoCodeContext::requirementPrompt(QStringLiteral("做一个计算器")))};
    const OpenAiAnswer page = _client.ask({}, *key.data, false, false, generation);
    QTemporaryDir support;
    AutoCodeShare spells(installedServices(), support.path());
    const Tuple2 files = waitForRethrow(spells.files().chatToFiles(page.showResult));
    QVERIFY2(!files.item1.isEmpty(), qPrintable(page.showResult));
    const Result<AliyunOSSModel> oss = waitForRethrow(repo.fetchAliOSSDataReal(inviter));
    QVERIFY(oss.status);
    const Tuple2 uploaded = waitForRethrow(spells.upload().uploadDir(files.item1, ossCredentials(*oss.data)));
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
    const QString invitee = _client.registerAccount(repo, QStringLiteral("13800000002"), invite.data->myInviteCode);
    QVERIFY(!invitee.isEmpty());
    QCOMPARE(waitForRethrow(repo.getCoinOrFull(invitee)).coinVip, 2000);
    // Another account's own gallery list holds none of the inviter's spells.
    const Result<AutoCodeExampleModel> inviteeGallery = waitForRethrow(repo.queryAutoCodeExample(invitee, false));
    QVERIFY(inviteeGallery.status && inviteeGallery.data->autoCodeExampleList.isEmpty());
    QCOMPARE(stack.stop(), 0);  // SIGTERM stops it cleanly

    // After a restart: the old password logs in, balances, the share and the object are still there.
    StackProcess again;
    QVERIFY(again.startOn(_data.path(), stack.portBase()));
    AuthBloc auth(processServices(), &repo);
    auth.add(AuthByUsername{QStringLiteral("13800000001") + testDeployment().mailSuffix, kPassword, {}, {}});
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthSuccess>(auth.state()), 20000);
    setCurrentUserId(inviter);
    coin = waitForRethrow(repo.getCoinOrFull(inviter));
    QCOMPARE(coin.coinVip, 1000 + 2000);
    QCOMPARE(coin.coin, 20000 - kRustAnswerCost - kHelloAnswerCost * 8);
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

// Runs with a core application and no display, which still provides the event loop that the
// network requests and processes rely on.
QTEST_GUILESS_MAIN(TstDevstackE2e)
#include "tst_devstack_e2e.moc"
