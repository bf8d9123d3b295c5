/*
 * Checks how the remote configuration record decides things for the client: version comparison,
 * percentage roll-outs, time windows, showing limits and the choice of proxy. Most tests create an
 * AppGlobalsFixture, then replace the process-wide record through setRemoteConfig() or
 * useFunctions() and read it back through remoteConfig() or a new proxyChoice(). What has to
 * outlast a single call, such as the drawn proxy, the security flags and the touch times, is kept
 * in the fixture's preferences, and time moves only when a test sets or advances the fixture's
 * clock. The order of steps inside a test therefore matters, because later checks build on what
 * earlier calls have stored.
 */
#include "app_globals_fixture.h"
#include "support/coro_test.h"
#include "support/process_services.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// funcEnable_data() passes this list through a test column, and Qt Test stores column values by
// their meta-type.
Q_DECLARE_METATYPE(QList<NewFunction>)

class tst_GlobalRemoteConfig : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the other tests, so the first testDeployment() call happens
    // here and not in the middle of one of them.
    void initTestCase() { testDeployment(); }

    // The fixture poses as iOS so that isIOS has to come out true. Single deployment URLs must
    // arrive as lists of one entry, because the code that draws a proxy works on lists.
    void defaultsComeFromDeployment() {
        AppGlobalsFixture f(QStringLiteral("ios"));
        const GlobalRemoteConfig c = f.defaults();
        const auto &s = testDeployment();
        QCOMPARE(c.proxy, s.proxyUrl);
        QCOMPARE(c.proxyUrlList, QStringList{s.proxyUrl});
        QCOMPARE(c.netUrlList, QStringList{s.webSearchUrl});
        QCOMPARE(c.networkParam.securityProxyUrl, QStringList{s.securityProxyUrl});
        QCOMPARE(c.projectServer, s.backendEndpoint);
        QCOMPARE(c.autoCodeParam.shareBaseUrl, s.shareBaseUrl);
        QVERIFY(c.isIOS);
        QCOMPARE(c.newOpenAiConfig.maxTokens, 2048);
        QCOMPARE(c.newOpenAiConfig.model, QStringLiteral("text-davinci-003"));
        // With no entries, a switch falls back to the default its caller passes, so a client
        // without a remote document still has defined behaviour.
        QVERIFY(c.newFunctionList.isEmpty());
        // copyWith replaces only what it is given
        const auto changed = c.copyWith({.proxyUrlList = QStringList{}, .gpt4Fee = 12});
        // An empty list that is given counts as a value and must clear the field; it differs from
        // a field left out of the braces.
        QCOMPARE(changed.gpt4Fee, 12);
        QVERIFY(changed.proxyUrlList.isEmpty());
        // Putting both changed fields back must give a record equal to the original, which shows
        // that the first copyWith() altered nothing else that the comparison covers.
        QCOMPARE(changed.copyWith({.proxyUrlList = c.proxyUrlList, .gpt4Fee = 8}), c);
    }

    // "newer" tells whether other is later than current. Parts compare as numbers: 1.8.10 follows
    // 1.8.8 because 10 > 8, while a text comparison would put "1.8.10" first.
    void checkVersion_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.8.10 after 1.8.8") << "1.8.8"
                                            << "1.8.10" << true;
        QTest::newRow("1.10.0 after 1.9.0") << "1.9.0"
                                            << "1.10.0" << true;
        // The leftmost difference decides. The major part 1 is below 2, so the larger 9s after it
        // must not make 1.9.9 the newer version.
        QTest::newRow("1.9.9 before 2.0.0") << "2.0.0"
                                            << "1.9.9" << false;
        QTest::newRow("equal") << "1.8.8"
                               << "1.8.8" << false;
        QTest::newRow("older patch") << "1.8.8"
                                     << "1.8.7" << false;
        QTest::newRow("newer major, lower minor") << "1.9.9"
                                                  << "2.0.0" << true;
        // Only three parts take part: both sides reduce to 1.8.8, so they count as equal and the
        // result is false.
        QTest::newRow("fourth part ignored") << "1.8.8.1"
                                             << "1.8.8.9" << false;
        QTest::newRow("leading space as in ' 0'") << " 0"
                                                  << "1.8.8" << true;
        // Text without usable numbers must give false, so a malformed version never reads as an
        // update.
        QTest::newRow("garbage never throws") << ""
                                              << "x.y" << false;
    }
    void checkVersion() {
        QFETCH(QString, current);
        QFETCH(QString, other);
        QFETCH(bool, newer);
        QCOMPARE(GlobalRemoteConfig::checkVersion(current, other), newer);
    }

    // A share is a fraction of 1, so 0.5 means 50 percent. An empty userId stands for a visitor,
    // and minimum versions are measured against the 1.9.0 that funcEnable() gives the fixture.
    void funcEnable_data() {
        QTest::addColumn<QList<NewFunction>>("entries");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("needLogin");
        QTest::addColumn<QString>("os");
        QTest::addColumn<bool>("on");
        const QList<NewFunction> none;
        // Without an entry the caller's default is returned as it is; needLogin is not applied, so
        // even a visitor gets true.
        QTest::newRow("no entry: default true, visitor, needLogin") << none << "" << true << true << "linux" << true;
        QTest::newRow("no entry: default false") << none << "u1" << false << false << "linux" << false;
        QTest::newRow("other key only") << QList{fn("Other", 0.0)} << "u1" << true << false << "linux" << true;
        // Once an entry exists, needLogin shuts visitors out even at a share of 1.0 and with a
        // default of true.
        QTest::newRow("needLogin, visitor") << QList{fn("K", 1.0)} << "" << true << true << "linux" << false;
        QTest::newRow("1.0 everyone") << QList{fn("K", 1.0)} << "u1" << false << false << "linux" << true;
        QTest::newRow("1.0 visitor without needLogin")
            << QList{fn("K", 1.0)} << "" << false << false << "linux" << true;
        QTest::newRow("0.0 nobody") << QList{fn("K", 0.0)} << "u1" << true << false << "linux" << false;
        QTest::newRow("negative nobody") << QList{fn("K", -0.5)} << "u1" << true << false << "linux" << false;
        // A share above 1.0 is not clamped to everybody. Out-of-range values switch the function
        // off, and the default of true does not rescue it.
        QTest::newRow("1.5 is 150 percent: nobody") << QList{fn("K", 1.5)} << "u1" << true << false << "linux" << false;
        // 4.2e9 times 100 does not fit a 32-bit int, and converting such a double to int is
        // undefined in C++, so this row guards the range handling as well as the result.
        QTest::newRow("far beyond any integer: nobody")
            << QList{fn("K", 4.2e9)} << "u1" << true << false << "linux" << false;
        // Together with the next row this pins that the last entry for a key decides. Testing both
        // orders rules out a rule such as "any off entry wins".
        QTest::newRow("later duplicate wins (off)")
            << QList{fn("K", 1.0), fn("K", 0.0)} << "u1" << true << false << "linux" << false;
        QTest::newRow("later duplicate wins (on)")
            << QList{fn("K", 0.0), fn("K", 1.0)} << "u1" << false << false << "linux" << true;
        QTest::newRow("windows|macos on macOS")
            << QList{fn("K", 1.0, "windows|macos")} << "u1" << false << false << "macos" << true;
        // The default is true here, so the expected false shows that an entry for other platforms
        // means off and is not treated as a missing entry.
        QTest::newRow("windows|macos on Android")
            << QList{fn("K", 1.0, "windows|macos")} << "u1" << true << false << "android" << false;
        QTest::newRow("all on iOS") << QList{fn("K", 1.0, "all")} << "u1" << false << false << "ios" << true;
        // 1.9.1 is newer than the running 1.9.0, so the version condition overrides a full share.
        // In the next row an equal version is enough.
        QTest::newRow("newer min version at 100%")
            << QList{fn("K", 1.0, "all", "1.9.1")} << "u1" << true << false << "linux" << false;
        QTest::newRow("same min version")
            << QList{fn("K", 1.0, "all", "1.9.0")} << "u1" << false << false << "linux" << true;
    }
    void funcEnable() {
        QFETCH(QList<NewFunction>, entries);
        QFETCH(QString, userId);
        QFETCH(bool, defaultValue);
        QFETCH(bool, needLogin);
        QFETCH(QString, os);
        QFETCH(bool, on);
        // The fixture comes first because useFunctions() changes the record that remoteConfig()
        // returns below.
        AppGlobalsFixture f(os, QStringLiteral("1.9.0"));
        useFunctions(entries);
        QCOMPARE(remoteConfig().funcEnable(QStringLiteral("K"), userId, *f.platform,
                                           {.defaultValue = defaultValue, .needLogin = needLogin}),
                 on);
    }

    void bucketIsStableAndMonotonic() {
        // Pinned FNV-1a values: a changed hash would move users between switches across versions.
        QCOMPARE(GlobalRemoteConfig::userBucket(QString()), int(2166136261u % 100));
        // The hash is reduced modulo 100 as an unsigned number: empty text gives 2166136261 and
        // bucket 61, "a" gives 3826002220 and bucket 20. Read as signed 32-bit, the first would be
        // -2128831035 and leave the remainder -35, outside the bucket range.
        QCOMPARE(GlobalRemoteConfig::userBucket(QStringLiteral("a")), int(0xe40c292cu % 100));
        // Two separately built strings with non-ASCII text must share a bucket, so the result
        // depends on the text and not on the string object.
        QCOMPARE(GlobalRemoteConfig::userBucket(QStringLiteral("星屿")),
                 GlobalRemoteConfig::userBucket(QStringLiteral("星屿")));
        const QString user = QStringLiteral("64f0c1d2e3a4b5c6d7e8");
        const int bucket = GlobalRemoteConfig::userBucket(user);
        QVERIFY(bucket >= 0 && bucket < 100);
        // A user is in when bucket < percent. Hence 0 reaches nobody, 100 reaches everybody, and
        // raising the share only adds users and never drops one who already had the function.
        for (int percent = 0; percent <= 100; ++percent) {
            QCOMPARE(GlobalRemoteConfig::hitEnableFunc(user, percent), bucket < percent);
        }
        QVERIFY(!GlobalRemoteConfig::hitEnableFunc(user, -1));
        QVERIFY(!GlobalRemoteConfig::hitEnableFunc(user, 101));
        // through funcEnable: a share just above the bucket reaches the user, one at it does not
        AppGlobalsFixture f;
        // The extra 0.001 keeps floating-point error from costing a whole percent: 0.29 * 100
        // comes out just below 29 and would truncate to 28. With it, "Above" lands on bucket + 1
        // and "At" on bucket, whether the product is truncated or rounded.
        useFunctions({fn("Above", (bucket + 1) / 100.0 + 0.001), fn("At", bucket / 100.0 + 0.001)});
        QVERIFY(remoteConfig().funcEnable(QStringLiteral("Above"), user, *f.platform, {.defaultValue = false}));
        QVERIFY(!remoteConfig().funcEnable(QStringLiteral("At"), user, *f.platform));
    }

    void timeWindows() {
        AppGlobalsFixture f;
        auto &sp = *f.prefs;
        const qint64 t0 = 1700000000000;  // whole second
        f.clock->set(t0);
        // A key without a stored time counts as expired, so something that has never happened is
        // not held back by the 12-hour window.
        QVERIFY(waitForRethrow(GlobalRemoteConfig::checkKeyTime(f.prefs.get(), f.clock.get(),
                                                                QStringLiteral("neverWritten"), {.hour = 12})));

        sp.setInt(QStringLiteral("k"), t0);
        // The last three arguments are days, hours and seconds, so this window ends at t0 + 300000
        // ms. The checks probe the start, one millisecond before the end, and the end itself.
        QVERIFY(!GlobalRemoteConfig::checkKeyTimeSP(QStringLiteral("k"), sp, *f.clock, 0, 0, 300));
        f.clock->set(t0 + 299999);
        QVERIFY(!GlobalRemoteConfig::checkKeyTimeSP(QStringLiteral("k"), sp, *f.clock, 0, 0, 300));
        f.clock->set(t0 + 300000);  // at the instant counts as passed
        QVERIFY(GlobalRemoteConfig::checkKeyTimeSP(QStringLiteral("k"), sp, *f.clock, 0, 0, 300));

        // days and hours add up; milliseconds of the end are dropped
        sp.setInt(QStringLiteral("k"), t0 + 999);
        // The exact end would be t0 + 93600999. Dropping its milliseconds gives t0 + 93600000, so
        // the window is already over here, 999 ms early.
        f.clock->set(t0 + (24 + 2) * 3600000LL);
        QVERIFY(GlobalRemoteConfig::checkKeyTimeSP(QStringLiteral("k"), sp, *f.clock, 1, 2, 0));
        f.clock->set(t0 + (24 + 2) * 3600000LL - 1);
        QVERIFY(!GlobalRemoteConfig::checkKeyTimeSP(QStringLiteral("k"), sp, *f.clock, 1, 2, 0));
        // The awaitable variant must agree with checkKeyTimeSP() on the same key, at one
        // millisecond before the end.
        QVERIFY(!waitForRethrow(GlobalRemoteConfig::checkKeyTime(f.prefs.get(), f.clock.get(), QStringLiteral("k"),
                                                                 {.day = 1, .hour = 2})));
    }

    // Asking is also counting: a call that returns true raises the stored number, so callers
    // should ask once per showing. The refused third call leaves the count at 2, and a limit of 0
    // refuses the very first call.
    void spTimesEnableCountsShowings() {
        MemoryPreferences sp;
        const QString key = QStringLiteral("announcement_a");
        QVERIFY(GlobalRemoteConfig::spTimesEnable(sp, key, 2));
        QVERIFY(GlobalRemoteConfig::spTimesEnable(sp, key, 2));
        QVERIFY(!GlobalRemoteConfig::spTimesEnable(sp, key, 2));
        QCOMPARE(sp.getInt(key), 2);
        QVERIFY(!GlobalRemoteConfig::spTimesEnable(sp, QStringLiteral("other"), 0));
    }

    void proxyRotation() {
        AppGlobalsFixture f;
        auto &sp = *f.prefs;
        const QString fallback = testDeployment().proxyUrl;
        const QString dynamicKey = QStringLiteral("dynamicProxyUrlSpKey");

        setRemoteConfig(remoteConfig().copyWith({.proxyUrlList = QStringList{}, .netUrlList = QStringList{}}));
        // With nothing to draw from, the proxy falls back to the deployment's URL, whereas
        // getNetUrl() has no fallback and returns an empty string.
        QCOMPARE(remoteConfig().randomOneProxyUrl(f.random(), f.services.deployment), fallback);
        QCOMPARE(remoteConfig().getNetUrl(f.random()), QString());
        QCOMPARE(f.proxyChoice().getProxyUrl(), fallback);
        QCOMPARE(sp.getString(dynamicKey), fallback);  // the draw is kept for the next requests

        const QStringList list{QStringLiteral("http://p1"), QStringLiteral("http://p2")};
        setRemoteConfig(remoteConfig().copyWith(
            {.proxy = QStringLiteral("http://fixed"), .proxyUrlList = list, .netUrlList = list}));
        QVERIFY(list.contains(remoteConfig().getNetUrl(f.random())));
        // A stored URL is used as it stands, even when the current list does not contain it.
        sp.setString(dynamicKey, QStringLiteral("http://stored"));
        QCOMPARE(f.proxyChoice().getProxyUrl(), QStringLiteral("http://stored"));
        // Removing the stored value is what triggers a new draw, which is then written back under
        // the same key.
        sp.remove(dynamicKey);
        const QString drawn = f.proxyChoice().getProxyUrl();
        QVERIFY(list.contains(drawn));
        QCOMPARE(sp.getString(dynamicKey), drawn);

        // With the switch off, the record's fixed proxy wins although the earlier draw is still
        // stored.
        useFunctions({fn("EnableProxyAutoSwitch", 0.0)});
        QCOMPARE(f.proxyChoice().getProxyUrl(), QStringLiteral("http://fixed"));
    }

    void gpt4RequestDataSteersGpt4Traffic() {
        AppGlobalsFixture f;
        auto &sp = *f.prefs;
        sp.setString(QStringLiteral("dynamicProxyUrlSpKey"), QStringLiteral("http://rotating"));
        // The record is kept as JSON encrypted with the deployment's cipher, so the test has to
        // write it the same way for the reader to accept it.
        const auto store = [&sp](const QJsonObject &json) {
            sp.setString(QStringLiteral("kGPT4RequestDataKey"),
                         testDeployment().cipher().encrypt(QString::fromUtf8(QJsonDocument(json).toJson())));
        };
        store({{"key", "k"}, {"url", "http://gpt4"}, {"securityUrl", "http://gpt4-secure"}});
        // The argument marks GPT-4 traffic. Only that traffic uses the stored record; other
        // requests keep the rotating proxy.
        QCOMPARE(f.proxyChoice().getProxyUrl(true), QStringLiteral("http://gpt4"));
        QCOMPARE(f.proxyChoice().getProxyUrl(false), QStringLiteral("http://rotating"));

        sp.setBool(QStringLiteral("kEnableSecuritySpKey"), true);
        QCOMPARE(f.proxyChoice().getProxyUrl(true), QStringLiteral("http://gpt4-secure"));
        store({{"url", "http://gpt4"}});  // no security URL: the normal one even in security mode
        QCOMPARE(f.proxyChoice().getProxyUrl(true), QStringLiteral("http://gpt4"));
        // Security mode is cleared so that the next checks fall through to the rotating proxy and
        // not to a security one.
        sp.setBool(QStringLiteral("kEnableSecuritySpKey"), false);

        // The record is still stored and valid here, so only the switch can explain the return to
        // the rotating proxy.
        useFunctions({fn("EnableNewGPT4ApiKeyRequest", 0.0)});
        QCOMPARE(f.proxyChoice().getProxyUrl(true), QStringLiteral("http://rotating"));
        // Dropping the entry turns the function on again; otherwise the broken records below would
        // be skipped before anyone tried to decode them.
        useFunctions({});

        // a record that does not decode is ignored
        sp.setString(QStringLiteral("kGPT4RequestDataKey"), QStringLiteral("%%% not base64 %%%"));
        QCOMPARE(f.proxyChoice().getProxyUrl(true), QStringLiteral("http://rotating"));
        // This text decrypts properly and fails only at the JSON step, one stage later than the
        // record above.
        sp.setString(QStringLiteral("kGPT4RequestDataKey"),
                     testDeployment().cipher().encrypt(QStringLiteral("not json")));
        QCOMPARE(f.proxyChoice().getProxyUrl(true), QStringLiteral("http://rotating"));
    }

    void securityModeNeedsProxies() {
        AppGlobalsFixture f;
        auto &sp = *f.prefs;
        sp.setString(QStringLiteral("dynamicProxyUrlSpKey"), QStringLiteral("http://rotating"));
        sp.setBool(QStringLiteral("kAutoEnableSecuritySpKey"), true);
        // The automatic flag alone is enough for security mode, and its proxy takes precedence
        // over the stored rotating URL.
        QVERIFY(f.proxyChoice().usedSecurityMode());
        QCOMPARE(f.proxyChoice().getProxyUrl(), testDeployment().securityProxyUrl);

        // copyWith() replaces networkParam as a whole, so the current one is copied and only its
        // proxy list is emptied.
        auto network = remoteConfig().networkParam;
        network.securityProxyUrl = {};
        setRemoteConfig(remoteConfig().copyWith({.networkParam = network}));
        // The flag is still set, but without a security proxy the mode does not count as active
        // and requests go back to the rotating one.
        QVERIFY(!f.proxyChoice().usedSecurityMode());
        QCOMPARE(f.proxyChoice().getSecurityProxyUrl(), std::nullopt);
        QCOMPARE(f.proxyChoice().getProxyUrl(), QStringLiteral("http://rotating"));
    }

    void securityModeStateMachine() {
        AppGlobalsFixture f;
        auto &sp = *f.prefs;
        const auto &config = remoteConfig();
        const qint64 t0 = f.clock->nowMs();

        // two empty answers more than 300 s apart: still off
        f.proxyChoice(config).touchSecurityMode(*f.clock);
        QCOMPARE(sp.getInt(QStringLiteral("kTouchSecurityTimesSpKey")), 1);
        // 301 s exceeds the 300 s window, so the second touch starts a new count at 1 and does not
        // raise it to 2.
        f.clock->advance(301000);
        f.proxyChoice(config).touchSecurityMode(*f.clock);
        QCOMPARE(sp.getInt(QStringLiteral("kTouchSecurityTimesSpKey")), 1);
        QVERIFY(!f.proxyChoice(config).usedSecurityMode());

        // the next one within the window switches the automatic mode on
        f.clock->advance(299000);
        // The window runs from the previous touch at t0 + 301000, not from the first. The gap is
        // 299 s, so this is the second touch within one window and it activates the mode at t0 +
        // 600000.
        f.proxyChoice(config).touchSecurityMode(*f.clock);
        QVERIFY(sp.getBool(QStringLiteral("kAutoEnableSecuritySpKey")));
        QCOMPARE(sp.getInt(QStringLiteral("kAutoEnableSecurityTimeSpKey")), t0 + 600000);
        // Activation resets the count, so a later round of touches has to begin from zero.
        QCOMPARE(sp.getInt(QStringLiteral("kTouchSecurityTimesSpKey")), 0);
        QCOMPARE(sp.getInt(QStringLiteral("kLastTouchSecurityTimeSpKey")), t0 + 600000);
        QVERIFY(f.proxyChoice(config).usedSecurityMode());

        // the user's switch is a flag of its own
        sp.setBool(QStringLiteral("kAutoEnableSecuritySpKey"), false);
        // The touches set only the automatic flag, so clearing it is enough to leave the mode.
        QVERIFY(!f.proxyChoice(config).usedSecurityMode());
        f.proxyChoice(config).changeSecurityMode(true);
        QVERIFY(f.proxyChoice(config).usedSecurityMode());
        f.proxyChoice(config).changeSecurityMode(false);
        QVERIFY(!f.proxyChoice(config).usedSecurityMode());
    }

    void securityModeSwitchedOff() {
        AppGlobalsFixture f;
        auto &sp = *f.prefs;
        useFunctions({fn("EnableSecurityModeSwitch", 0.0)});
        sp.setBool(QStringLiteral("kEnableSecuritySpKey"), true);
        // Each expected message must be announced before the call that logs it, and Qt Test fails
        // the test if it does not appear. This also proves that the disabled path was taken.
        QTest::ignoreMessage(QtInfoMsg, "getSecurityProxyUrl disable");
        QCOMPARE(f.proxyChoice().getSecurityProxyUrl(), std::nullopt);
        QTest::ignoreMessage(QtInfoMsg, "touchSecurityMode disable");
        f.proxyChoice().touchSecurityMode(*f.clock);
        // A disabled touch must leave no trace, or its time would count towards the window once
        // the function is enabled again.
        QVERIFY(!sp.contains(QStringLiteral("kLastTouchSecurityTimeSpKey")));
        QTest::ignoreMessage(QtInfoMsg, "changeSecurityMode disable");
        // The stored flag is true, so asking for false would show if the call wrote anything; it
        // has to stay true.
        f.proxyChoice().changeSecurityMode(false);
        QVERIFY(sp.getBool(QStringLiteral("kEnableSecuritySpKey")));
    }

    void sEnableGPT4() {
        AppGlobalsFixture f;
        QVERIFY(GlobalRemoteConfig::sEnableGPT4(false, *f.platform));  // no entry: on
        useFunctions({fn("EnableGPT4", 1.0)});
        QVERIFY(!GlobalRemoteConfig::sEnableGPT4(false, *f.platform));  // visitor: needLogin
        QVERIFY(GlobalRemoteConfig::sEnableGPT4(true, *f.platform));    // the account's own flag
        // sEnableGPT4() takes no user id and reads the process-wide one. It is set last because
        // the checks above need a visitor.
        setCurrentUserId(QStringLiteral("u1"));
        QVERIFY(GlobalRemoteConfig::sEnableGPT4(false, *f.platform));
    }

    // The tail keeps its order. A request for more elements than there are, 9 out of 5, returns
    // the whole list.
    void getLastNElements() {
        const QList<int> five{1, 2, 3, 4, 5};
        QCOMPARE(GlobalRemoteConfig::getLastNElements(five, 3), (QList<int>{3, 4, 5}));
        QCOMPARE(GlobalRemoteConfig::getLastNElements(five, 5), five);
        QCOMPARE(GlobalRemoteConfig::getLastNElements(five, 9), five);
        QCOMPARE(GlobalRemoteConfig::getLastNElements(five, 0), QList<int>{});
    }
};

// The generated main() uses QCoreApplication, so no display is needed. The .moc include after it
// is required because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_GlobalRemoteConfig)
#include "tst_global_remote_config.moc"
#include "support/process_services.h"
