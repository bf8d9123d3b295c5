// Spell folders against the loopback object store: keys, the upload marker, the daily limit,
// failures, share pages and the share/save/preview procedures.
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "ai_chat/repository/auto_code/auto_code_steps.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/platform/toast_sink.h"
#include "support/coro_test.h"
#include "authentication/repository/app_writer_repository.h"
#include "support/fake_appwrite.h"
#include "support/fake_object_store.h"
#include "support/process_services.h"

namespace {

const QString kAnswer = QStringLiteral(
    "index.html\n```html\n<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
    "<body><script src=\"js/app.js\"></script></body></html>\n```\n"
    "style.css\n```css\nbody { color: red; }\n```\n"
    "js/app.js\n```javascript\nconsole.log('计算');\n```\n");

struct RecordingToasts : ToastSink {
    QList<QPair<ToastKind, QString>> shown;
    QList<double> seconds;
    void show(ToastKind kind, const QString &text, double d, const QColor &) override {
        shown.append({kind, text});
        seconds.append(d);
    }
};

struct FixedName : SpellNamePrompt {
    std::optional<QString> answer;
    QStringList asked;
    QCoro::Task<std::optional<QString>> askText(QString title, QString hint, QString button) override {
        asked = {title, hint, button};
        co_return answer;
    }
};

struct RecordingDevice : TextClipboard, UrlOpener, CredentialsRefresher {
    QString clipboard;
    QStringList opened;
    QList<bool> refreshes;
    void setText(const QString &text) override { clipboard = text; }
    void openUrl(const QString &url) override { opened.append(url); }
    QCoro::Task<> refresh(bool force) override {
        refreshes.append(force);
        co_return;
    }
};

// The body of a GET; the test fails (and "" comes back) when no answer came in time.
QByteArray httpGet(const QString &url) {
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !done.wait(10000)) {
        QTest::qFail(qPrintable("no answer in time: " + url), __FILE__, __LINE__);
        delete reply;
        return {};
    }
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

}  // namespace

class TestAutoCodeUpload : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { _store.reset(); }
    void signatureMatchesPublishedVectors();
    void folderUploadKeysAndMarker();
    void dailyLimit();
    void failedObjectLeavesFolderUnmarked();
    void refusedCredentials_data();
    void refusedCredentials();
    void noCredentials();
    void fileKeys_data();
    void fileKeys();
    void callbackHeadersOnlyWithAddress();
    void shareNamesAreShownAsText_data();
    void shareNamesAreShownAsText();
    void saveShowsSavedToast();
    void dismissedNameStopsEverything();
    void desktopPreview();
    void sharedSpellIsRegistered();

private:
    OssCredentials credentials() const;

    // A fresh store per case: what one case uploads is never seen by the next.
    std::unique_ptr<FakeObjectStore> _store;
    QTemporaryDir _dir;
    std::shared_ptr<FakeClock> _clock;
    std::shared_ptr<MemoryPreferences> _prefs;
    std::shared_ptr<RecordingToasts> _toasts;
};

void TestAutoCodeUpload::init() {
    resetGlobals();
    _store = std::make_unique<FakeObjectStore>();
    QVERIFY(_store->start());
    // Every test starts with no spell folders.
    QDir(_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(_dir.path()));
    AutoCodeSteps::setSupportDir(_dir.path());
    _clock = std::make_shared<FakeClock>(QDateTime(QDate(2023, 8, 10), QTime(9, 0)).toMSecsSinceEpoch());
    _prefs = std::make_shared<MemoryPreferences>();
    _toasts = std::make_shared<RecordingToasts>();
    setAppClock(_clock);
    setAppPreferences(_prefs);
    setAppToastSink(_toasts);
    AutoCodeParam param;
    param.shareBaseUrl = _store->publicBaseUrl();
    param.autoCodeShareDayLimit = 50;
    setRemoteConfig(remoteConfig().copyWith({.autoCodeParam = param}));
}

OssCredentials TestAutoCodeUpload::credentials() const {
    return OssCredentials{_store->accessKeyId(),   _store->accessKeySecret(),
                          _store->securityToken(), QStringLiteral("2099-01-01T00:00:00Z"),
                          _store->endpoint(),      _store->bucket()};
}

void TestAutoCodeUpload::signatureMatchesPublishedVectors() {
    QCOMPARE(OssClient::sign("key", "The quick brown fox jumps over the lazy dog"),
             QByteArray("3nybhbi3iqa8ino29wqQcBydtNk="));
    const QList<QPair<QByteArray, QByteArray>> headers = {{"x-oss-security-token", "CAISexampleSecurityToken"},
                                                          {"x-oss-object-acl", "private"},
                                                          {"x-oss-storage-class", "Standard"},
                                                          {"X-OSS-Forbid-Overwrite", " false "},
                                                          {"Content-Length", "3"}};
    const QByteArray toSign = OssClient::stringToSign("PUT", "", "image/png", "Tue, 14 Nov 2023 22:13:20 GMT", headers,
                                                      "examplebucket", "avatars/u123/1700000000.png");
    QCOMPARE(toSign, QByteArray("PUT\n\nimage/png\nTue, 14 Nov 2023 22:13:20 GMT\nx-oss-forbid-overwrite:false\n"
                                "x-oss-object-acl:private\nx-oss-security-token:CAISexampleSecurityToken\n"
                                "x-oss-storage-class:Standard\n/examplebucket/avatars/u123/1700000000.png"));
    QCOMPARE(OssClient::sign("ExampleAccessKeySecret", toSign), QByteArray("OPOhGta390e7O+1UCX7zsTUj33o="));
    QCOMPARE(OssClient::httpDate(QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC)),
             QByteArray("Tue, 14 Nov 2023 22:13:20 GMT"));
}

void TestAutoCodeUpload::folderUploadKeysAndMarker() {
    const Tuple2 files = waitForRethrow(AutoCodeSteps::chatToFiles(kAnswer));
    const QString name = AutoCodeSteps::folderName(kAnswer);
    const Tuple2 result = waitForRethrow(AutoCodeSteps::uploadDir(files.item1, credentials()));
    QCOMPARE(result, (Tuple2{_store->publicBaseUrl() + name + "/ZoroDazoreEnter.html", QString()}));
    QCOMPARE(_store->refusals(), QStringList{});
    QCOMPARE(_store->keys(), (QStringList{name + "/ZoroDazoreEnter.html", name + "/ZoroDazoreEnterEmpty.html",
                                          name + "/ZoroDazoreEnterLocal.html", name + "/ZoroDazoreEnterLocalEmpty.html",
                                          name + "/index.html", name + "/js/app.js", name + "/style.css"}));
    QCOMPARE(_store->object(name + "/js/app.js"), QString("console.log('计算');\n").toUtf8());
    QCOMPARE(_store->contentType(name + "/index.html"), QByteArray("text/html"));
    QCOMPARE(_store->contentType(name + "/js/app.js"), QByteArray("application/javascript"));
    const RecordedRequest put = _store->puts().first();
    QCOMPARE(put.header("x-oss-object-acl"), QByteArray("private"));
    QCOMPARE(put.header("x-oss-storage-class"), QByteArray("Standard"));
    QCOMPARE(put.header("x-oss-forbid-overwrite"), QByteArray("false"));
    QVERIFY(put.header("Host").startsWith(_store->bucket().toUtf8() + "."));

    QFile marker(files.item1 + "/uploaded");
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll(), QByteArray("uploaded"));
    QCOMPARE(_prefs->getInt("aliUploadSizeSpKey2023-8-10"), 1);

    // The preview link opens the uploaded page.
    QVERIFY(httpGet(result.item1).contains("<title>星屿APP</title>"));

    // A second preview neither uploads nor counts again.
    const int puts = _store->puts().size();
    QCOMPARE(waitForRethrow(AutoCodeSteps::uploadDir(files.item1, credentials())), result);
    QCOMPARE(_store->puts().size(), puts);
    QCOMPARE(_prefs->getInt("aliUploadSizeSpKey2023-8-10"), 1);
}

void TestAutoCodeUpload::dailyLimit() {
    const Tuple2 files = waitForRethrow(AutoCodeSteps::chatToFiles(kAnswer));
    _prefs->setInt("aliUploadSizeSpKey2023-8-10", 49);
    QVERIFY(!waitForRethrow(AutoCodeSteps::uploadDir(files.item1, credentials())).item1.isEmpty());  // the 50th
    QCOMPARE(_prefs->getInt("aliUploadSizeSpKey2023-8-10"), 50);

    const Tuple2 other = waitForRethrow(AutoCodeSteps::chatToFiles(kAnswer + "\n"));
    const int puts = _store->puts().size();
    QCOMPARE(waitForRethrow(AutoCodeSteps::uploadDir(other.item1, credentials())),
             (Tuple2{QString(), QStringLiteral("今日上传已达到上限，请明天再来!")}));
    QCOMPARE(_store->puts().size(), puts);
    QCOMPARE(_prefs->getInt("aliUploadSizeSpKey2023-8-10"), 50);

    _clock->advance(24LL * 3600 * 1000);
    QVERIFY(!waitForRethrow(AutoCodeSteps::uploadDir(other.item1, credentials())).item1.isEmpty());
    QCOMPARE(_prefs->getInt("aliUploadSizeSpKey2023-8-11"), 1);
    QCOMPARE(_prefs->getInt("aliUploadSizeSpKey2023-8-10"), 50);
}

void TestAutoCodeUpload::failedObjectLeavesFolderUnmarked() {
    const Tuple2 files = waitForRethrow(AutoCodeSteps::chatToFiles(kAnswer));
    _store->failKeysContaining("style.css");
    QCOMPARE(waitForRethrow(AutoCodeSteps::uploadDir(files.item1, credentials())),
             (Tuple2{QString(), QStringLiteral("上传失败，请重试，或者重启 APP！")}));
    QVERIFY(!QFile::exists(files.item1 + "/uploaded"));
    QCOMPARE(_prefs->getInt("aliUploadSizeSpKey2023-8-10"), 1);

    // The next attempt uploads again, and counts again.
    _store->clearFailures();
    QVERIFY(!waitForRethrow(AutoCodeSteps::uploadDir(files.item1, credentials())).item1.isEmpty());
    QVERIFY(QFile::exists(files.item1 + "/uploaded"));
    QCOMPARE(_prefs->getInt("aliUploadSizeSpKey2023-8-10"), 2);
}

void TestAutoCodeUpload::refusedCredentials_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("wrong secret") << "secret"
                                  << "403 SignatureDoesNotMatch";
    QTest::newRow("wrong token") << "token"
                                 << "403 InvalidSecurityToken";
    QTest::newRow("expired token") << "expired"
                                   << "403 SecurityTokenExpired";
    QTest::newRow("wrong bucket") << "bucket"
                                  << "400 InvalidBucketName";
}

void TestAutoCodeUpload::refusedCredentials() {
    QFETCH(QString, field);
    QFETCH(QString, refusal);
    OssCredentials c = credentials();
    if (field == "secret") c.accessKeySecret += "x";
    if (field == "token") c.securityToken += "x";
    if (field == "bucket") c.bucketName = "other";
    if (field == "expired") _store->setTokenExpired(true);
    AutoCodeSteps::ossClient().init(c);
    try {
        waitForRethrow(AutoCodeSteps::ossClient().putObject("k/a.txt", "abc", "text/plain"));
        QFAIL("the store accepted a bad request");
    } catch (const OssError &e) {
        QCOMPARE(QString::number(e.status()) + " " + e.code(), refusal);
        QVERIFY(!QString::fromUtf8(e.what()).contains(c.accessKeySecret));
    }
    QVERIFY(!_store->contains("k/a.txt"));
}

void TestAutoCodeUpload::noCredentials() {
    const Tuple2 files = waitForRethrow(AutoCodeSteps::chatToFiles(kAnswer));
    QCOMPARE(waitForRethrow(AutoCodeSteps::uploadDir(files.item1, std::nullopt)),
             (Tuple2{QString(), QStringLiteral("暂无权限，请重启 App!")}));
    QCOMPARE(waitForRethrow(AutoCodeSteps::saveAndUploadFile(kAnswer, "<p>x</p>", std::nullopt)), std::nullopt);
}

void TestAutoCodeUpload::fileKeys_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::newRow("sub-folder") << "/data/lumo_auto_code_ab/js/app.js"
                                << "lumo_auto_code_ab/js/app.js";
    QTest::newRow("backslashes") << "C:\\Users\\u\\lumo_auto_code_ab\\css\\a.css"
                                 << "lumo_auto_code_ab/css/a.css";
    QTest::newRow("folder not in path") << "/data/other/x.js"
                                        << "lumo_auto_code_ab/x.js";
    QTest::newRow("never climbs out") << "/data/lumo_auto_code_ab/../../etc/passwd"
                                      << "lumo_auto_code_ab/etc/passwd";
}

void TestAutoCodeUpload::fileKeys() {
    QFETCH(QString, path);
    QFETCH(QString, key);
    QCOMPARE(AutoCodeSteps::getFileKey("lumo_auto_code_ab", path), key);
}

void TestAutoCodeUpload::callbackHeadersOnlyWithAddress() {
    AutoCodeSteps::ossClient().init(credentials());
    waitForRethrow(AutoCodeSteps::ossClient().putObject("cb/plain.txt", "a", "text/plain",
                                                        OssCallback{QString(), "x", "application/json", {}}));
    QCOMPARE(_store->puts().last().header("x-oss-callback"), QByteArray());
    QCOMPARE(_store->puts().last().header("x-oss-callback-var"), QByteArray());

    OssCallback callback{"http://127.0.0.1:1/cb", "{\"size\":${size}}", "application/json", {{"x:phone", "android"}}};
    waitForRethrow(AutoCodeSteps::ossClient().putObject("cb/with.txt", "b", "text/plain", callback));
    const RecordedRequest put = _store->puts().last();
    const QJsonObject description =
        QJsonDocument::fromJson(QByteArray::fromBase64(put.header("x-oss-callback"))).object();
    QCOMPARE(description.value("callbackUrl").toString(), QStringLiteral("http://127.0.0.1:1/cb"));
    QCOMPARE(QByteArray::fromBase64(put.header("x-oss-callback-var")), QByteArray("{\"x:phone\":\"android\"}"));
    QVERIFY(_store->contains("cb/with.txt"));
}

void TestAutoCodeUpload::shareNamesAreShownAsText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("empty name") << QString() << QString();
    QTest::newRow("markup") << "<script>alert(1)</script>"
                            << "&lt;script&gt;alert(1)&lt;/script&gt;";
}

void TestAutoCodeUpload::shareNamesAreShownAsText() {
    QFETCH(QString, name);
    QFETCH(QString, shownTitle);
    FixedName prompt;
    prompt.answer = name;
    RecordingDevice device;
    AutoCodeShareAdapters adapters{.namePrompt = &prompt, .clipboard = &device, .credentials = &device};
    QStringList done;
    auto result = waitForRethrow(AutoCodeShare::shareOrSave(kAnswer, credentials(), true, adapters,
                                                            [&done](QString n, QString link) -> QCoro::Task<> {
                                                                done = {n, link};
                                                                co_return;
                                                            }));
    const QString folder = AutoCodeSteps::folderName(kAnswer);
    const QString link = _store->publicBaseUrl() + folder + "/ZoroDazoreEnterShare.html";
    QVERIFY(result.has_value());
    QCOMPARE(result->second, link);
    QCOMPARE(done, (QStringList{name, link}));
    QCOMPARE(prompt.asked, (QStringList{"提示", "请输入法术名称(可为空)", "确定"}));
    QCOMPARE(device.refreshes, QList<bool>{false});
    QCOMPARE(device.clipboard, "我用 星屿APP 做了一个 " + name + " 应用，快来看看吧：" + link);
    QCOMPARE(_toasts->shown.last(), (QPair<ToastKind, QString>{ToastKind::Success, "分享链接已复制!"}));
    QCOMPARE(_toasts->seconds.last(), 5.0);

    const QString page = QString::fromUtf8(httpGet(link));
    QVERIFY(page.contains("<title>" + shownTitle + "</title>"));
    QVERIFY(page.contains("<h1>" + shownTitle + "</h1>"));
    QVERIFY(page.contains("src=\"" + _store->publicBaseUrl() + folder + "/index.html\""));
}

void TestAutoCodeUpload::saveShowsSavedToast() {
    FixedName prompt;
    prompt.answer = QStringLiteral("计算器");
    RecordingDevice device;
    AutoCodeShareAdapters adapters{.namePrompt = &prompt, .clipboard = &device, .credentials = &device};
    QVERIFY(waitForRethrow(AutoCodeShare::shareOrSave(kAnswer, credentials(), false, adapters, {})).has_value());
    QCOMPARE(device.clipboard, QString());
    QCOMPARE(_toasts->shown.last().second, QStringLiteral("法术已保存，可以到 我的页面 查看!"));

    // A failed upload: the error toast, a forced refresh, nothing registered.
    const QString other = kAnswer + "\n\n";
    _store->failNextPuts(1);
    bool registered = false;
    auto done = [&registered](QString, QString) -> QCoro::Task<> {
        registered = true;
        co_return;
    };
    QCOMPARE(waitForRethrow(AutoCodeShare::shareOrSave(other, credentials(), true, adapters, done)), std::nullopt);
    QVERIFY(!registered);
    QCOMPARE(_toasts->shown.last(), (QPair<ToastKind, QString>{ToastKind::Error, "上传失败，请重试，或者重启 APP！"}));
    QCOMPARE(device.refreshes, (QList<bool>{false, false, true}));
}

void TestAutoCodeUpload::dismissedNameStopsEverything() {
    FixedName prompt;  // dismissed
    RecordingDevice device;
    AutoCodeShareAdapters adapters{.namePrompt = &prompt, .clipboard = &device, .credentials = &device};
    const auto puts = _store->puts().size();
    QCOMPARE(waitForRethrow(AutoCodeShare::shareOrSave(kAnswer, credentials(), true, adapters, {})), std::nullopt);
    QCOMPARE(device.refreshes, QList<bool>{});
    QCOMPARE(_store->puts().size(), puts);
    QVERIFY(!QFile::exists(AutoCodeSteps::folderPath(kAnswer)));
}

void TestAutoCodeUpload::desktopPreview() {
    RecordingDevice device;
    AutoCodeShareAdapters adapters{.urlOpener = &device, .credentials = &device};
    waitForRethrow(AutoCodeShare::desktopPreview(kAnswer, credentials(), adapters));
    QCOMPARE(device.opened,
             QStringList{_store->publicBaseUrl() + AutoCodeSteps::folderName(kAnswer) + "/ZoroDazoreEnter.html"});

    waitForRethrow(AutoCodeShare::desktopPreview(kAnswer + " ", std::nullopt, adapters));
    QCOMPARE(device.opened.size(), 1);
    QCOMPARE(_toasts->shown.last(), (QPair<ToastKind, QString>{ToastKind::Error, "暂无权限，请重启 App!"}));
    QCOMPARE(device.refreshes, (QList<bool>{false, false, true}));
}

void TestAutoCodeUpload::sharedSpellIsRegistered() {
    FakeAppwrite appwrite(QStringLiteral("testproject000000001"));
    QVERIFY(appwrite.start());
    setRemoteConfig(remoteConfig().copyWith({.projectId = appwrite.projectId(), .projectServer = appwrite.endpoint()}));
    appwrite.onFunction("Auto-Code-Share", [](const FakeAppwrite::Call &) { return FakeAppwrite::envelope(1, "ok"); });
    setCurrentUserId(QStringLiteral("u1"));
    AppWriterRepository repository(processServices());
    repository.initAppWriter();
    const QList<Message> messages = {Message::ask("旧需求").copyWith({.subType = 200}),
                                     Message::ask("写一个计算器").copyWith({.subType = 200}),
                                     Message::ask("改成蓝色").copyWith({.subType = 800})};
    waitForRethrow(AutoCodeShare::registerSpell(&repository, kAnswer, messages, false, "计算器", "http://h/s.html"));
    waitForRethrow(AutoCodeShare::registerSpell(&repository, kAnswer, {}, true, "", "l"));

    const auto calls = appwrite.calls("Auto-Code-Share");
    QCOMPARE(calls.size(), 2);
    const QJsonObject first = calls[0].input;
    QCOMPARE(first.value("userId").toString(), QStringLiteral("u1"));
    QCOMPARE(QUrl::fromPercentEncoding(first.value("title").toString().toUtf8()), QStringLiteral("计算器"));
    QCOMPARE(QUrl::fromPercentEncoding(first.value("mainPrompt").toString().toUtf8()), QStringLiteral("写一个计算器"));
    QCOMPARE(first.value("useModel").toString(), QStringLiteral("gpt-3.5-turbo-0613"));
    // The MD5 of kAnswer's UTF-8 bytes, computed apart from this code.
    QCOMPARE(first.value("md5").toString(), QStringLiteral("2f34eb1e481aec05b04a5115971c38fb"));
    QCOMPARE(first.value("deleted").toBool(true), false);
    QCOMPARE(calls[1].input.value("useModel").toString(), QStringLiteral("gpt-4-0613"));
    QCOMPARE(calls[1].input.value("mainPrompt").toString(), QString());
}

QTEST_GUILESS_MAIN(TestAutoCodeUpload)
#include "tst_auto_code_upload.moc"
