// The update dialog's rules per platform, with real downloads from a loopback server.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/platform/storage_permission.h"
#include "support/fake_http_server.h"
#include "upgrade/update_dialog.h"
#include "upgrade/update_platform.h"
#include "upgrade_fixture.h"

namespace {

// Records what the dialog asks of the system; the updater's events are driven by the test. Like
// the real updater it starts only for an address it can fetch, and never a second download while
// one runs (a start then is recorded and refused).
class RecordingUpdatePlatform : public UpdatePlatform {
public:
    explicit RecordingUpdatePlatform(QString dir) : dir(std::move(dir)) {}
    void openUrl(const QString &url) override { opened << url; }
    void openFolder(const QString &folder) override { folders << folder; }
    QString downloadDir() const override { return dir; }
    bool startUpdater(const QString &url, const QString &fileName, OnUpdaterEvent handler) override {
        // Recorded before the checks, so refused starts show up in the list too, in the form
        // "url|fileName".
        updaterStarts << url + QLatin1Char('|') + fileName;
        const QUrl source(url);
        // An empty address gives an invalid QUrl, and text without a scheme is turned down as
        // well.
        if (!source.isValid() || source.scheme().isEmpty() || running) return false;
        running = true;
        // Tests call onEvent to play the part of the updater. The wrapper fails the test when an
        // event comes before a start was accepted or after stopUpdater().
        onEvent = [this, handler = std::move(handler)](const AppUpdaterEvent &event) {
            QVERIFY2(running, "an event of an updater that is not running");
            handler(event);
        };
        return true;
    }
    void stopUpdater() override {
        ++stops;
        running = false;
    }

    QString dir;
    QStringList opened, folders, updaterStarts;
    int stops = 0;
    // True from an accepted start until stopUpdater().
    bool running = false;
    OnUpdaterEvent onEvent;
};

// The offer that Env passes to the dialog: 1.8.3 runs, 1.8.4 is available. The address uses the
// reserved .invalid domain, which never resolves, so nothing could be fetched from it by accident.
AppUpdateCheckResult result() {
    AppUpdateCheckResult r;
    r.shouldUpdate = true;
    r.currentVersion = QStringLiteral("1.8.3");
    r.latestVersion = QStringLiteral("1.8.4");
    r.url = QStringLiteral("https://example.invalid/lumo.apk");
    r.extraContent = QStringLiteral("修复若干问题");
    return r;
}

}  // namespace

// Each test builds a dialog for one operating system, presses its buttons through confirm(),
// cancel() and back(), and reads the outcome from three places: the dialog's own texts, the toasts
// in the fixture and the calls noted by RecordingUpdatePlatform. Windows downloads from the local
// server, Android hands the work to the platform's updater, and macOS and Linux open an address in
// the browser.
class TestUpdateDialog : public QObject {
    Q_OBJECT

    struct Env {
        // The order of these members matters. platform is initialised from tmp, and dialog comes
        // last so that it is destroyed first, while the services, platform and storage it was
        // given still exist.
        UpgradeFixture f;
        QTemporaryDir tmp;
        FakeHttpServer server;
        // Only a path is formed here; the directory itself is not created by Env.
        RecordingUpdatePlatform platform{tmp.filePath(QStringLiteral("download"))};
        RecordingStoragePermission storage{true};
        std::unique_ptr<UpdateDialog> dialog;
        explicit Env(const QString &os) : f(os) {
            // Has to run before the configuration below, since server.url() needs the port the
            // server listens on.
            server.start();
            f.config({.macUrl = QStringLiteral("https://x/mac.dmg"),
                      .windowsUrl = server.url(QStringLiteral("/pkg/xingyu-1.8.4.zip")).toString(),
                      .officialWebsite = QStringLiteral("https://xingyu.example")});
            dialog = std::make_unique<UpdateDialog>(f.services, result(), &platform, &storage);
        }
        // Returns -1 when no answer has been stored, which cannot be confused with the clock
        // values the tests set.
        qint64 answeredAt() const { return f.prefs->getInt(UpgradeChecker::kLastShowDialogTimeKey, -1); }
    };

private slots:
    void notStartedShowsTheQuestion() {
        Env e(QStringLiteral("windows"));
        QCOMPARE(e.dialog->title(), QStringLiteral("发现新版本"));
        QCOMPARE(e.dialog->body(), QStringLiteral("检测到当前版本为 1.8.3，是否升级到 1.8.4 版本？\n修复若干问题"));
        QVERIFY(e.dialog->back());
        QSignalSpy closed(e.dialog.get(), &UpdateDialog::closeRequested);
        // Set after the dialog was built, so the stored 1234 proves that the time of the answer is
        // kept and not the time of opening.
        e.f.clock->set(1234);
        e.dialog->cancel();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(e.answeredAt(), 1234);
    }

    // A Windows download: progress with sizes, "取消", back and a second "确定" refused meanwhile,
    // then "下载完成" with the folder, and "确定" opens it.
    void windowsDownloadRunsToTheFolder() {
        Env e(QStringLiteral("windows"));
        // The rest of the package waits for the test: the dialog stays at a quarter meanwhile.
        auto rest = std::make_shared<FakeGate>();
        // 256 KiB go out at once and 768 KiB wait for the gate. Of 1 MiB in total that is 25%, the
        // value the progress holds until the gate opens.
        e.server.route("GET", QStringLiteral("/pkg/xingyu-1.8.4.zip"))
            .piece(QByteArray(256 * 1024, 'a'))
            .piece(QByteArray(768 * 1024, 'b'), rest);
        QSignalSpy closed(e.dialog.get(), &UpdateDialog::closeRequested);
        e.dialog->confirm();
        QCOMPARE(e.dialog->title(), QStringLiteral("下载中"));
        QTRY_COMPARE_WITH_TIMEOUT(e.dialog->progress(), 25.0, 5000);
        QCOMPARE(e.dialog->body(), QString());
        QCOMPARE(e.dialog->percentText(), QStringLiteral("25.0%"));
        QCOMPARE(e.dialog->sizeText(), QStringLiteral("256.00 Kb/1.00 Mb"));

        e.dialog->cancel();
        // back() returning false means the dialog may not be left now; before the download the
        // same call returned true.
        QVERIFY(!e.dialog->back());
        e.dialog->confirm();
        // Three attempts to leave or restart have produced two toasts, and neither a close request
        // nor a second fetch.
        QCOMPARE(e.f.toasts->texts(),
                 (QStringList{QStringLiteral("请等待下载完成"), QStringLiteral("请等待下载完成")}));
        QCOMPARE(closed.size(), 0);
        QCOMPARE(e.server.requestsTo(QStringLiteral("/pkg/xingyu-1.8.4.zip")).size(), 1);
        QCOMPARE(e.dialog->progress(), 25.0);

        rest->open();
        QTRY_COMPARE_WITH_TIMEOUT(e.dialog->progress(), 100.0, 5000);
        QCOMPARE(e.dialog->title(), QStringLiteral("下载完成"));
        QCOMPARE(e.dialog->body(), QStringLiteral("下载完成，点击确定，进入目录，解压使用新版本。\n") + e.platform.dir);
        QFile file(QDir(e.platform.dir).filePath(QStringLiteral("xingyu-1.8.4.zip")));
        // Polled, because a progress of 100 is not taken as proof that the file is already in
        // place under its final name.
        QTRY_VERIFY(file.exists());
        QCOMPARE(file.size(), 1024 * 1024);
        e.dialog->confirm();
        QCOMPARE(e.platform.folders, QStringList{e.platform.dir});
        QCOMPARE(closed.size(), 1);
    }

    // A download that breaks off is reported, leaves no file, and the dialog can be closed.
    void failedDownloadIsReportedAndClosable() {
        Env e(QStringLiteral("windows"));
        // The answer is 4096 bytes long and is cut after 2000, that is after the whole first piece
        // and 976 bytes of the second, so the download has really begun when it breaks.
        e.server.route("GET", QStringLiteral("/pkg/xingyu-1.8.4.zip"))
            .piece(QByteArray(1024, 'a'))
            .piece(QByteArray(3072, 'b'), 200)
            .closeAfterBodyBytes(2000);
        e.dialog->confirm();
        QTRY_VERIFY_WITH_TIMEOUT(e.f.toasts->texts().contains(UpdateDialog::kFailedText), 5000);
        // The dialog returns to its question with the progress reset, and the failure text is now
        // part of the body.
        QCOMPARE(e.dialog->progress(), 0.0);
        QCOMPARE(e.dialog->title(), QStringLiteral("发现新版本"));
        QVERIFY(e.dialog->body().contains(UpdateDialog::kFailedText));
        QVERIFY(!QFile::exists(QDir(e.platform.dir).filePath(QStringLiteral("xingyu-1.8.4.zip"))));
        // Created only now, so it counts the close that cancel() asks for and nothing from the
        // failure itself.
        QSignalSpy closed(e.dialog.get(), &UpdateDialog::closeRequested);
        e.dialog->cancel();
        QCOMPARE(closed.size(), 1);
    }

    void missingPackageIsAFailure() {
        Env e(QStringLiteral("windows"));
        // Replaces the registered answer as a whole through the reference that route() returns. A
        // 404 also carries a body, and that text must not pass for a downloaded package.
        e.server.route("GET", QStringLiteral("/pkg/xingyu-1.8.4.zip")) = FakeResponse::text(404, "no such file");
        e.dialog->confirm();
        QTRY_VERIFY_WITH_TIMEOUT(e.f.toasts->texts().contains(UpdateDialog::kFailedText), 5000);
        QVERIFY(e.dialog->back());
    }

    // Platforms that hand over to the browser: what opens and what is said.
    void browserPlatforms_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QStringList>("toasts");
        // macOS opens the package itself, and the toast names the website as a fallback. Linux
        // opens the website directly and says nothing.
        QTest::newRow("macos") << "macos"
                               << "https://x/mac.dmg"
                               << QStringList{
                                      QStringLiteral("正在跳转浏览器，自动下载最新版本应用，请允许浏览器下载。如果下载"
                                                     "失败，请到官网下载最新版本：https://xingyu.example")};
        QTest::newRow("linux") << "linux"
                               << "https://xingyu.example" << QStringList{};
    }
    void browserPlatforms() {
        QFETCH(QString, os);
        QFETCH(QString, opened);
        QFETCH(QStringList, toasts);
        Env e(os);
        e.f.clock->set(777);
        QSignalSpy closed(e.dialog.get(), &UpdateDialog::closeRequested);
        e.dialog->confirm();
        QCOMPARE(e.platform.opened, QStringList{opened});
        QCOMPARE(e.f.toasts->texts(), toasts);
        QCOMPARE(closed.size(), 1);
        // Handing over to the browser counts as an answer: the time is stored just as it is after
        // cancel().
        QCOMPARE(e.answeredAt(), 777);
    }

    void androidUpdaterClosesWhenDone() {
        Env e(QStringLiteral("android"));
        QSignalSpy closed(e.dialog.get(), &UpdateDialog::closeRequested);
        e.dialog->confirm();
        QCOMPARE(e.platform.updaterStarts, QStringList{QStringLiteral("https://example.invalid/lumo.apk|lumo.apk")});
        // 50 percent of 2048 bytes is 1024, which gives "1.00 Kb/2.00 Kb". The event carries the
        // total and the percentage, so the received size has to be worked out from them.
        e.platform.onEvent({2048, 50, 2});
        QCOMPARE(e.dialog->sizeText(), QStringLiteral("1.00 Kb/2.00 Kb"));
        QCOMPARE(e.dialog->title(), QStringLiteral("下载中"));
        e.dialog->confirm();
        // A second confirm() during the download never reaches the platform, where even a refused
        // start would have been recorded.
        QCOMPARE(e.platform.updaterStarts.size(), 1);
        e.platform.onEvent({2048, 100, AppUpdaterEvent::kSuccessful});
        QCOMPARE(e.dialog->progress(), 100.0);
        QCOMPARE(closed.size(), 1);
        // The dialog stops the updater itself once it reports success.
        QCOMPARE(e.platform.stops, 1);
    }

    // An address the updater cannot fetch: it does not start, the dialog says so and stays open.
    void androidUpdaterThatCannotStart() {
        // Built by hand because Env always uses the offer from result(), which has an address.
        UpgradeFixture f(QStringLiteral("android"));
        QTemporaryDir tmp;
        RecordingUpdatePlatform platform(tmp.path());
        RecordingStoragePermission storage{true};
        AppUpdateCheckResult noAddress = result();
        noAddress.url.clear();
        UpdateDialog dialog(f.services, noAddress, &platform, &storage);
        QSignalSpy closed(&dialog, &UpdateDialog::closeRequested);
        dialog.confirm();
        // The start is attempted with an empty address and refused by the platform, so the dialog
        // has to act on the returned false. The file name is still lumo.apk, which shows that it
        // is not taken from the address.
        QCOMPARE(platform.updaterStarts, QStringList{QStringLiteral("|lumo.apk")});
        QVERIFY(!platform.running);
        QVERIFY(!dialog.downloading());
        QCOMPARE(dialog.progress(), 0.0);
        QCOMPARE(f.toasts->texts(), QStringList{UpdateDialog::kNoPermissionText});
        // Stays open here, whereas a refused storage permission shows the same text and closes the
        // dialog.
        QCOMPARE(closed.size(), 0);
    }

    void androidAsksForTheStoragePermission_data() {
        QTest::addColumn<bool>("grant");
        QTest::newRow("granted") << true;
        QTest::newRow("refused") << false;
    }
    void androidAsksForTheStoragePermission() {
        QFETCH(bool, grant);
        Env e(QStringLiteral("android"));
        // The permission is not held at first, and a request for it is answered with grant.
        e.storage.set(false, grant);
        QSignalSpy closed(e.dialog.get(), &UpdateDialog::closeRequested);
        e.dialog->confirm();
        QCOMPARE(e.storage.requests(), 1);
        if (grant) {
            QCOMPARE(e.platform.updaterStarts.size(), 1);
            QVERIFY(e.dialog->downloading());
            QVERIFY(e.f.toasts->texts().isEmpty());
            // With the permission granted the same confirm() goes on to the download, with no
            // second press, and the dialog stays open to show it.
            QCOMPARE(closed.size(), 0);
        } else {
            QCOMPARE(e.f.toasts->texts(), QStringList{UpdateDialog::kNoPermissionText});
            QCOMPARE(closed.size(), 1);
            QVERIFY(e.platform.updaterStarts.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"
