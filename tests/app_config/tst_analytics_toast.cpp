#include "app/platform/analytics_sink.h"
#include "app/platform/toast_sink.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "app_globals_fixture.h"

#include <QtTest>
#include <stdexcept>

namespace {

struct RecordingAnalytics : AnalyticsSink {
    QList<std::pair<QString, QVariantMap>> events;
    QStringList errors, pages;
    void event(const QString &id, const QVariantMap &attributes) override { events.append({id, attributes}); }
    void reportError(const QString &text) override { errors << text; }
    void signIn(const QString &) override {}
    void signOff() override {}
    void pageStart(const QString &page) override { pages << "start:" + page; }
    void pageEnd(const QString &page) override { pages << "end:" + page; }
};

struct ThrowingAnalytics : RecordingAnalytics {
    int attempts = 0;
    void event(const QString &, const QVariantMap &) override {
        ++attempts;
        throw std::runtime_error("sdk down");
    }
    void reportError(const QString &) override {
        ++attempts;
        throw std::runtime_error("sdk down");
    }
};

struct RecordingToasts : ToastSink {
    struct Shown {
        ToastKind kind;
        QString text;
        double seconds;
        QColor background;
    };
    QList<Shown> shown;
    void show(ToastKind kind, const QString &text, double seconds, const QColor &background) override {
        shown.append({kind, text, seconds, background});
    }
};

}  // namespace

class tst_AnalyticsToast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { DeploymentSettings::current(); }

    void sentOnlyOnPhones_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<bool>("sent");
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
        auto sink = std::make_shared<RecordingAnalytics>();
        setAppAnalyticsSink(sink);
        LegacyLoggingUploader::onEventTwo(QStringLiteral("ask"), QStringLiteral("chatpage_online"), 0,
                                          QStringLiteral("{\"useGPT4\":true}"));
        LegacyLoggingUploader::onEvent(QStringLiteral("check_update"), QStringLiteral("about"));
        LegacyLoggingUploader::onError(QStringLiteral("systemMessage"), QStringLiteral("boom"));
        LegacyUmengMixin::startPage(QStringLiteral("my"));
        QCOMPARE(sink->events.size(), sent ? 2 : 0);
        QCOMPARE(sink->errors, sent ? QStringList{QStringLiteral("systemMessage:boom")} : QStringList{});
        QCOMPARE(sink->pages.size(), sent ? 1 : 0);
    }

    void eventCarriesFourMembers() {
        AppGlobalsFixture f(QStringLiteral("android"));
        auto sink = std::make_shared<RecordingAnalytics>();
        setAppAnalyticsSink(sink);
        LegacyLoggingUploader::onEventOne(QStringLiteral("clean"), QStringLiteral("chatpage_online"), 0);
        const QVariantMap visitor{{"page_name", "chatpage_online"}, {"status", 0}, {"extra_info", ""}, {"user_id", ""}};
        QCOMPARE(sink->events.at(0).first, QStringLiteral("clean"));
        QCOMPARE(sink->events.at(0).second, visitor);

        setCurrentUserId(QStringLiteral("u42"));
        LegacyLoggingUploader::onEvent(QStringLiteral("log_out"), QStringLiteral("my"));
        const QVariantMap user{{"page_name", "my"}, {"status", 1}, {"extra_info", ""}, {"user_id", "u42"}};
        QCOMPARE(sink->events.at(1).second, user);

        QCOMPARE(LoggingUploader::chatPageName(), QStringLiteral("chatpage_online"));
        setPrivateKeyMode(true);
        QCOMPARE(LoggingUploader::chatPageName(), QStringLiteral("chatpage_offline"));
    }

    void umActions() {
        AppGlobalsFixture f(QStringLiteral("ios"));
        auto sink = std::make_shared<RecordingAnalytics>();
        setAppAnalyticsSink(sink);
        LegacyUmActions::saveHistory();
        LegacyUmActions::shareSaveSession();
        LegacyUmActions::editHistory();
        LegacyUmActions::deleteHistory();
        LegacyUmActions::useHistory();
        QStringList sent;
        for (const auto &[id, map] : sink->events) sent << id + "@" + map.value("page_name").toString();
        QCOMPARE(sent, (QStringList{"save_chatlog@chatpage_online", "export_chatlog_directly@chatpage_online",
                                    "edit_chatlog@history_log", "delete_chatlog@history_log",
                                    "use_saved_chatlog@read_history_log"}));
    }

    void sdkFailuresAreSwallowed() {
        AppGlobalsFixture f(QStringLiteral("android"));
        auto sink = std::make_shared<ThrowingAnalytics>();
        setAppAnalyticsSink(sink);
        QVERIFY_THROWS_NO_EXCEPTION(
            LegacyLoggingUploader::onEvent(QStringLiteral("copy"), QStringLiteral("chatpage_online")));
        QVERIFY_THROWS_NO_EXCEPTION(LegacyLoggingUploader::onError(QStringLiteral("tag"), QStringLiteral("text")));
        QCOMPARE(sink->attempts, 2);  // both reached the SDK, which threw
    }

    void toasts() {
        AppGlobalsFixture f;
        auto sink = std::make_shared<RecordingToasts>();
        setAppToastSink(sink);
        LegacyToast::success(QStringLiteral("保存成功"));
        LegacyToast::error(QStringLiteral("失败"));
        LegacyToast::warning(QStringLiteral("注意"));
        LegacyToast::toast(QStringLiteral("普通"));
        LegacyToast::toast(QStringLiteral("蓝色"), QColor(Qt::blue), 3);
        LegacyToast::successD(QStringLiteral("久一点"), 5);
        LegacyToast::successLong();
        QCOMPARE(sink->shown.size(), 7);
        const auto &s = sink->shown;
        QCOMPARE(s[0].kind, ToastKind::Success);
        QCOMPARE(s[0].seconds, 2.0);
        QCOMPARE(s[0].background, Toast::successColor());
        QCOMPARE(s[1].kind, ToastKind::Error);
        QCOMPARE(s[1].background, Toast::errorColor());
        QCOMPARE(s[2].kind, ToastKind::Warning);
        QCOMPARE(s[2].background, Toast::warningColor());
        QCOMPARE(s[3].kind, ToastKind::Plain);
        QCOMPARE(s[3].background, Toast::themeColor());
        QCOMPARE(s[3].seconds, 2.0);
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
        QVERIFY(Toast::errorColor().red() > Toast::errorColor().green());
        QVERIFY(Toast::warningColor().red() > Toast::warningColor().blue());
    }
};

QTEST_GUILESS_MAIN(tst_AnalyticsToast)
#include "tst_analytics_toast.moc"
