// Deployment settings: defaults, the documented example, the file's errors, lookup and install.
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "app/settings/deployment_settings.h"
#include "support/process_services.h"

namespace {
// Truncate matters because several data rows write the same name: without it a shorter text could
// keep the tail of a longer one. QFile closes on return, so the caller can read the bytes at once.
// A failed QVERIFY leaves only this helper, and the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// 64 digits, or 32 bytes, the length that the key field demands. It must differ from the default
// key, as one test expects another ciphertext from it.
const QString kOtherKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
}  // namespace

// The slots run in the order declared and share one installed deployment, so a test that installs
// another has to put the defaults back. The temporary folder is shared as well and lasts as long
// as the test object.
class TestDeploymentSettings : public QObject {
    Q_OBJECT

private slots:
    // First: it relies on nothing having been installed yet in this process.
    void currentInstallsDefaultsOnFirstUse();
    void installReplacesSettingsAndCipher();
    void invalidRecordIsNotInstalled();

    void defaultsPointAtLoopback();
    void exampleFileDocumentsEveryFieldAndLoads();
    void fileOverridesOnlyItsFields();
    void malformedFileNamesFileAndField_data();
    void malformedFileNamesFileAndField();
    void redactedFormHidesSecrets();
    void locateFollowsPrecedence();

private:
    QTemporaryDir _dir;
};

void TestDeploymentSettings::currentInstallsDefaultsOnFirstUse() {
    QCOMPARE(testDeployment().toJson(), DeploymentSettings{}.toJson());
    // The text goes beyond ASCII, so the round trip also covers how characters become bytes and
    // back.
    QCOMPARE(testDeployment().cipher().decrypt(testDeployment().cipher().encrypt("sk-测试")),
             QStringLiteral("sk-测试"));
}

void TestDeploymentSettings::installReplacesSettingsAndCipher() {
    // The ciphertext stands in for the key, which the cipher does not show. This works because
    // equal text under an equal key and vector gives equal output, as the later comparisons
    // require.
    const QString withDefaults = testDeployment().cipher().encrypt("sk-abc");
    DeploymentSettings other;
    // One cipher field and one plain field change together, so new settings served with the old
    // cipher would be noticed.
    other.salsa20KeyHex = kOtherKey;
    other.proxyUrl = "http://127.0.0.1:9";
    installTestDeployment(other);
    QCOMPARE(testDeployment().proxyUrl, QStringLiteral("http://127.0.0.1:9"));
    QVERIFY(testDeployment().cipher().encrypt("sk-abc") != withDefaults);
    QCOMPARE(other.cipher().encrypt("sk-abc"), testDeployment().cipher().encrypt("sk-abc"));  // the record's own cipher
    // Puts the defaults back for the slots that follow, and the next check shows that the cipher
    // went back with them.
    installTestDeployment(DeploymentSettings{});
    QCOMPARE(testDeployment().cipher().encrypt("sk-abc"), withDefaults);
}

void TestDeploymentSettings::invalidRecordIsNotInstalled() {
    const QString before = testDeployment().cipher().encrypt("sk-abc");
    DeploymentSettings broken;
    // A valid change beside the bad one: an install that copied fields before validating would
    // leave port 7 behind.
    broken.proxyUrl = "http://127.0.0.1:7";
    // Four digits make 2 bytes where 8 are needed, so validation throws.
    broken.salsa20IvHex = "0011";
    QVERIFY_THROWS_EXCEPTION(DeploymentSettingsError, installTestDeployment(broken));
    // Comparing with the defaults holds only because the slot before this one reinstalled them.
    QCOMPARE(testDeployment().proxyUrl, DeploymentSettings{}.proxyUrl);
    QCOMPARE(testDeployment().cipher().encrypt("sk-abc"), before);
}

void TestDeploymentSettings::defaultsPointAtLoopback() {
    const DeploymentSettings defaults;
    // There is no result to compare: a default that breaks a rule throws out of the test.
    defaults.validate("defaults");
    // fromHex skips characters that are not hexadecimal, so a stray one in the default would show
    // as a size below 32.
    QCOMPARE(QByteArray::fromHex(defaults.salsa20KeyHex.toLatin1()).size(), 32);
    QCOMPARE(QByteArray::fromHex(defaults.salsa20IvHex.toLatin1()).size(), 8);
    const QJsonObject json = defaults.toJson();
    // A field added to the JSON form but not to the list of names, or the other way round, makes
    // the counts differ.
    QCOMPARE(json.keys().size(), DeploymentSettings::fieldNames().size());
    // Pages that the browser of a page's viewer loads are not services of the app.
    const QStringList loadedByGeneratedPages = {"pyscriptCssUrl", "pyscriptJsUrl"};
    int urls = 0;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QString value = it.value().toString();
        if (!value.startsWith("http") || loadedByGeneratedPages.contains(it.key())) continue;
        ++urls;
        // The host is compared as text, so even "localhost" would fail here.
        QVERIFY2(QUrl(value).host() == "127.0.0.1", qPrintable(it.key()));
    }
    // Keeps the loop from passing on nothing: values that do not start with "http" are skipped, so
    // defaults that became empty would otherwise go unnoticed.
    QVERIFY(urls >= 14);
}

void TestDeploymentSettings::exampleFileDocumentsEveryFieldAndLoads() {
    // The macro is joined to the literal at compile time, so the path does not depend on the
    // folder the test is started from.
    const QString path = QStringLiteral(XINGYU_SOURCE_DIR "/config/deployment.example.json");
    const DeploymentSettings example = DeploymentSettings::fromJsonFile(path);
    QCOMPARE(example.toJson(), DeploymentSettings{}.toJson());  // the example shows the defaults

    // Read a second time as plain JSON, since "_doc" is not among the fields of the loaded record.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    QStringList documented = json.value("_doc").toObject().keys();
    QStringList fields = DeploymentSettings::fieldNames();
    // Both lists are sorted because only the set of names counts, not the order in which the
    // record lists them.
    documented.sort();
    fields.sort();
    QCOMPARE(documented, fields);
    for (const QString &field : fields) {
        // A field without a note reads as an empty string of size 0, so this rejects missing notes
        // as well as very short ones.
        QVERIFY2(json.value("_doc")[field].toString().size() > 10, qPrintable(field));
        // Needed besides the comparison with the defaults: a field left out of the example would
        // load as its default and still compare equal.
        QVERIFY2(json.contains(field), qPrintable(field));
    }
}

void TestDeploymentSettings::fileOverridesOnlyItsFields() {
    const QString path = _dir.filePath("partial.json");
    // "_note" holds an array, yet the file must load: a key with a leading underscore is neither
    // an unknown field nor held to being a string.
    writeFile(path, R"({"_note": ["ignored", 1], "proxyUrl": "https://proxy.example.org",
                        "mailSuffix": "@m.example.org", "salsa20KeyHex": ")" +
                        kOtherKey.toUtf8() + R"("})");
    const DeploymentSettings settings = DeploymentSettings::fromJsonFile(path);
    QCOMPARE(settings.proxyUrl, QStringLiteral("https://proxy.example.org"));
    QCOMPARE(settings.mailSuffix, QStringLiteral("@m.example.org"));
    QCOMPARE(settings.salsa20KeyHex, kOtherKey);
    QCOMPARE(settings.webSearchUrl, DeploymentSettings{}.webSearchUrl);
    // toJson and fromJson are each other's reverse.
    QCOMPARE(DeploymentSettings::fromJson(settings.toJson(), "round trip").toJson(), settings.toJson());
}

// Each message is the text expected right after the file's path and a colon.
void TestDeploymentSettings::malformedFileNamesFileAndField_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("number for text") << QByteArray(R"({"proxyUrl": 5})") << R"(field "proxyUrl" must be a string)";
    QTest::newRow("null for text") << QByteArray(R"({"projectId": null})") << R"(field "projectId" must be a string)";
    // Names are case-sensitive: "proxyURL" is not "proxyUrl".
    QTest::newRow("misspelt name") << QByteArray(R"({"proxyURL": "http://127.0.0.1:1"})")
                                   << R"(unknown field "proxyURL")";
    QTest::newRow("two unknown") << QByteArray(R"({"a": "1", "b": "2"})") << R"(unknown fields "a", "b")";
    QTest::newRow("short key") << QByteArray(R"({"salsa20KeyHex": "abcd"})")
                               << R"(field "salsa20KeyHex" must be 64 hexadecimal digits (32 bytes))";
    // Sixteen characters, the right length, so only a check of the digits themselves can reject
    // it.
    QTest::newRow("non-hex vector") << QByteArray(R"({"salsa20IvHex": "zzzzzzzzzzzzzzzz"})")
                                    << R"(field "salsa20IvHex" must be 16 hexadecimal digits (8 bytes))";
    // Eighteen digits, 9 bytes: one byte too many.
    QTest::newRow("long vector") << QByteArray(R"({"salsa20IvHex": "78696e677975212100"})")
                                 << R"(field "salsa20IvHex" must be 16 hexadecimal digits (8 bytes))";
    QTest::newRow("URL without scheme") << QByteArray(R"({"backendEndpoint": "127.0.0.1:38104/v1"})")
                                        << R"(field "backendEndpoint" must be an absolute http or https URL)";
    QTest::newRow("ftp URL") << QByteArray(R"({"shareBaseUrl": "ftp://127.0.0.1/share/"})")
                             << R"(field "shareBaseUrl" must be an absolute http or https URL)";
    // Only the start of the message is compared, so details from the parser may follow.
    QTest::newRow("not JSON") << QByteArray(R"({"proxyUrl": "http://127.0.0.1:1",)") << "not valid JSON";
    QTest::newRow("not an object") << QByteArray(R"(["proxyUrl"])") << "the top level must be a JSON object";
}

void TestDeploymentSettings::malformedFileNamesFileAndField() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = _dir.filePath("deployment.json");
    writeFile(path, content);
    // Caught by hand rather than with QVERIFY_THROWS_EXCEPTION, because the text of the error is
    // what is being tested.
    try {
        DeploymentSettings::fromJsonFile(path);
        QFAIL("accepted");
    } catch (const DeploymentSettingsError &e) {
        const QString what = QString::fromUtf8(e.what());
        QVERIFY2(what.startsWith(path + ": " + message), e.what());
    }
}

void TestDeploymentSettings::redactedFormHidesSecrets() {
    DeploymentSettings settings;
    settings.fallbackStoreAppKey = "lc-secret-app-key";
    // This key and the next end in letters, so a redaction that left the tail visible would be
    // caught. The search is case-sensitive, so the field name "analyticsAndroidKey" does not match
    // "android".
    settings.analyticsAndroidKey = "5f0000000000000000android";
    settings.analyticsIosKey = "5f000000000000000000ios0";
    settings.salsa20KeyHex = kOtherKey;
    const QByteArray text = QJsonDocument(settings.toRedactedJson()).toJson();
    // The fourth text is the first 20 of the 64 digits set above, so showing just the beginning of
    // the key fails too.
    for (const char *secret : {"lc-secret-app-key", "android", "ios0", "00112233445566778899", "78696e6779752121"})
        QVERIFY2(!text.contains(secret), secret);
    QVERIFY(text.contains("http://127.0.0.1:38101"));  // the rest stays readable

    // A secret that is malformed is not quoted in the error either.
    QJsonObject json{{"salsa20KeyHex", "my-secret-key"}};
    try {
        DeploymentSettings::fromJson(json, "deployment.json");
        QFAIL("accepted");
    } catch (const DeploymentSettingsError &e) {
        QVERIFY(!QByteArray(e.what()).contains("my-secret-key"));
    }
}

void TestDeploymentSettings::locateFollowsPrecedence() {
    QTemporaryDir support;
    // The variable may be set in the shell that runs the tests, and it would then win over the
    // support folder.
    qunsetenv("XINGYU_DEPLOYMENT");
    // With no argument, no variable and no file in the support folder the answer is an empty path,
    // which load turns into the defaults.
    QCOMPARE(DeploymentSettings::locate({}, support.path()), QString());
    QCOMPARE(DeploymentSettings::load({}, support.path()).toJson(), DeploymentSettings{}.toJson());

    const QString inSupport = support.filePath("deployment.json");
    writeFile(inSupport, R"({"projectId": "from-support"})");
    QCOMPARE(DeploymentSettings::locate({}, support.path()), inSupport);
    QCOMPARE(DeploymentSettings::load({}, support.path()).projectId, QStringLiteral("from-support"));

    // This path need not exist: locate only picks a name, and the variable wins over the file that
    // is present in the support folder.
    qputenv("XINGYU_DEPLOYMENT", "/env/deployment.json");
    QCOMPARE(DeploymentSettings::locate({}, support.path()), QStringLiteral("/env/deployment.json"));
    // All three sources are present now, and the argument comes first, then the variable, then the
    // support folder.
    QCOMPARE(DeploymentSettings::locate("/arg/d.json", support.path()), QStringLiteral("/arg/d.json"));
    // A file that was asked for but is missing is an error, not the defaults.
    QVERIFY_THROWS_EXCEPTION(DeploymentSettingsError, DeploymentSettings::load({}, support.path()));
    qunsetenv("XINGYU_DEPLOYMENT");
}

QTEST_GUILESS_MAIN(TestDeploymentSettings)
#include "tst_deployment_settings.moc"
#include "support/process_services.h"
