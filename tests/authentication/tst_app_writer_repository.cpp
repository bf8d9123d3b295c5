/*
 * Runs AppWriterRepository against a fake backend and checks both ends of each exchange: the
 * result the caller gets, and what was sent to functions, changed in documents or kept in
 * preferences. A test that needs the backend calls fresh() first, then registers function
 * handlers, documents or faults, and waits for the repository's call to finish. Toasts, window
 * closes and analytics errors go to recorders, and a fake clock moves only when a test advances
 * it. Log lines and uploaded errors pile up over the whole run and are searched for the test
 * secrets at the end.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "app/globals.h"
#include "app/platform/window_manager.h"
#include "app/system_message/system_message.h"
#include "authentication/repository/app_writer_repository.h"
#include "auth_test_env.h"
#include "support/coro_test.h"
#include "support/process_services.h"

using namespace std::chrono_literals;

// Qt Test runs the private slots in the order they are declared; a slot ending in _data supplies
// the rows for the slot of the same name. The environment is shared between tests, so state
// carries over until the next fresh().
class TestAppWriterRepository : public QObject {
    Q_OBJECT
    AuthTestEnv env;
    std::shared_ptr<RecordingWindowManager> window;
    // Declared after env, so it is destroyed before the services it was built from.
    std::unique_ptr<AppWriterRepository> repo;
    QStringList uploaded;

    // The order matters: the old repository must go before env.reset() replaces its services, and
    // the user id is set last because the reset also renews the globals. Handlers, documents,
    // preferences and remote config set before this call are lost, so tests make their changes
    // after it.
    void fresh(const QList<NewFunction> &switches = {}) {
        repo.reset();
        env.reset(switches);
        window = std::make_shared<RecordingWindowManager>();
        repo = std::make_unique<AppWriterRepository>(env.services(), window);
        // Short delays keep the run quick. expiredLogin depends on the 300 ms: it expects no close
        // right after the call and waits 600 ms to show that none comes.
        repo->setDelays({.autoLogoutClose = 300ms, .firstLoginHint = 10ms});
        repo->initAppWriter();
        setCurrentUserId(QStringLiteral("u1"));
    }
    // Stores a balance for user u1 and returns the document id, which a test needs to read the
    // stored values back after a charge.
    QString coinDoc(qint64 free, qint64 permanent) {
        return env.appwrite->addDocument(AppWriterRepository::kCoinCollection,
                                         {{"userId", "u1"}, {"lumoCoin", free}, {"lumoCoinVip", permanent}});
    }

private slots:
    // Installed before the first test, so log lines from all of them are captured.
    void initTestCase() { qInstallMessageHandler(captureLog); }
    void cleanupTestCase() { AuthTestEnv::verifyNoSecretsLogged(uploaded); }
    // Runs after every test and every data row, and must save the errors before the next fresh()
    // replaces the recorder. The pointer is still null after recordDefaults, which runs first and
    // never calls fresh().
    void cleanup() {
        if (env.analytics) uploaded << env.analytics->errors;
    }

    // Absent members read as the documented defaults; what a record writes it reads back.
    void recordDefaults() {
        QCOMPARE(LumoCoinModel::fromJson({}), (LumoCoinModel{"", 0, 0, false}));
        const GPT4DataModel g = GPT4DataModel::fromJson({{"key", "k"}});
        // With just the key given, the texts read as empty and the four numbers as -1, which keeps
        // "not set" apart from a real 0.
        QCOMPARE(g, (GPT4DataModel{"k", "", "", -1, -1, -1, -1}));
        QCOMPARE(GPT4DataModel::fromJson(g.toJson()), g);
        QCOMPARE(AliyunOSSModel::fromJson({}), AliyunOSSModel{});
        // The invited user has a time but no userId, so defaults must also apply inside nested
        // list entries.
        const InviteModel invite = InviteModel::fromJson(
            {{"myInviteCode", "AB12"}, {"inviteUserList", QJsonArray{QJsonObject{{"inviteTime", "2023-08-10"}}}}});
        QCOMPARE(invite.inviteUserList.size(), 1);
        QCOMPARE(invite.inviteUserList.first().userId, QString());
        QCOMPARE(invite.lumoCoinVipAdd, 0);
        QCOMPARE(InviteModel::fromJson(invite.toJson()), invite);
        QCOMPARE(AutoCodeExampleModel::fromJson({}).autoCodeExampleList.size(), 0);
        QCOMPARE((Coin{3, -4}).toString(), QString("免费屿值: 3, 永久屿值: -4"));
        // Unlike the records above, a login result has a required member: without userId parsing
        // throws instead of falling back to an empty id.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AuthResult::fromJson({{"username", "x"}}));
        const AuthResult r = AuthResult::fromJson({{"userId", "u"}});
        QCOMPARE(r.roleId, 0);
        QCOMPARE(r.enableGPT4, false);
        QCOMPARE(AuthResult::fromJson(r.toJson()), r);
    }

    void wireFormat() {
        fresh();
        // The answer is padded with spaces and a line break on purpose; the caller must get it
        // trimmed.
        env.appwrite->onFunction("Init-Request", [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(1, "ok", "data", "  hello \n");
        });
        const Result<QString> r = waitForRethrow(repo->initRequest());
        QVERIFY(r.status);
        QCOMPARE(*r.data, QStringLiteral("hello"));
        const RecordedRequest req = env.appwrite->server().lastRequest();
        QCOMPARE(req.header("X-Appwrite-Response-Format"), QByteArray("1.4.0"));
        QCOMPARE(req.header("X-Appwrite-Project"), env.appwrite->projectId().toUtf8());
        QVERIFY(req.header("Origin").isEmpty());
        // The fallback is true, so a request that leaves out "async" fails here just like one that
        // sends true.
        QCOMPARE(req.json().value("async").toBool(true), false);
        // An absent member would read as undefined, which differs from an empty string, so this
        // also proves that "body" is sent.
        QCOMPARE(req.json().value("body"), QJsonValue(QString()));  // the function takes no input
    }

    // Free coins are spent first; the stored balances never go below zero.
    void cutDownCoin_data() {
        QTest::addColumn<int>("free");
        QTest::addColumn<int>("permanent");
        QTest::addColumn<int>("cost");
        QTest::addColumn<int>("storedFree");
        QTest::addColumn<int>("storedPermanent");
        // Separate from storedPermanent because the two differ once a charge exceeds both
        // balances.
        QTest::addColumn<int>("returnedPermanent");
        QTest::newRow("within free") << 100 << 50 << 30 << 70 << 50 << 50;
        // 130 takes all 100 free coins and the remaining 30 from the permanent 50, leaving 20.
        QTest::newRow("into permanent") << 100 << 50 << 130 << 0 << 20 << 20;
        // 200 exceeds the total of 150 by 50: both stored balances stop at 0, while the returned
        // permanent balance is -50 and so tells the caller the shortfall.
        QTest::newRow("beyond both") << 100 << 50 << 200 << 0 << 0 << -50;
    }
    void cutDownCoin() {
        QFETCH(int, free);
        QFETCH(int, permanent);
        QFETCH(int, cost);
        QFETCH(int, storedFree);
        QFETCH(int, storedPermanent);
        QFETCH(int, returnedPermanent);
        fresh();
        // Has to follow fresh(), which replaces the preferences this writes to. With the window
        // just started, the charge works on the balance in the document.
        env.refillCheckedNow();
        const QString id = coinDoc(free, permanent);
        const std::optional<Coin> coin = waitForRethrow(repo->cutDownCoin("u1", cost));
        // Checked before the dereferences below, since a charge without a coin document gives an
        // empty optional.
        QVERIFY(coin);
        QCOMPARE(coin->coin, storedFree);
        QCOMPARE(coin->coinVip, returnedPermanent);
        const QJsonObject doc = env.appwrite->document(AppWriterRepository::kCoinCollection, id);
        QCOMPARE(doc.value("lumoCoin").toInt(), storedFree);
        QCOMPARE(doc.value("lumoCoinVip").toInt(), storedPermanent);
    }

    // Two charges started together: the second reads only after the first has written.
    void chargesApplyInOrder() {
        fresh();
        env.refillCheckedNow();
        const QString id = coinDoc(100, 50);
        // Slow document access makes the two charges overlap. If they were not queued, both would
        // read 100 and the later write would wipe out the other, leaving 70 or 60 instead of 30.
        env.appwrite->setDocumentDelayMs(60);
        // Both charges are created before either is waited for; waiting for the first here would
        // put them in order by itself and prove nothing.
        auto first = repo->cutDownCoin("u1", 30);
        auto second = repo->cutDownCoin("u1", 40);
        const std::optional<Coin> a = waitForRethrow(std::move(first));
        const std::optional<Coin> b = waitForRethrow(std::move(second));
        QCOMPARE(a->coin, 70);
        QCOMPARE(b->coin, 30);
        QCOMPARE(env.appwrite->document(AppWriterRepository::kCoinCollection, id).value("lumoCoin").toInt(), 30);
        const QStringList trace = env.appwrite->trace();
        // Two read and write pairs, one after the other. Overlapping charges would show two GETs
        // in a row.
        QCOMPARE(trace.size(), 4);
        QVERIFY(trace[0].startsWith("GET") && trace[1].startsWith("PATCH"));
        QVERIFY(trace[2].startsWith("GET") && trace[3].startsWith("PATCH"));
    }

    // A user without a coin document gets a zero balance and a toast asking for a new login, and a
    // charge then yields no value rather than a negative balance.
    void coinsWithoutDocument() {
        fresh();
        const Coin coin = waitForRethrow(repo->getCoinOrFull("u1"));
        QCOMPARE(coin, Coin{});
        QCOMPARE(env.toasts->texts(), QStringList{"数据初始化失败，请重新登录!"});
        QVERIFY(!waitForRethrow(repo->cutDownCoin("u1", 5)).has_value());
    }

    // The refill runs once per window; its toast shows only when the backend reports a refill.
    void refillWindow() {
        fresh();
        coinDoc(3, 7);
        // The handler reports a refill to 100 but leaves the stored document at 3. That difference
        // lets the checks below tell which source a balance came from.
        env.appwrite->onFunction("Full-Lumo-Coin", [](const FakeAppwrite::Call &call) {
            return FakeAppwrite::envelope(1, "ok", "lumoCoinData",
                                          QJsonObject{{"documentId", call.input.value("lumoCoinDocumentId")},
                                                      {"dayLumoCoin", 100},
                                                      {"vipLumoCoin", 7},
                                                      {"isFull", true}});
        });
        QCOMPARE(waitForRethrow(repo->getCoinOrFull("u1")), (Coin{100, 7}));
        QCOMPARE(env.toasts->texts(), QStringList{"今日的免费屿值已到账！"});
        QCOMPARE(env.appwrite->calls("Full-Lumo-Coin").size(), 1);
        QCOMPARE(env.appwrite->calls("Full-Lumo-Coin").first().input.value("userId").toString(), QString("u1"));
        // Eleven hours later by the fake clock the refill window is still open, so the function is
        // not called a second time.
        env.clock->advance(11 * 3600 * 1000);
        QCOMPARE(waitForRethrow(repo->getCoinOrFull("u1")), (Coin{3, 7}));  // the document itself
        QCOMPARE(env.appwrite->calls("Full-Lumo-Coin").size(), 1);
    }

    void storageCredentials() {
        fresh();
        // Numbers the answers id1, id2, id3, so the key id shows whether a result was cached or
        // newly fetched.
        int served = 0;
        env.appwrite->onFunction("Aliyun-OSS", [&served](const FakeAppwrite::Call &) {
            ++served;
            return FakeAppwrite::envelope(1, "ok", "data",
                                          QJsonObject{{"accessKeyId", QString("id%1").arg(served)},
                                                      {"accessKeySecret", "oss-secret-abc"},
                                                      {"securityToken", "oss-token-xyz"},
                                                      {"expiration", "2023-11-14T23:00:00Z"}});
        });
        // FakeClock starts at 2023-11-14T22:13:20Z.
        QCOMPARE(waitForRethrow(repo->fetchAliOSSData())->accessKeyId, QString("id1"));
        // The credentials are cached in preferences, but the secret must not be readable there.
        QVERIFY(!env.prefs->getString("kAliOSSDataSpKey").contains("oss-secret-abc"));
        QCOMPARE(waitForRethrow(repo->fetchAliOSSData())->accessKeyId, QString("id1"));      // cached
        QCOMPARE(waitForRethrow(repo->fetchAliOSSData(true))->accessKeyId, QString("id2"));  // forced
        // 22:13:20 plus 50 minutes is 23:03:20, just after the 23:00:00 expiration in every
        // answer. The age of the cache alone would still allow it, so the new fetch must come from
        // the expiration check.
        env.clock->advance(50 * 60 * 1000);  // past the expiration, inside the 2-hour window
        QCOMPARE(waitForRethrow(repo->fetchAliOSSData())->accessKeyId, QString("id3"));
        QCOMPARE(served, 3);
    }

    void invitationCode_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // A code is usable while its current count is below the maximum: 2 of 3 passes, 3 of 3
        // does not.
        QTest::newRow("available") << 2 << 3 << true << "邀请码注可用，请尽快注册！";
        QTest::newRow("at maximum") << 3 << 3 << false << "该邀请码注册数量达到上线，请重新获取！";
        // The -1 is a marker for the test body: no document is added, so the lookup finds nothing.
        QTest::newRow("unknown") << -1 << 0 << false << "该邀请码无效，请重新获取！";
    }
    void invitationCode() {
        QFETCH(int, current);
        QFETCH(int, max);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        fresh();
        if (current >= 0)
            env.appwrite->addDocument(
                AppWriterRepository::kInviteCodeCollection,
                {{"inviteCode", "ABC123"}, {"inviteMaxTimes", max}, {"inviteCurrentTimes", current}});
        const Result<bool> r = waitForRethrow(repo->verifyInvitationCode("ABC123"));
        QCOMPARE(r.status, ok);
        QCOMPARE(r.msg, message);
    }

    void invitationCodeBackendError() {
        fresh();
        env.appwrite->fault("GET", "/databases/", 500, "general_unknown", "Server Error");
        const Result<bool> r = waitForRethrow(repo->verifyInvitationCode("ABC123"));
        QCOMPARE(r.msg, QString("连接失败，请检测网络状况，或联系维护人员！错误码: 500,错误信息: Server Error"));
        // A quote cannot reach the query text.
        QVERIFY(!waitForRethrow(repo->verifyInvitationCode("A\"]) OR x")).status);
        // The one request is the GET of the first call; the code containing a quote was refused
        // before anything was sent.
        QCOMPARE(env.appwrite->trace().size(), 1);
    }

    void remoteHelpListNotRequestedAtBuiltInVersion() {
        fresh({AuthTestEnv::on("EnableSystemMessageRequest")});
        env.appwrite->onFunction("System-Message", [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(1, "ok", "messageList", QJsonArray{});
        });
        // 13 is the version of the built-in list, so there is nothing newer to fetch; 14 below is
        // the first value that leads to a request.
        setRemoteConfig(remoteConfig().copyWith({.systemMessageVersion = 13}));
        repo->requestSystemMessageAndFill();
        // The request runs in the background and gives nothing to wait on, so a wrongly started
        // call gets 50 ms to show up before the check.
        QTest::qWait(50);
        QVERIFY(env.appwrite->calls("System-Message").isEmpty());
        setRemoteConfig(remoteConfig().copyWith({.systemMessageVersion = 14}));
        repo->requestSystemMessageAndFill();
        QTRY_COMPARE(env.prefs->getInt("systemMessageVersionKey"), 14);
        QCOMPARE(env.appwrite->calls("System-Message").size(), 1);
        repo->requestSystemMessageAndFill();  // applied: not asked again
        QTest::qWait(50);
        QCOMPARE(env.appwrite->calls("System-Message").size(), 1);
    }

    // A refused call leaves the version unapplied (the cached list stands in meanwhile), so the
    // next pass asks again; only a list that came and was stored records it.
    void remoteHelpVersionRecordedOnlyOnceFetched() {
        fresh({AuthTestEnv::on("EnableSystemMessageRequest")});
        const QList<SystemMessage> cached = {SystemMessage{"q", "缓存", "0", "0", "hint", "all"}};
        env.prefs->setString("systemMessageKey", QJsonDocument(SystemMessage::listToJson(cached)).toJson());
        // Captured by reference, so changing it later switches the handler's answer without
        // registering it again.
        bool refuse = true;
        env.appwrite->onFunction("System-Message", [&refuse](const FakeAppwrite::Call &) {
            return refuse ? FakeAppwrite::envelope(0, "busy")
                          : FakeAppwrite::envelope(
                                1, "ok", "messageList",
                                QJsonArray{SystemMessage{"q", "远程", "0", "0", "hint", "all"}.toJson()});
        });
        setRemoteConfig(remoteConfig().copyWith({.systemMessageVersion = 14}));
        repo->requestSystemMessageAndFill();
        QTRY_COMPARE(systemMessageList(), cached);  // the call is over
        // Tests for presence, since a version that was never stored and one stored as a default
        // number could look alike through getInt.
        QVERIFY(!env.prefs->contains("systemMessageVersionKey"));

        refuse = false;
        repo->requestSystemMessageAndFill();
        QTRY_COMPARE(env.prefs->getInt("systemMessageVersionKey"), 14);
        // One refused call and one accepted call: the refusal did not count as having applied
        // version 14.
        QCOMPARE(env.appwrite->calls("System-Message").size(), 2);
        QCOMPARE(systemMessageList().first().answer, QStringLiteral("远程"));
        QVERIFY(env.prefs->getString("systemMessageKey").contains(QStringLiteral("远程")));
    }

    void expiredLogin_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<bool>("autoLogout");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("closes");
        // The toast speaks of 3 seconds whatever the configured delay; here the close follows
        // after the 300 ms set in fresh().
        QTest::newRow("desktop") << "linux" << true << "登录已过期，3秒后APP将退出，请重新登录!" << 1;
        QTest::newRow("mobile") << "android" << true << "登录已过期, 请重新登录!" << 0;
        QTest::newRow("switch off") << "linux" << false << "" << 0;
    }
    void expiredLogin() {
        QFETCH(QString, os);
        QFETCH(bool, autoLogout);
        QFETCH(QString, toast);
        QFETCH(int, closes);
        fresh({autoLogout ? AuthTestEnv::on("EnableAuthAutoLogout") : AuthTestEnv::off("EnableAuthAutoLogout")});
        env.platform->setOs(os);
        // The desktop flag is a global kept apart from the platform service, so it has to be
        // brought in line after each change of system, and after fresh(), which renews it.
        setIsDesk(env.platform->isDesk());
        env.appwrite->onFunction("Api-Key-Request", [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(1, "ok", "apiKeys", QJsonArray{"sk-server-35-key"});
        });
        // The fault takes precedence over the handler above, which would have delivered a key; the
        // failure therefore comes from the 401 alone.
        env.appwrite->fault("POST", "/functions/", 401, "user_unauthorized", "The current user is not authorized");
        const Result<QString> r = waitForRethrow(repo->requestKey());
        QVERIFY(!r.status);
        if (autoLogout) {
            // With automatic logout the toast tells the user, and the result carries no text that
            // a caller could show a second time.
            QCOMPARE(r.msg, QString());
            QCOMPARE(env.toasts->texts(), QStringList{toast});
        } else {
            QCOMPARE(r.msg, QString("AppwriteException: user_unauthorized, The current user is not authorized (401)"));
            QVERIFY(env.toasts->shown.isEmpty());
        }
        QCOMPARE(window->closeCount(), 0);  // not at once
        if (closes > 0) {
            // Returns as soon as the close is recorded; the 10 seconds are just an upper limit for
            // a slow machine.
            QTRY_COMPARE_WITH_TIMEOUT(window->closeCount(), closes, 10000);
        } else {
            // Nothing closes: by then the 300 ms close would have come, however late.
            QTest::qWait(600);
            QCOMPARE(window->closeCount(), 0);
        }
    }

    void commonErrorText() {
        fresh();
        env.appwrite->onFunction("Reward-Lumo-Coin-Page",
                                 [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(0, "活动已结束"); });
        // A fault answers a single request. The first query gets the 429, and the second reaches
        // the handler, whose own message for status 0 is passed through unchanged.
        env.appwrite->fault("POST", "/functions/", 429, "general_rate_limit_exceeded", "Rate limit");
        QCOMPARE(waitForRethrow(repo->queryInviteModel("u1")).msg, QString("操作太频繁，请稍后再试!"));
        QCOMPARE(waitForRethrow(repo->queryInviteModel("u1")).msg, QString("活动已结束"));
        // With neither type nor message in the error body, the text falls back on the HTTP reason
        // phrase for 502.
        env.appwrite->fault("POST", "/functions/", 502, "", "");
        QVERIFY(waitForRethrow(repo->queryInviteModel("u1")).msg.contains("Bad Gateway"));
    }

    void keys() {
        fresh({AuthTestEnv::on("EnableNewGPT4ApiKeyRequest")});
        env.appwrite->onFunction("Api-Key-Request", [](const FakeAppwrite::Call &call) {
            // Keys are handed out only when checkHost is true, so a successful result also proves
            // that this input was sent.
            return call.input.value("checkHost").toBool()
                       ? FakeAppwrite::envelope(1, "ok", "apiKeys", QJsonArray{"sk-server-35-key", "other"})
                       : FakeAppwrite::envelope(0, "bad input");
        });
        env.appwrite->onFunction("New-GPT4-Api-Key-Request", [](const FakeAppwrite::Call &) {
            return FakeAppwrite::envelope(1, "ok", "gpt4Data",
                                          QJsonObject{{"key", "sk-gpt4-key-777"}, {"url", "http://127.0.0.1:1/g4"}});
        });
        // The server returns a list of keys, and the caller gets the first one.
        QCOMPARE(*waitForRethrow(repo->requestKey()).data, QString("sk-server-35-key"));
        QCOMPARE(*waitForRethrow(repo->requestKey(true)).data, QString("sk-gpt4-key-777"));
        const QString stored = env.prefs->getString("kGPT4RequestDataKey");
        QVERIFY(!stored.contains("sk-gpt4-key-777"));
        // Decrypts the stored text with the test deployment's cipher and parses it, which shows
        // that the saved form can be read back and is not merely unreadable.
        const GPT4DataModel m = GPT4DataModel::fromJson(
            QJsonDocument::fromJson(testDeployment().cipher().decrypt(stored).toUtf8()).object());
        QCOMPARE(m.url, QString("http://127.0.0.1:1/g4"));
        // The answer held just a key and a url, so the limit must survive the round trip as -1 and
        // not turn into 0.
        QCOMPARE(m.lumoCoinLimit, -1);
    }

    void failedExecutionIsAFailure() {
        fresh();
        // Here the execution itself fails, unlike an envelope with status 0, where the function
        // ran and refused.
        env.appwrite->onFunction("Request-Log", [](const FakeAppwrite::Call &) { return FakeAppwrite::failed(); });
        QVERIFY(!waitForRethrow(repo->requestLog(3, 1.5, false, "u1")).status);
        env.appwrite->onFunction(env.deployment().changePasswordFunctionId,
                                 [](const FakeAppwrite::Call &) { return FakeAppwrite::failed(); });
        const Result<bool> r = waitForRethrow(repo->changePassword("pass-w0rd-secret", "13800000000"));
        QCOMPARE(r.msg, QString("修改失败!"));
        const FakeAppwrite::Call call = env.appwrite->calls(env.deployment().changePasswordFunctionId).first();
        // Callers pass a bare phone number; the account's e-mail is that number with the
        // deployment's mail suffix.
        QCOMPARE(call.input.value("email").toString(), "13800000000" + env.deployment().mailSuffix);
    }

    void requestLogShapes() {
        fresh();
        // A lambda called on the spot, so that one field can be changed while the other network
        // parameters keep their defaults.
        setRemoteConfig(remoteConfig().copyWith({.networkParam = [] {
            NetworkParam p;
            p.requestLogLength = 4;
            return p;
        }()}));
        env.appwrite->onFunction("Request-Log",
                                 [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(1, "ok"); });
        env.appwrite->onFunction("New-Request-Log",
                                 [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(1, "ok"); });
        // Without question and answer the call goes to Request-Log; with them, as in the next
        // call, it goes to New-Request-Log.
        QVERIFY(waitForRethrow(repo->requestLog(3, 1.5, true, "u1")).status);
        QVERIFY(waitForRethrow(repo->requestLog(3, 1.5, true, "u1", "你好 世界!", "a b", "s1")).status);
        const QJsonObject plain = env.appwrite->calls("Request-Log").first().input;
        // Compares the whole object, so any extra member sent to the function would fail the test.
        QCOMPARE(plain, (QJsonObject{{"cost", 3}, {"multiple", 1.5}, {"useGPT4", true}, {"userId", "u1"}}));
        const QJsonObject full = env.appwrite->calls("New-Request-Log").first().input;
        // The text is cut to 4 characters first and encoded afterwards: two characters, the space
        // and one more remain. Cutting after encoding would leave just "%E4%" and break an escape.
        // The answer "a b" is shorter than the limit and stays whole.
        QCOMPARE(full.value("question").toString(), QString("%E4%BD%A0%E5%A5%BD%20%E4%B8%96"));
        QCOMPARE(full.value("answer").toString(), QString("a%20b"));
        QCOMPARE(full.value("model").toString(), QString("gpt-5.6-sol"));
        QCOMPARE(full.value("sessionId").toString(), QString("s1"));
    }

    void shareIsUriEncoded() {
        fresh();
        env.appwrite->onFunction("Auto-Code-Share",
                                 [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(1, "ok"); });
        QVERIFY(waitForRethrow(repo->autoCodeShare("u1", "我的 页面", "http://h/a?b=c&d", "(x)!", "gpt-4", "m5", true))
                    .status);
        const QJsonObject in = env.appwrite->calls("Auto-Code-Share").first().input;
        QCOMPARE(in.value("title").toString(), QString("%E6%88%91%E7%9A%84%20%E9%A1%B5%E9%9D%A2"));
        // Separators such as : / ? = & are escaped too, so the address travels as one value, while
        // the brackets and exclamation mark of the prompt below stay as they are.
        QCOMPARE(in.value("contentUrl").toString(), QString("http%3A%2F%2Fh%2Fa%3Fb%3Dc%26d"));
        QCOMPARE(in.value("mainPrompt").toString(), QString("(x)!"));
        QCOMPARE(in.value("deleted").toBool(), true);
    }

    void smsCodeAndInvalidAccount() {
        fresh();
        env.appwrite->onFunction(env.deployment().smsFunctionId, [](const FakeAppwrite::Call &) {
            // This function answers with a bare object, without the usual status envelope, and the
            // code must still be found.
            return FakeAppwrite::raw({{"smsCode", "sms-code-913274"}});
        });
        QCOMPARE(*waitForRethrow(repo->sendSmsCode("13800000000")).data, QString("sms-code-913274"));
        env.appwrite->fault("POST", "/functions/", 500, "general_unknown", "Server Error");
        // The backend's own error text is replaced by a fixed message.
        QCOMPARE(waitForRethrow(repo->sendSmsCode("13800000000")).msg, QString("验证码发送失败!"));

        // Two accounts with different keys show that the one to change is picked by its key and
        // not by its position.
        const QString other = env.appwrite->addDocument(AppWriterRepository::kAiAccountCollection,
                                                        {{"apiKeys", QJsonArray{"sk-other"}}, {"state", 1}});
        const QString mine = env.appwrite->addDocument(AppWriterRepository::kAiAccountCollection,
                                                       {{"apiKeys", QJsonArray{"sk-server-35-key"}}, {"state", 1}});
        waitForRethrow(repo->invalidAIAccount("sk-server-35-key", 429));
        // The error code is stored negated, 429 as -429, which sets it apart from the working
        // state 1; the money field, absent until now, becomes -1.
        QCOMPARE(env.appwrite->document(AppWriterRepository::kAiAccountCollection, mine).value("state").toInt(), -429);
        QCOMPARE(env.appwrite->document(AppWriterRepository::kAiAccountCollection, mine).value("currentMoney").toInt(),
                 -1);
        QCOMPARE(env.appwrite->document(AppWriterRepository::kAiAccountCollection, other).value("state").toInt(), 1);
    }
};

// Starts a core application without a GUI, so the tests need no display; window closes are merely
// recorded.
QTEST_GUILESS_MAIN(TestAppWriterRepository)
#include "tst_app_writer_repository.moc"
#include "support/process_services.h"
