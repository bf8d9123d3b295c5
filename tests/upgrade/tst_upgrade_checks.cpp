// The decisions of the upgrade package on a fake clock and in-memory preferences: when the update
// dialog opens, the unusable-version notice, announcements and the ravo guide, and size texts.
#include <QDateTime>
#include <QTest>

#include "upgrade/announcement_checker.h"
#include "upgrade/update_dialog.h"
#include "upgrade/upgrade_checker.h"
#include "upgrade_fixture.h"

// Each test makes its own UpgradeFixture, so preferences, clock and toasts start fresh. f.config()
// puts a configuration in place, and remoteConfig() is read again for each check, so a later
// f.config() in the same test applies from the next check on.
class TestUpgradeChecks : public QObject {
    Q_OBJECT

    static qint64 localMs(int day, int hour, int minute = 0) {
        // Built in the machine's local time zone, because the rule under test is about local
        // midnight. The month is fixed, so only day and time vary.
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute)).toMSecsSinceEpoch();
    }
    // Makes a new UpgradeChecker for each call. Whatever carries over from one check to the next
    // must therefore come from the fixture's services, such as the preferences, and not from the
    // checker.
    static std::optional<AppUpdateCheckResult> check(const UpgradeFixture &f, bool force = false, bool toast = false) {
        return UpgradeChecker(f.services).checkUpgrade(remoteConfig(), force, toast);
    }

private slots:
    void newerVersionOpensTheDialogWithItsTexts() {
        // The default fixture runs 1.8.3 and takes its download address from androidUrl, as the
        // checks below show.
        UpgradeFixture f;
        f.config({.version = QStringLiteral("1.8.4"),
                  .androidUrl = QStringLiteral("https://x/a.apk"),
                  .versionExtraContent = QStringLiteral("修复若干问题")});
        const auto result = check(f);
        QVERIFY(result);
        QVERIFY(result->shouldUpdate);
        QCOMPARE(result->currentVersion, QStringLiteral("1.8.3"));
        QCOMPARE(result->latestVersion, QStringLiteral("1.8.4"));
        QCOMPARE(result->url, QStringLiteral("https://x/a.apk"));
        QCOMPARE(result->extraContent, QStringLiteral("修复若干问题"));
        QVERIFY(f.toasts->shown.isEmpty());
    }

    void iosReadsItsOwnVersion() {
        UpgradeFixture f(QStringLiteral("ios"));
        // The general version is newer but the iOS one equals the running 1.8.3, so nothing opens.
        // The second configuration swaps this, and a checker reading the wrong field would fail
        // both halves.
        f.config({.version = QStringLiteral("1.8.4"), .iOSVersion = QStringLiteral("1.8.3")});
        QVERIFY(!check(f));
        f.config({.version = QStringLiteral("1.8.3"), .iOSVersion = QStringLiteral("1.9.0")});
        QCOMPARE(check(f)->latestVersion, QStringLiteral("1.9.0"));
    }

    // An answer at 23:50 keeps the dialog away until midnight, not for 24 hours; force ignores it.
    void answeredDialogWaitsForTheNextLocalMidnight() {
        UpgradeFixture f;
        f.config({.version = QStringLiteral("1.8.4")});
        // The dialog was last answered on the 10th at 23:50, and all the cases below are measured
        // against this one stored time.
        f.prefs->setInt(UpgradeChecker::kLastShowDialogTimeKey, localMs(10, 23, 50));
        const struct {
            qint64 now;
            bool force;
            bool opens;
        } cases[] = {
            {localMs(10, 23, 55), false, false}, {localMs(11, 0, 0) - 1, false, false},
            {localMs(11, 0, 0), false, true},    {localMs(11, 9, 0), false, true},
            {localMs(10, 23, 55), true, true},
        };
        // The cases sit on both sides of the limit: one millisecond before midnight stays closed,
        // and midnight itself opens, only ten minutes after the answer. A check does not count as
        // an answer, so the case at 9:00 still opens after the one at 0:00 did.
        for (const auto &c : cases) {
            f.clock->set(c.now);
            QCOMPARE(bool(check(f, c.force)), c.opens);
        }
    }

    void upToDateSaysSoOnlyWhenAsked() {
        UpgradeFixture f(QStringLiteral("windows"), QStringLiteral("1.8.4"));
        f.config({.version = QStringLiteral("1.8.4")});
        // force is set in both calls, so the waiting rule cannot be the reason for the empty
        // result. Only the last argument differs, and it alone decides whether the toast appears.
        QVERIFY(!check(f, true, false));
        QVERIFY(f.toasts->shown.isEmpty());
        QVERIFY(!check(f, true, true));
        QCOMPARE(f.toasts->texts(), QStringList{QStringLiteral("当前已是最新版本!")});
        QCOMPARE(f.toasts->shown.first().kind, ToastKind::Success);
    }

    void minAppVersionNotice_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("shown");
        QTest::newRow("older") << "1.6.3"
                               << "1.6.4" << true;
        QTest::newRow("same") << "1.6.4"
                              << "1.6.4" << false;
        QTest::newRow("newer") << "2.0.0"
                               << "1.6.4" << false;
        // An empty minimum disables the notice, however old the running version is.
        QTest::newRow("switched off") << "1.0.0"
                                      << "" << false;
    }
    // The minimum itself is still allowed: 1.6.4 against 1.6.4 shows nothing, and 1.6.3 does.
    void minAppVersionNotice() {
        QFETCH(QString, running);
        QFETCH(QString, minimum);
        QFETCH(bool, shown);
        UpgradeFixture f(QStringLiteral("linux"), running);
        f.config({.minAppVersionString = minimum, .minAppVersionContent = QStringLiteral("旧版本已不可用")});
        // Called without the fixture's services, so unlike the announcements this notice has no
        // stored count that could use it up.
        const auto panel = AnnouncementChecker::checkMinAppVersion(remoteConfig());
        QCOMPARE(bool(panel), shown);
        if (panel)
            QCOMPARE(*panel, (AnnouncementPanel{QStringLiteral("APP不可用,请尽快升级"),
                                                QStringLiteral("旧版本已不可用"), QStringLiteral("确定")}));
    }

    // How many of `checks` calls in scene show the announcement, on os.
    void announcement_data() {
        // os and scene describe the caller; showScene, platform and popTimes describe the
        // announcement. When both platform and scene match, shownOf4 is popTimes limited to the
        // range 0 to 4; otherwise it is 0.
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("showScene");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("popTimes");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<int>("shownOf4");
        // An empty showScene stands for the login page. This row and the next differ only in the
        // calling scene, and the result goes from 1 to 0.
        QTest::newRow("empty scene is login, on windows") << "windows"
                                                          << ""
                                                          << "android|windows" << 1 << "login" << 1;
        QTest::newRow("not on the login page") << "windows"
                                               << ""
                                               << "android|windows" << 1 << "init" << 0;
        QTest::newRow("not on macos") << "macos"
                                      << ""
                                      << "android|windows" << 1 << "login" << 0;
        // "all" matches whatever the system is. With popTimes at 3, the first three of the four
        // calls show the announcement and the fourth does not.
        QTest::newRow("all platforms") << "linux"
                                       << "question"
                                       << "all" << 3 << "question" << 3;
        QTest::newRow("pop twice") << "android"
                                   << "init"
                                   << "all" << 2 << "init" << 2;
        QTest::newRow("pop 0 is off") << "linux"
                                      << "login"
                                      << "all" << 0 << "login" << 0;
        // A negative count behaves like 0 and does not mean "without limit".
        QTest::newRow("negative pop is off") << "linux"
                                             << "login"
                                             << "all" << -1 << "login" << 0;
    }
    void announcement() {
        QFETCH(QString, os);
        QFETCH(QString, showScene);
        QFETCH(QString, platform);
        QFETCH(int, popTimes);
        QFETCH(QString, scene);
        QFETCH(int, shownOf4);
        UpgradeFixture f(os);
        const AnnouncementRemoteConfig a{QStringLiteral("k1"), QStringLiteral("新功能上线"), popTimes, platform,
                                         showScene};
        f.config({.announcementRemoteConfig = a});
        int shown = 0;
        // A new checker is made on each pass, so the number of times shown has to survive in the
        // preferences and not in the object.
        for (int i = 0; i < 4; ++i) {
            const auto panel = AnnouncementChecker(f.services).checkAnnouncement(remoteConfig(), scene);
            if (!panel) continue;
            ++shown;
            QCOMPARE(*panel, (AnnouncementPanel{QStringLiteral("星屿公告"), QStringLiteral("新功能上线"),
                                                QStringLiteral("确定")}));
        }
        QCOMPARE(shown, shownOf4);
    }

    // The count belongs to the key: a new key shows again to those who saw the old one.
    void announcementCountIsPerKey() {
        UpgradeFixture f(QStringLiteral("linux"));
        // The scene is left empty here and the calls below name none, which still counts as a
        // match.
        f.config({.announcementRemoteConfig = AnnouncementRemoteConfig{
                      QStringLiteral("a"), QStringLiteral("x"), 1, QStringLiteral("all"), {}}});
        QVERIFY(AnnouncementChecker(f.services).checkAnnouncement(remoteConfig()));
        QVERIFY(!AnnouncementChecker(f.services).checkAnnouncement(remoteConfig()));
        // The stored name is a fixed prefix followed directly by the announcement's key, here "a".
        // The value is 1 after two calls, because a refused call is not counted. A change to the
        // prefix would make existing users see old announcements again.
        QCOMPARE(f.prefs->getInt(QStringLiteral("announcementRemoteConfigSpKeya")), 1);
        f.config({.announcementRemoteConfig = AnnouncementRemoteConfig{
                      QStringLiteral("b"), QStringLiteral("y"), 1, QStringLiteral("all"), {}}});
        QVERIFY(AnnouncementChecker(f.services).checkAnnouncement(remoteConfig()));
    }

    void autoCodeGuide() {
        UpgradeFixture f(QStringLiteral("linux"));
        AutoCodeParam param;
        param.enableGuild = true;
        // Allows two showings, so of the three calls below the last one must come back empty.
        param.guildShowTimes = 2;
        param.guildImageUrl = QStringLiteral("http://127.0.0.1/static/guide.png");
        f.config({.autoCodeParam = param});
        const auto first = AnnouncementChecker(f.services).checkAutoCodeGuild(remoteConfig());
        QVERIFY(first);
        QCOMPARE(first->title, QStringLiteral("全新“ravo\"，创建专属应用！"));
        QCOMPARE(first->button, QStringLiteral("知道了"));
        QVERIFY(first->isImage);
        // For an image panel, content carries the address of the picture instead of text.
        QCOMPARE(first->content, param.guildImageUrl);
        QVERIFY(AnnouncementChecker(f.services).checkAutoCodeGuild(remoteConfig()));
        QVERIFY(!AnnouncementChecker(f.services).checkAutoCodeGuild(remoteConfig()));

        // Off: the guide switched off, or the "EnableAutoCode" switch off for a visitor.
        f.prefs->remove(AnnouncementChecker::kAutoCodeGuildSpKey);
        param.enableGuild = false;
        f.config({.autoCodeParam = param});
        QVERIFY(!AnnouncementChecker(f.services).checkAutoCodeGuild(remoteConfig()));
        // The guide is switched on again, so the only thing left that can hold it back is the
        // function switch.
        param.enableGuild = true;
        f.config({.newFunctionList = QList<NewFunction>{fn("EnableAutoCode", 1.0)}, .autoCodeParam = param});
        QVERIFY(!AnnouncementChecker(f.services).checkAutoCodeGuild(remoteConfig()));
        // Neither refusal was counted: the value is still at its fallback of 0 after the removal
        // above.
        QCOMPARE(f.prefs->getInt(AnnouncementChecker::kAutoCodeGuildSpKey), 0);
    }

    void convertFileSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Kb is the smallest unit, so zero bytes are shown in it too.
        QTest::newRow("0") << qint64(0) << "0.00 Kb";
        // 1023 / 1024 is 0.999, which rounds to 1.00 at two decimals.
        QTest::newRow("1023") << qint64(1023) << "1.00 Kb";
        QTest::newRow("1536") << qint64(1536) << "1.50 Kb";
        QTest::newRow("1 Mb") << qint64(1048576) << "1.00 Mb";
        // The unit is chosen from the byte count before rounding: one byte below 1 Gb is still Mb,
        // and 1073741823 / 1048576 then rounds up to 1024.00.
        QTest::newRow("just under 1 Gb") << qint64(1073741823) << "1024.00 Mb";
        QTest::newRow("1 Gb") << qint64(1073741824) << "1.00 Gb";
        // The 5 is widened first because the product, 5368709120, does not fit in 32 bits.
        QTest::newRow("5 Gb") << qint64(5) * 1073741824 << "5.00 Gb";
    }
    void convertFileSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // Static, so the size texts are checked without building a dialog.
        QCOMPARE(UpdateDialog::convertFileSize(bytes), text);
    }
};

// Starts only a core application, so the tests run on a machine without a display.
QTEST_GUILESS_MAIN(TestUpgradeChecks)
#include "tst_upgrade_checks.moc"
