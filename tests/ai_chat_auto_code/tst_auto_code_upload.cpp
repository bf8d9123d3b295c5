// Spell folders against the loopback object store: the request signature, keys, the upload
// marker, the daily limit, failures and the callback headers.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ai_chat/repository/auto_code/auto_code_files.h"
#include "ai_chat/repository/auto_code/auto_code_upload.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "spell_store.h"
#include "support/coro_test.h"
#include "support/test_services.h"

// Drives the upload of a generated page folder against an object store on the loopback interface,
// along with the signing and key helpers beneath it. In the folder cases chatToFiles() writes an
// answer's files below the temporary folder. uploadDir() then sends that folder and returns a
// pair, with the page link in item1 or a message for the user in item2. The day's count lives in
// the preferences under a key that carries the fake clock's date, so cases move the limit by
// setting that key or advancing the clock.
class TestAutoCodeUpload : public QObject {
    Q_OBJECT
private slots:
    // QTest runs init() and cleanup() around each test function, and around each row of a
    // data-driven one, so rows do not share a store or counters either.
    void init();
    void cleanup();
    void signatureMatchesPublishedVectors();
    void folderUploadKeysAndMarker();
    void dailyLimit();
    void failedObjectLeavesFolderUnmarked();
    // QTest pairs the _data slot with the test of the same name by the suffix; renaming one
    // without the other leaves the test without its rows.
    void refusedCredentials_data();
    void refusedCredentials();
    void noCredentials();
    void fileKeys_data();
    void fileKeys();
    void callbackHeadersOnlyWithAddress();

private:
    // Fresh per case: what one case uploads or counts is never seen by the next.
    std::unique_ptr<TestServices> _services;
    std::unique_ptr<FakeObjectStore> _store;
    // Unlike the pointers, this lives as long as the test object; the path stays the same from
    // case to case and init() empties it.
    QTemporaryDir _dir;
    std::unique_ptr<AutoCodeFiles> _files;
    std::unique_ptr<AutoCodeUpload> _upload;
};

void TestAutoCodeUpload::init() {
    resetTestProcess();
    _services = std::make_unique<TestServices>();
    // The time is local, so the date is August 10 in whatever zone the test runs. Starting at
    // 09:00 also keeps a 24-hour step well away from midnight: it lands on August 11 even if the
    // clocks shift by an hour.
    _services->clock->set(QDateTime(QDate(2023, 8, 10), QTime(9, 0)).toMSecsSinceEpoch());
    _store = std::make_unique<FakeObjectStore>();
    // A failed check in init() makes QTest skip the case, so no test runs against a store that did
    // not start.
    QVERIFY(_store->start());
    // Every test starts with no spell folders.
    QDir(_dir.path()).removeRecursively();
    // removeRecursively() deletes the folder itself and not just its content, so the path has to
    // be made again before anything is written to it.
    QVERIFY(QDir().mkpath(_dir.path()));
    _files = std::make_unique<AutoCodeFiles>(_dir.path(), _services->deployment);
    // Gets the same root as _files, so the folders written by one are the folders uploaded by the
    // other.
    _upload = std::make_unique<AutoCodeUpload>(*_services, _dir.path());
    AutoCodeParam param;
    param.shareBaseUrl = _store->publicBaseUrl();
    param.autoCodeShareDayLimit = 50;
    // Replaces just the auto-code part of the process-wide configuration. The share address can be
    // filled in only here, because it comes from the store started above.
    setRemoteConfig(remoteConfig().copyWith({.autoCodeParam = param}));
}

// Tears down in the reverse order of init(), so the uploader is gone before the store and the
// services it was built on.
void TestAutoCodeUpload::cleanup() {
    _upload.reset();
    _files.reset();
    _store.reset();
    _services.reset();
}

void TestAutoCodeUpload::signatureMatchesPublishedVectors() {
    // Checks the signing step alone, with a widely known HMAC-SHA1 example. The 28 Base64
    // characters ending in one '=' hold 20 bytes, the length of a SHA-1 digest.
    QCOMPARE(OssClient::sign("key", "The quick brown fox jumps over the lazy dog"),
             QByteArray("3nybhbi3iqa8ino29wqQcBydtNk="));
    // The list is untidy on purpose: unsorted, with one name in mixed case, one value padded with
    // spaces and one header without the x-oss- prefix. The expected text shows names lowered,
    // values trimmed, lines sorted by name and Content-Length left out.
    const QList<QPair<QByteArray, QByteArray>> headers = {{"x-oss-security-token", "CAISexampleSecurityToken"},
                                                          {"x-oss-object-acl", "private"},
                                                          {"x-oss-storage-class", "Standard"},
                                                          {"X-OSS-Forbid-Overwrite", " false "},
                                                          {"Content-Length", "3"}};
    // The empty second argument still takes its line, hence the two line breaks after PUT. Leaving
    // it out would shift the lines below and change the signature.
    const QByteArray toSign = OssClient::stringToSign("PUT", "", "image/png", "Tue, 14 Nov 2023 22:13:20 GMT", headers,
                                                      "examplebucket", "avatars/u123/1700000000.png");
    QCOMPARE(toSign, QByteArray("PUT\n\nimage/png\nTue, 14 Nov 2023 22:13:20 GMT\nx-oss-forbid-overwrite:false\n"
                                "x-oss-object-acl:private\nx-oss-security-token:CAISexampleSecurityToken\n"
                                "x-oss-storage-class:Standard\n/examplebucket/avatars/u123/1700000000.png"));
    QCOMPARE(OssClient::sign("ExampleAccessKeySecret", toSign), QByteArray("OPFdRnf553h4W+2HKB1juCHn63u="));
    // The Date header and the date line inside the signed text must agree to the character, so the
    // format is pinned to the same moment used above.
    QCOMPARE(OssClient::httpDate(QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC)),
             QByteArray("Tue, 14 Nov 2023 22:13:20 GMT"));
}

void TestAutoCodeUpload::folderUploadKeysAndMarker() {
    const Tuple2 files = waitForRethrow(_files->chatToFiles(kAnswer));
    // The name follows from the answer alone, which lets the test predict the key prefix without
    // asking the uploader.
    const QString name = AutoCodeFiles::folderName(kAnswer);
    const Tuple2 result = waitForRethrow(_upload->uploadDir(files.item1, storeCredentials(*_store)));
    QCOMPARE(result, (Tuple2{_store->publicBaseUrl() + name + "/ZoroDazoreEnter.html", QString()}));
    QCOMPARE(_store->refusals(), QStringList{});
    // The comparison is sensitive to order: capitals sort before small letters, so the Zoro pages
    // precede index.html. The local marker file is not among the keys.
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
    // The bucket is addressed as the first label of the host name, not as part of the path.
    QVERIFY(put.header("Host").startsWith(_store->bucket().toUtf8() + "."));

    QFile marker(files.item1 + "/uploaded");
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll(), QByteArray("uploaded"));
    // The count is per folder, not per object: seven objects went up and the counter reads 1.
    QCOMPARE(_services->preferences->getInt("aliUploadSizeSpKey2023-8-10"), 1);

    // The preview link opens the uploaded page.
    QVERIFY(httpGet(result.item1).contains("<title>星屿APP</title>"));

    // A second preview neither uploads nor counts again.
    const int puts = _store->puts().size();
    // Equality with the first result shows that an already marked folder still yields its link.
    QCOMPARE(waitForRethrow(_upload->uploadDir(files.item1, storeCredentials(*_store))), result);
    QCOMPARE(_store->puts().size(), puts);
    QCOMPARE(_services->preferences->getInt("aliUploadSizeSpKey2023-8-10"), 1);
}

void TestAutoCodeUpload::dailyLimit() {
    const Tuple2 files = waitForRethrow(_files->chatToFiles(kAnswer));
    // One below the limit of 50 set in init(), so the next folder is the last one allowed.
    _services->preferences->setInt("aliUploadSizeSpKey2023-8-10", 49);
    QVERIFY(!waitForRethrow(_upload->uploadDir(files.item1, storeCredentials(*_store))).item1.isEmpty());  // the 50th
    QCOMPARE(_services->preferences->getInt("aliUploadSizeSpKey2023-8-10"), 50);

    // The extra line break gives a different folder with no marker. Reusing the first folder would
    // prove nothing, since a marked folder is not counted again.
    const Tuple2 other = waitForRethrow(_files->chatToFiles(kAnswer + "\n"));
    const int puts = _store->puts().size();
    // The refusal comes back as a message with an empty link, not as an exception. The next two
    // checks show that nothing was sent and the counter stayed at 50.
    QCOMPARE(waitForRethrow(_upload->uploadDir(other.item1, storeCredentials(*_store))),
             (Tuple2{QString(), QStringLiteral("今日上传已达到上限，请明天再来!")}));
    QCOMPARE(_store->puts().size(), puts);
    QCOMPARE(_services->preferences->getInt("aliUploadSizeSpKey2023-8-10"), 50);

    // There is no reset step: the date is part of the key, so the new day starts from a missing
    // entry and reaches 1 while the old entry keeps its 50.
    _services->clock->advance(24LL * 3600 * 1000);
    QVERIFY(!waitForRethrow(_upload->uploadDir(other.item1, storeCredentials(*_store))).item1.isEmpty());
    QCOMPARE(_services->preferences->getInt("aliUploadSizeSpKey2023-8-11"), 1);
    QCOMPARE(_services->preferences->getInt("aliUploadSizeSpKey2023-8-10"), 50);
}

void TestAutoCodeUpload::failedObjectLeavesFolderUnmarked() {
    const Tuple2 files = waitForRethrow(_files->chatToFiles(kAnswer));
    // Fails a single object of the folder, which is enough to make the whole upload count as
    // failed.
    _store->failKeysContaining("style.css");
    QCOMPARE(waitForRethrow(_upload->uploadDir(files.item1, storeCredentials(*_store))),
             (Tuple2{QString(), QStringLiteral("上传失败，请重试，或者重启 APP！")}));
    QVERIFY(!QFile::exists(files.item1 + "/uploaded"));
    // The attempt is counted although it failed, so a retry uses up a second place in the day's
    // limit.
    QCOMPARE(_services->preferences->getInt("aliUploadSizeSpKey2023-8-10"), 1);

    // The next attempt uploads again, and counts again.
    _store->clearFailures();
    QVERIFY(!waitForRethrow(_upload->uploadDir(files.item1, storeCredentials(*_store))).item1.isEmpty());
    QVERIFY(QFile::exists(files.item1 + "/uploaded"));
    QCOMPARE(_services->preferences->getInt("aliUploadSizeSpKey2023-8-10"), 2);
}

// Each row names the one thing to spoil and the refusal expected from the store, written as
// status, space, code.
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
    OssCredentials c = storeCredentials(*_store);
    if (field == "secret") c.accessKeySecret += "x";
    if (field == "token") c.securityToken += "x";
    if (field == "bucket") c.bucketName = "other";
    // Expiry is switched on in the store; the credentials themselves stay correct, which sets this
    // row apart from the wrong token.
    if (field == "expired") _store->setTokenExpired(true);
    // Talks to the client directly, because uploadDir() answers with a message for the user and
    // the status and code would not be visible.
    _upload->ossClient().init(c);
    try {
        waitForRethrow(_upload->ossClient().putObject("k/a.txt", "abc", "text/plain"));
        // QFAIL returns from the test, so the lines after the try block run only when an OssError
        // was caught.
        QFAIL("the store accepted a bad request");
    } catch (const OssError &e) {
        QCOMPARE(QString::number(e.status()) + " " + e.code(), refusal);
        // Error texts can be shown or logged, so the secret must not be part of them.
        QVERIFY(!QString::fromUtf8(e.what()).contains(c.accessKeySecret));
    }
    QVERIFY(!_store->contains("k/a.txt"));
}

void TestAutoCodeUpload::noCredentials() {
    const Tuple2 files = waitForRethrow(_files->chatToFiles(kAnswer));
    QCOMPARE(waitForRethrow(_upload->uploadDir(files.item1, std::nullopt)),
             (Tuple2{QString(), QStringLiteral("暂无权限，请重启 App!")}));
    // This entry point has no message to return, so missing credentials show as an empty optional.
    QCOMPARE(waitForRethrow(_upload->saveAndUploadFile(kAnswer, "<p>x</p>", std::nullopt)), std::nullopt);
}

void TestAutoCodeUpload::fileKeys_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::newRow("sub-folder") << "/data/lumo_auto_code_ab/js/app.js"
                                << "lumo_auto_code_ab/js/app.js";
    QTest::newRow("backslashes") << "C:\\Users\\u\\lumo_auto_code_ab\\css\\a.css"
                                 << "lumo_auto_code_ab/css/a.css";
    // Without the folder name in the path there is no relative part to keep, so the key falls back
    // to the folder plus the bare file name.
    QTest::newRow("folder not in path") << "/data/other/x.js"
                                        << "lumo_auto_code_ab/x.js";
    // The ".." parts are dropped rather than resolved. Resolving them would give /etc/passwd,
    // outside the folder, while dropping them keeps the key below the folder's prefix.
    QTest::newRow("never climbs out") << "/data/lumo_auto_code_ab/../../etc/passwd"
                                      << "lumo_auto_code_ab/etc/passwd";
}

void TestAutoCodeUpload::fileKeys() {
    QFETCH(QString, path);
    QFETCH(QString, key);
    QCOMPARE(AutoCodeUpload::getFileKey("lumo_auto_code_ab", path), key);
}

void TestAutoCodeUpload::callbackHeadersOnlyWithAddress() {
    _upload->ossClient().init(storeCredentials(*_store));
    // The callback is passed but its address is empty, and that alone decides that neither header
    // is sent.
    waitForRethrow(_upload->ossClient().putObject("cb/plain.txt", "a", "text/plain",
                                                  OssCallback{QString(), "x", "application/json", {}}));
    QCOMPARE(_store->puts().last().header("x-oss-callback"), QByteArray());
    QCOMPARE(_store->puts().last().header("x-oss-callback-var"), QByteArray());

    OssCallback callback{"http://127.0.0.1:1/cb", "{\"size\":${size}}", "application/json", {{"x:phone", "android"}}};
    waitForRethrow(_upload->ossClient().putObject("cb/with.txt", "b", "text/plain", callback));
    const RecordedRequest put = _store->puts().last();
    // The header value is JSON in Base64, so it is decoded before its fields are compared.
    const QJsonObject description =
        QJsonDocument::fromJson(QByteArray::fromBase64(put.header("x-oss-callback"))).object();
    QCOMPARE(description.value("callbackUrl").toString(), QStringLiteral("http://127.0.0.1:1/cb"));
    // Compared as bytes, so this also fixes the compact form of the JSON, without spaces.
    QCOMPARE(QByteArray::fromBase64(put.header("x-oss-callback-var")), QByteArray("{\"x:phone\":\"android\"}"));
    QVERIFY(_store->contains("cb/with.txt"));
}

// Runs with a QCoreApplication: the loopback sockets need an event loop, but no window system.
QTEST_GUILESS_MAIN(TestAutoCodeUpload)
#include "tst_auto_code_upload.moc"
