// The secret store where no keychain answers (no session bus, as in CI): at once and quietly, each
// secret is an encrypted preference entry as it always was, and outlasts a restart.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/platform/preferences.h"
#include "app/platform/secret_store.h"
#include "app/settings/deployment_settings.h"
#include "utils/salsa20_cipher.h"

using namespace std::chrono_literals;

namespace {

// Runs SecretStore over a JSON preference file while the session bus address points nowhere, so no
// keychain can answer. The cases change secrets through a store made by start, then read the raw
// JSON or make another start on the same path to see what lasted. One DeploymentSettings object
// serves the stores and the checks, so the test can encrypt a text itself and compare.
const QString kPrivateKey = QStringLiteral("save-private-openai-api-key");
const QString kCookie = QStringLiteral("lumo_login_session_cookie");

// A missing or unreadable file gives an empty object, the same as a file with no entries.
QJsonObject readJson(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

}  // namespace

class TestSecretStore : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    DeploymentSettings _deployment;

    // The order of the members matters: they are destroyed in reverse, so the store goes before
    // the preferences it was built on. Both live on the heap, so moving a Start leaves their
    // addresses unchanged.
    struct Start {
        std::unique_ptr<JsonFilePreferences> prefs;
        std::unique_ptr<SecretStore> store;
    };
    // A start as the wiring makes it; the bound is far longer than a start may take.
    Start start(const QString &prefsPath) {
        Start s;
        s.prefs = std::make_unique<JsonFilePreferences>(prefsPath);
        s.store = std::make_unique<SecretStore>(*s.prefs, _deployment);
        s.store->open(QStringLiteral("xingyu-test"), 120s);
        return s;
    }

private slots:
    void initTestCase() { QVERIFY(_tmp.isValid()); }

    void keepsSecretsEncryptedInThePreferences() {
        const QString path = _tmp.filePath(QStringLiteral("plain.json"));
        QElapsedTimer clock;
        clock.start();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("stay encrypted in the preferences")));
        {
            Start s = start(path);
            // Half of the 120 s that start allows open, so a start that sat out the whole bound
            // fails here.
            QVERIFY2(clock.elapsed() < 60000, "the start waited for a keychain that cannot answer");
            QVERIFY(!s.store->usesKeychain());
            QVERIFY(s.store->set(kPrivateKey, QStringLiteral("sk-私有-key")));
            QVERIFY(s.store->set(kCookie, QStringLiteral("cookie-1")));
            // True right after set, with no waiting: no keychain request is pending.
            QVERIFY(s.store->idle());
        }
        QJsonObject file = readJson(path);
        // The exact match relies on encrypt giving the same result for the same text and settings.
        QCOMPARE(file.value(kPrivateKey).toString(), _deployment.cipher().encrypt(QStringLiteral("sk-私有-key")));
        QVERIFY(!file.value(kCookie).toString().contains(QStringLiteral("cookie")));

        Start s = start(path);
        QCOMPARE(s.store->get(kPrivateKey), QStringLiteral("sk-私有-key"));
        QCOMPARE(s.store->get(kCookie), QStringLiteral("cookie-1"));
        // Never in a keychain: a removal leaves no entry behind.
        QVERIFY(s.store->remove(kCookie));
        // The entry must be gone, not merely empty; the next test expects the opposite.
        QVERIFY(!readJson(path).contains(kCookie));
        QCOMPARE(start(path).store->get(kCookie), QString());
    }

    // With the flag set, a removal must leave a trace in the preferences, since a keychain that
    // cannot be reached now may still hold the secret.
    void aRemovalHidesTheCopyOfAnEarlierKeychain() {
        const QString path = _tmp.filePath(QStringLiteral("after-keychain.json"));
        {
            JsonFilePreferences prefs(path);
            prefs.setBool(QStringLiteral("secretsInKeychain"), true);
        }
        Start s = start(path);
        QVERIFY(s.store->remove(kPrivateKey));
        // Tells an empty entry from a missing one: a missing key would give an undefined value,
        // which does not equal an empty string.
        QCOMPARE(readJson(path).value(kPrivateKey), QJsonValue(QString()));
        QCOMPARE(start(path).store->get(kPrivateKey), QString());
    }

    void anUnreadableEntryCountsAsNone() {
        const QString path = _tmp.filePath(QStringLiteral("unreadable.json"));
        {
            JsonFilePreferences prefs(path);
            // Written straight to the preferences, past the store, because set would encrypt it.
            prefs.setString(kPrivateKey, QStringLiteral("%%% not base64 %%%"));
        }
        Start s = start(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
        // The line above absorbs one warning; this makes any further one fail the test until the
        // function ends, so the second get has to be silent.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot be read")));
        QCOMPARE(s.store->get(kPrivateKey), QString());
        QCOMPARE(s.store->get(kPrivateKey), QString());  // said once
        QVERIFY(s.store->set(kPrivateKey, QStringLiteral("sk-new")));
        // The new secret replaced the damaged entry on disk, so a fresh start reads it.
        QCOMPARE(start(path).store->get(kPrivateKey), QStringLiteral("sk-new"));
    }
};

int main(int argc, char *argv[]) {
    // No session bus, whatever the machine running the test has.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/xingyu-test-bus");
    // Created after the address is set, so a bus connection made later finds the changed one.
    QCoreApplication app(argc, argv);
    TestSecretStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secret_store.moc"
