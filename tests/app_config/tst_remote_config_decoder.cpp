/*
 * Checks how a JSON document from the server is turned into a new configuration record on top of
 * an existing one. The decoder's apply() takes the record in force and the text, and returns a
 * complete new record or throws RemoteConfigRejected; tryApply() wraps the same step, logs a
 * warning and returns no value, so that the caller keeps what it has. The tests cover the mapping
 * of keys to fields, the strict typing that refuses a document as a whole, the limits on
 * time-outs, and what happens to fields a document leaves out. Lists of hosts that are missing
 * fall back to the deployment the decoder was built with.
 */
#include "app/config/remote_config_decoder.h"
#include "app_globals_fixture.h"
#include "decoder_documents.h"

#include <QtTest>

namespace {

QString doc(const char *members) {
    return QString::fromUtf8("{\"Porxy\": \"http://porxy\"") + members + "}";
}

}  // namespace

class tst_RemoteConfigDecoder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testDeployment(); }

    // The expected record starts from the same iOS defaults as the decoded one, so a key that is
    // dropped or lands in the wrong field shows up as a difference.
    void everyKeyFillsItsField() {
        AppGlobalsFixture f(QStringLiteral("ios"));
        // The document holds Chinese text, so its bytes have to be read as UTF-8.
        const QString text = QString::fromUtf8(kFullDocument);
        const GlobalRemoteConfig c = f.decoder().apply(f.defaults(), text);

        GlobalRemoteConfig expected = f.defaults();
        // The proxy can be named exactly because the list has a single entry, which leaves the
        // random draw only one possible result.
        expected = expected.copyWith({
            .version = QStringLiteral("2.1.0"),
            .projectId = QStringLiteral("p1"),
            .projectServer = QStringLiteral("http://be/v1"),
            .androidUrl = QStringLiteral("a.apk"),
            .iOSUrl = QStringLiteral("ios"),
            .macUrl = QStringLiteral("mac"),
            .windowsUrl = QStringLiteral("win"),
            .officialWebsite = QStringLiteral("http://site"),
            .proxy = QStringLiteral("http://only"),
            .lumoCoinDayLimit = 5,
            .iOSVersion = QStringLiteral("2.0.1"),
            .versionExtraContent = QStringLiteral("新版本"),
            .isIOS = true,
            .randomACSize = 3,
            .defaultNetResultSize = 6,
            .proxyUrlList = QStringList{QStringLiteral("http://only")},
            .netUrlList = QStringList{QStringLiteral("http://net"), QStringLiteral("7")},
            .announcementRemoteConfig = AnnouncementRemoteConfig{QStringLiteral("a1"), QStringLiteral("公告"), 2,
                                                                 QStringLiteral("all"), QStringLiteral("chat")},
            .minAppVersionString = QStringLiteral("1.7.0"),
            .minAppVersionContent = QStringLiteral("太旧了"),
            .enableSMS = false,
            .enableInviteCode = true,
            .invitePassCode = QStringLiteral("code"),
            .payUrlWX = QStringLiteral("wx"),
            .payUrlOther = QStringLiteral("other"),
            .newFunctionList = QList<NewFunction>{fn("EnableNet", 0.5, "android", "1.9.0")},
            .commentLink = QStringLiteral("http://comment"),
            .gpt4Fee = 10,
            .streamFee = 1.5,
            .systemMessageVersion = 4,
            .streamUsedMaxTokenLimitGPT35 = 100,
            .streamUsedMaxTokenLimitGPT4 = 200,
            .newOpenAiConfig = OpenAiConfig{1000, 0.2, 50, 8},
            .networkParam = NetworkParam{1001,
                                         1002,
                                         3,
                                         4,
                                         5,
                                         6,
                                         7,
                                         8,
                                         9,
                                         10,
                                         {QStringLiteral("http://s1"), QStringLiteral("http://s2")},
                                         11,
                                         12,
                                         13},
            .limitParam = LimitParam{1, 2, 3, 4, 5, 6},
            .gpt4StreamFee = 2.5,
            .gpt35StreamFee = 0.5,
        });
        AutoCodeParam autoCode;
        autoCode.gpt4AutoCodeStreamFee = 1.1;
        autoCode.gpt35AutoCodeStreamFee = 0.3;
        autoCode.maxToken = 4000;
        autoCode.temperature = 0.9;
        autoCode.autoCodeExampleLink = QStringLiteral("v");
        autoCode.autoCodeShareDayLimit = 9;
        autoCode.shareBottomCopy = QStringLiteral("b");
        autoCode.shareTitleDefaultImageUrl = QStringLiteral("t");
        autoCode.loadAutoCodeExampleMinDuration = 2;
        autoCode.userFeedBackHintTimes = 3;
        autoCode.shareBaseUrl = QStringLiteral("s/");
        autoCode.enableUserChange = true;
        autoCode.chatItemPreviewHeight = 300.0;
        autoCode.enableGuild = false;
        autoCode.guildImageUrl = QStringLiteral("g");
        autoCode.guildShowTimes = 4;
        // The nested part is compared on its own first, so a mismatch there is reported separately
        // from one elsewhere in the record.
        QCOMPARE(c.autoCodeParam, autoCode);
        QCOMPARE(c, expected.copyWith({.autoCodeParam = autoCode}));
    }

    // A single wrong member is enough to refuse the whole document; nothing is taken over from its
    // valid parts.
    void rejected_data() {
        QTest::addColumn<QString>("text");
        // These rows skip doc(), because the "Porxy" it adds would make the document acceptable.
        QTest::newRow("neither ProxyUrlList nor Porxy") << QString::fromUtf8(kRejected1);
        QTest::newRow("empty ProxyUrlList without Porxy") << QString::fromUtf8(kRejected2);
        QTest::newRow("EnablePercent integer") << doc(kRejected3);
        QTest::newRow("NewFunction without MinAppVersionString") << doc(kRejected4);
        QTest::newRow("NewFunction not an object") << doc(kRejected5);
        QTest::newRow("integer as string") << doc(kRejected6);
        // The way a number is written decides its type: an integer may have neither fraction nor
        // exponent, and a real without a fraction is refused. accepted_data() has the counterpart,
        // a real written with an exponent.
        QTest::newRow("integer with fraction") << doc(kRejected7);
        QTest::newRow("integer with exponent") << doc(kRejected8);
        QTest::newRow("integer beyond int") << doc(kRejected9);
        QTest::newRow("real without fraction") << doc(kRejected10);
        QTest::newRow("Temperature of NewOpenAiConfig") << doc(kRejected11);
        QTest::newRow("ChatItemPreviewHeight") << doc(kRejected12);
        QTest::newRow("bool as integer") << doc(kRejected13);
        QTest::newRow("string as bool") << doc(kRejected14);
        QTest::newRow("object as array") << doc(kRejected15);
        QTest::newRow("ProxyUrlList as string") << QString::fromUtf8(kRejected16);
        // The type matters only when NetworkParam is present, since otherwise the member is not
        // used; accepted_data() holds the matching row without it.
        QTest::newRow("SecurityProxyUrl with NetworkParam, wrong type") << doc(kRejected17);
        QTest::newRow("not JSON") << QString::fromUtf8(kRejected18);
        QTest::newRow("trailing text") << QString::fromUtf8(kRejected19);
        QTest::newRow("not an object") << QString::fromUtf8(kRejected20);
        // Empty text is not valid JSON, so an empty answer must be refused and must not reset the
        // configuration to defaults.
        QTest::newRow("empty") << QString();
    }
    void rejected() {
        QFETCH(QString, text);
        AppGlobalsFixture f;
        const GlobalRemoteConfig inForce = remoteConfig().copyWith({.gpt4Fee = 42});
        // Both entry points are run on the same text: apply() reports the refusal by exception,
        // tryApply() by an empty optional.
        QVERIFY_THROWS_EXCEPTION(RemoteConfigRejected, f.decoder().apply(inForce, text));
        // This has to precede tryApply(), which logs the warning. The pattern fixes only the start
        // of the message, so the reason after it can differ from row to row.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^remote config rejected")));
        QCOMPARE(f.decoder().tryApply(inForce, text), std::nullopt);
    }

    void accepted_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("EnablePercent real") << doc(kAccepted1);
        QTest::newRow("real with exponent") << doc(kAccepted2);
        // A null member is treated like a missing one, so it does not fail the type check.
        QTest::newRow("null counts as absent") << doc(kAccepted3);
        QTest::newRow("SecurityProxyUrl of any type without NetworkParam") << doc(kAccepted4);
        QTest::newRow("unknown members") << doc(kAccepted5);
        QTest::newRow("escapes") << QString::fromUtf8(kEscapedPorxy);
    }
    // Only acceptance is checked here; the decoded values are left to the other tests.
    void accepted() {
        QFETCH(QString, text);
        AppGlobalsFixture f;
        QVERIFY(f.decoder().tryApply(remoteConfig(), text).has_value());
    }

    // Stream time-outs: one that is none refuses the document (the record in force stays), one out
    // of reason is held to between a second and ten minutes.
    void streamTimeouts_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("inForce");  // -1: the document is refused
        // Both members obey the same limits, so each value is tried on each of them.
        for (const char *member : {"StreamReceiveTimeOutMil", "StreamRequestTimeOutMil"}) {
            const QString m = QString::fromLatin1(member);
            QTest::addRow("%s -1", member) << m << -1 << -1;
            QTest::addRow("%s 0", member) << m << 0 << -1;
            // 5 ms is positive and therefore valid, but it is raised to the lower limit of 1000
            // ms. A day, 86400000 ms, is cut to 600000 in the same way, while 0 and -1 refuse the
            // document.
            QTest::addRow("%s 5", member) << m << 5 << 1000;
            QTest::addRow("%s 30000", member) << m << 30000 << 30000;
            QTest::addRow("%s a day", member) << m << 86400000 << 600000;
        }
    }
    void streamTimeouts() {
        QFETCH(QString, member);
        QFETCH(int, value);
        QFETCH(int, inForce);
        AppGlobalsFixture f;
        // For the value 5 this yields , "NetworkParam": {"StreamReceiveTimeOutMil": 5} inside the
        // document. The temporary from toUtf8() lives until the end of the full expression, so the
        // pointer stays valid while doc() reads it.
        const QString text =
            doc(QStringLiteral(", \"NetworkParam\": {\"%1\": %2}").arg(member).arg(value).toUtf8().constData());
        // A refused document gives no record to inspect, so the row ends here.
        if (inForce < 0) {
            QVERIFY_THROWS_EXCEPTION(RemoteConfigRejected, f.decoder().apply(remoteConfig(), text));
            return;
        }
        const NetworkParam p = f.decoder().apply(remoteConfig(), text).networkParam;
        // The row's member name selects which of the two fields should carry the limited value.
        QCOMPARE(member.contains("Receive") ? p.streamReceiveTimeOutMil : p.streamRequestTimeOutMil, inForce);
    }

    void porxyWithoutList() {
        AppGlobalsFixture f;
        const auto c = f.decoder().apply(remoteConfig(), doc(""));
        QCOMPARE(c.proxy, QStringLiteral("http://porxy"));
        QVERIFY(c.proxyUrlList.isEmpty());
        QCOMPARE(c.randomOneProxyUrl(f.random(), f.services.deployment), testDeployment().proxyUrl);
        // Escaped characters must be decoded before the value is stored, so the result contains
        // the real character.
        QCOMPARE(f.decoder().apply(remoteConfig(), QString::fromUtf8(kEscapedPorxy)).proxy,
                 QStringLiteral("http://p屿"));
    }

    void proxyDrawnFromList() {
        AppGlobalsFixture f;
        const auto c = f.decoder().apply(remoteConfig(), QString::fromUtf8(kTwoProxies));
        QCOMPARE(c.proxyUrlList, (QStringList{QStringLiteral("http://a"), QStringLiteral("http://b")}));
        // The draw is random, so the test can only require that the chosen proxy is one of the
        // two.
        QVERIFY(c.proxyUrlList.contains(c.proxy));
    }

    void securityProxyUrlOnlyWithNetworkParam() {
        AppGlobalsFixture f;
        const QStringList fallback{testDeployment().securityProxyUrl};
        // Without NetworkParam the security proxies in the document are ignored and the
        // deployment's own one stays in place.
        auto c = f.decoder().apply(remoteConfig(), doc(kSecurityProxiesAlone));
        QCOMPARE(c.networkParam.securityProxyUrl, fallback);
        c = f.decoder().apply(remoteConfig(), doc(kSecurityProxiesWithNetworkParam));
        QCOMPARE(c.networkParam.securityProxyUrl, QStringList{QStringLiteral("http://s")});
        c = f.decoder().apply(remoteConfig(), doc(kNetworkParamWithoutProxies));
        QCOMPARE(c.networkParam.securityProxyUrl, fallback);
        // Within a NetworkParam that is present, given members are taken and missing ones get
        // their defaults: 9 was sent, 300 was not.
        QCOMPARE(c.networkParam.resendDelay, 9);
        QCOMPARE(c.networkParam.securityModeDurationSec, 300);
    }

    // A record and a decoder for another deployment take its hosts, not the built-in ones.
    void hostsComeFromTheDeploymentGiven() {
        AppGlobalsFixture f;
        // The hosts differ from those of testDeployment(), so a value taken from the wrong
        // deployment would fail the comparisons.
        DeploymentSettings other;
        other.proxyUrl = QStringLiteral("http://proxy.elsewhere");
        other.securityProxyUrl = QStringLiteral("http://secure.elsewhere");
        other.shareBaseUrl = QStringLiteral("http://share.elsewhere/");
        const GlobalRemoteConfig defaults(other, false);
        QCOMPARE(defaults.proxy, other.proxyUrl);
        QCOMPARE(defaults.networkParam.securityProxyUrl, QStringList{other.securityProxyUrl});
        // This document has a NetworkParam without security proxies, which forces the decoder to
        // fill in a host itself; it must use the one from other.
        const auto c = RemoteConfigDecoder(other, false, f.random()).apply(defaults, doc(kNetworkParamWithoutProxies));
        QCOMPARE(c.networkParam.securityProxyUrl, QStringList{other.securityProxyUrl});
        QCOMPARE(c.autoCodeParam.shareBaseUrl, other.shareBaseUrl);
        QCOMPARE(c.randomOneProxyUrl(f.random(), other), other.proxyUrl);  // "Porxy" alone: no list to draw from
    }

    void absentMembersByKind() {
        AppGlobalsFixture f;
        // a first document sets scalars, lists and objects
        const auto first = f.decoder().apply(remoteConfig(), doc(kFirstDocumentMembers));
        // The first document has to turn EnableNet off. Otherwise the later check that it is on
        // again would prove nothing, since on is the default without an entry.
        QVERIFY(!first.funcEnable(QStringLiteral("EnableNet"), QStringLiteral("u1"), *f.platform));
        // a second without them: scalars stay, lists empty, objects back to defaults
        const auto second = f.decoder().apply(first, doc(""));
        // These two values come from the first document; the second does not mention them, so they
        // survive.
        QCOMPARE(second.gpt4Fee, 11);
        QCOMPARE(second.enableSMS, false);
        QVERIFY(second.netUrlList.isEmpty());
        QVERIFY(second.newFunctionList.isEmpty());
        // An omitted function list removes the earlier entry, so a switch that was turned off
        // remotely comes back on as soon as a document no longer lists it.
        QVERIFY(second.funcEnable(QStringLiteral("EnableNet"), QStringLiteral("u1"), *f.platform));
        // Objects are not merged with the previous record: leaving one out resets its members
        // together.
        QCOMPARE(second.limitParam, LimitParam());
        QCOMPARE(second.announcementRemoteConfig, AnnouncementRemoteConfig());
        // and the platform decides isIOS on every application
        f.platform->setOs(QStringLiteral("ios"));
        // isIOS follows the platform in effect when the document is applied. The system is
        // therefore changed before decoder() is called again.
        QVERIFY(f.decoder().apply(first, doc("")).isIOS);
    }

    void openAiConfigJson() {
        const OpenAiConfig defaults;
        // An empty object is valid and yields the defaults, so members may be missing without an
        // error.
        QCOMPARE(OpenAiConfig::fromJson({}), defaults);
        const OpenAiConfig mine = defaults.copyWith({.contextSize = 5, .temperature = 1.2});
        QCOMPARE(mine.maxTokens, 2048);
        // Writing and reading back must lose nothing. The record compared here still has the
        // default model, which toJson() does not write.
        QCOMPARE(OpenAiConfig::fromJson(mine.toJson()), mine);
        // QJsonObject returns its keys in sorted order, so the list can be compared directly. It
        // also fixes the exact set of names written.
        QCOMPARE(mine.toJson().keys(),
                 (QStringList{"context_size", "max_lumo_coin_hint_size", "max_tokens", "temperature"}));
        // A partial object sets only what it names; contextSize, which is not given, gets its
        // default of 40.
        QCOMPARE(OpenAiConfig::fromJson({{"max_tokens", 10}}).contextSize, 40);
    }
};

QTEST_GUILESS_MAIN(tst_RemoteConfigDecoder)
#include "tst_remote_config_decoder.moc"
#include "support/process_services.h"
