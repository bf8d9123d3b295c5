/*
 * Checks what analytics and toast calls deliver to the sinks behind them. Each test builds its own
 * AppGlobalsFixture, takes the caller-side objects from its services, calls them and then reads
 * what the recording sinks stored, in call order. The platform name given to the fixture decides
 * whether analytics calls get through, so tests that expect events name a phone. The user id and
 * the private key mode are process-wide, which is why the fixture resets the process before and
 * after each test.
 */
#include "app/platform/analytics_sink.h"
#include "app/platform/toast_sink.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "app_globals_fixture.h"

#include <QtTest>
#include <stdexcept>

namespace {

// An analytics SDK that fails on every call.
struct ThrowingAnalytics : AnalyticsSink {
    // Raised before each throw, so a call whose exception is swallowed still leaves a trace.
    int attempts = 0;
    void event(const QString &, const QVariantMap &) override {
        ++attempts;
        throw std::runtime_error("sdk down");
    }
    void reportError(const QString &) override {
        ++attempts;
        throw std::runtime_error("sdk down");
    }
    // Sign-in and page calls return quietly; only event and reportError throw.
    void signIn(const QString &) override {}
    void signOff() override {}
    void pageStart(const QString &) override {}
    void pageEnd(const QString &) override {}
};

}  // namespace

class tst_AnalyticsToast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testDeployment(); }

    void sentOnlyOnPhones_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<bool>("sent");
        // QTest stores a plain literal as a QString, which matches the type of the "os" column.
        QTest::newRow("windows") << "windows" << false;
        QTest::newRow("macos") << "macos" << false;
        QTest::newRow("linux") << "linux" << false;
        QTest::newRow("android") << "android" << true;
        QTest::newRow("ios") << "ios" << true;
    }
    void sentOnlyOnPhones() {
        QFETCH(QString, os);
        QFETCH(bool, sent);
        AppGlobalsFixture f(os);
        const auto &sink = f.services.analytics;
        const AppServices services = f.services;
        services.analytics().onEventTwo(QStringLiteral("ask"), QStringLiteral("chatpage_online"), 0,
                                        QStringLiteral("{\"useGPT4\":true}"));
        services.analytics().onEvent(QStringLiteral("check_update"), QStringLiteral("about"));
        services.analytics().onError(QStringLiteral("systemMessage"), QStringLiteral("boom"));
        services.umengMixin().startPage(QStringLiteral("my"));
        // Only the onEventTwo and onEvent calls count as events, hence 2. The error is recorded
        // apart as "tag:text" and the page start in its own list; on a desktop all three lists
        // stay empty.
        QCOMPARE(sink->events.size(), sent ? 2 : 0);
        QCOMPARE(sink->errors, sent ? QStringList{QStringLiteral("systemMessage:boom")} : QStringList{});
        QCOMPARE(sink->pageStarts.size(), sent ? 1 : 0);
    }

    void eventCarriesFourMembers() {
        AppGlobalsFixture f(QStringLiteral("android"));
        const auto &sink = f.services.analytics;
        const LoggingUploader uploader = f.services.services().analytics();
        uploader.onEventOne(QStringLiteral("clean"), QStringLiteral("chatpage_online"), 0);
        // The whole map is compared, so an extra or missing member fails too. With nobody logged
        // in, user_id is present but empty.
        const QVariantMap visitor{{"page_name", "chatpage_online"}, {"status", 0}, {"extra_info", ""}, {"user_id", ""}};
        QCOMPARE(sink->events.at(0).id, QStringLiteral("clean"));
        QCOMPARE(sink->events.at(0).attributes, visitor);

        // The uploader was made before this call and still has to report "u42", so it must look up
        // the user id at each event and not keep the one from its creation. The event that follows
        // passes no status and is sent with 1.
        setCurrentUserId(QStringLiteral("u42"));
        uploader.onEvent(QStringLiteral("log_out"), QStringLiteral("my"));
        const QVariantMap user{{"page_name", "my"}, {"status", 1}, {"extra_info", ""}, {"user_id", "u42"}};
        QCOMPARE(sink->events.at(1).attributes, user);

        QCOMPARE(LoggingUploader::chatPageName(), QStringLiteral("chatpage_online"));
        // Comes last because the mode changes the page name for the rest of the process, until the
        // fixture's reset.
        setPrivateKeyMode(true);
        QCOMPARE(LoggingUploader::chatPageName(), QStringLiteral("chatpage_offline"));
    }

    void umActions() {
        AppGlobalsFixture f(QStringLiteral("ios"));
        const auto &sink = f.services.analytics;
        const UmActions actions = f.services.services().umActions();
        actions.saveHistory();
        actions.shareSaveSession();
        actions.editHistory();
        actions.deleteHistory();
        actions.useHistory();
        QStringList sent;
        // Joining id and page name lets one list comparison check the number, the order and the
        // page of the events. The binding goes by position, so a recorded event must keep exactly
        // two members, the id first.
        for (const auto &[id, map] : sink->events) sent << id + "@" + map.value("page_name").toString();
        QCOMPARE(sent, (QStringList{"save_chatlog@chatpage_online", "export_chatlog_directly@chatpage_online",
                                    "edit_chatlog@history_log", "delete_chatlog@history_log",
                                    "use_saved_chatlog@read_history_log"}));
    }

    void sdkFailuresAreSwallowed() {
        // A phone is needed here: on a desktop the calls would stop before the SDK, and the two
        // checks for no exception would pass without testing anything.
        AppGlobalsFixture f(QStringLiteral("android"));
        auto sink = std::make_shared<ThrowingAnalytics>();
        // Built by hand to put the failing sink in place of the fixture's recording one. The sink
        // is passed by reference and declared first, so it outlives the uploader.
        const LoggingUploader uploader(*sink, *f.platform);
        QVERIFY_THROWS_NO_EXCEPTION(uploader.onEvent(QStringLiteral("copy"), QStringLiteral("chatpage_online")));
        QVERIFY_THROWS_NO_EXCEPTION(uploader.onError(QStringLiteral("tag"), QStringLiteral("text")));
        QCOMPARE(sink->attempts, 2);  // both reached the SDK, which threw
    }

    void toasts() {
        AppGlobalsFixture f;
        const auto &sink = f.services.toasts;
        const Toast toast = f.services.services().toast();
        toast.success(QStringLiteral("保存成功"));
        toast.error(QStringLiteral("失败"));
        toast.warning(QStringLiteral("注意"));
        toast.toast(QStringLiteral("普通"));
        toast.toast(QStringLiteral("蓝色"), QColor(Qt::blue), 3);
        toast.successD(QStringLiteral("久一点"), 5);
        toast.successLong(remoteConfig().officialWebsite);
        // QCOMPARE leaves the test when it fails, so the indexes 0 to 6 below cannot run past the
        // end of the list.
        QCOMPARE(sink->shown.size(), 7);
        const auto &s = sink->shown;
        QCOMPARE(s[0].kind, ToastKind::Success);
        // No duration was passed, so this is the default of 2 seconds; the calls with 3 and 5 must
        // show those values instead, and successLong 10.
        QCOMPARE(s[0].seconds, 2.0);
        QCOMPARE(s[0].background, Toast::successColor());
        QCOMPARE(s[1].kind, ToastKind::Error);
        QCOMPARE(s[1].background, Toast::errorColor());
        QCOMPARE(s[2].kind, ToastKind::Warning);
        QCOMPARE(s[2].background, Toast::warningColor());
        QCOMPARE(s[3].kind, ToastKind::Plain);
        QCOMPARE(s[3].background, Toast::themeColor());
        QCOMPARE(s[3].seconds, 2.0);
        // A colour given by the caller replaces the theme colour that the plain toast before it
        // got.
        QCOMPARE(s[4].background, QColor(Qt::blue));
        QCOMPARE(s[4].seconds, 3.0);
        QCOMPARE(s[5].seconds, 5.0);
        QCOMPARE(s[5].background, Toast::successColor());
        QCOMPARE(s[6].seconds, 10.0);
        QCOMPARE(s[6].text,
                 QStringLiteral(
                     "正在跳转浏览器，自动下载最新版本应用，请允许浏览器下载。如果下载失败，请到官网下载最新版本：") +
                     remoteConfig().officialWebsite);
        // the colours tell the kinds apart
        QVERIFY(Toast::successColor().green() > Toast::successColor().red());
        // Comparing channels instead of exact values lets a shade change as long as its leading
        // channel stays the same.
        QVERIFY(Toast::errorColor().red() > Toast::errorColor().green());
        QVERIFY(Toast::warningColor().red() > Toast::warningColor().blue());
    }
};

// Starts a QCoreApplication without a GUI, which is enough because QColor is a plain value type.
// The .moc include after it is needed since the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_AnalyticsToast)
#include "tst_analytics_toast.moc"
#include "support/process_services.h"
