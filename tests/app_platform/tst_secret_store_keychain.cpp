// The secret store with a Secret Service running (gnome-keyring on a private session bus): secrets
// live in the keychain, never in preferences.json; existing entries move there once; they survive a
// restart; a keychain that locks hands every secret back to the preferences.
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
#include "support/private_secret_service.h"
#include "utils/salsa20_cipher.h"

using namespace std::chrono_literals;

namespace {

const QString kPrivateKey = QStringLiteral("save-private-openai-api-key");
const QString kCookie = QStringLiteral("lumo_login_session_cookie");
const QString kStorage = QStringLiteral("kAliOSSDataSpKey");

// One secret of each kind, one of them Chinese text.
QHash<QString, QString> everySecret(const QString &tag) {
    return {
        {kPrivateKey, QStringLiteral("sk-private-") + tag},
        {QStringLiteral("save-server-openai-api-key"), QStringLiteral("sk-server-") + tag},
        {kCookie, QStringLiteral("a_session_cookie=") + tag},
        {kStorage, QStringLiteral(R"({"accessKeySecret":"oss-%1","bucketName":"桶"})").arg(tag)},
        {QStringLiteral("kGPT4RequestDataKey"), QStringLiteral(R"({"key":"sk-gpt4-%1"})").arg(tag)},
    };
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestSecretStoreKeychain : public QObject {
    Q_OBJECT

    PrivateSecretService _keyring;
    QTemporaryDir _tmp;
    DeploymentSettings _deployment;
    int _run = 0;

    // A start of the app over its preference file: the store opened as the wiring opens it.
    struct Start {
        std::unique_ptr<JsonFilePreferences> prefs;
        std::unique_ptr<SecretStore> store;
    };
    Start start(const QString &prefsPath, const QString &service) {
        Start s;
        s.prefs = std::make_unique<JsonFilePreferences>(prefsPath);
        s.store = std::make_unique<SecretStore>(*s.prefs, _deployment);
        s.store->open(service, 30s);
        return s;
    }
    QString freshService() { return QStringLiteral("xingyu-test-%1").arg(++_run); }
    QString freshPrefs() { return _tmp.filePath(QStringLiteral("prefs-%1.json").arg(++_run)); }

    // preferences.json names none of the secrets and holds none of their texts, plain or encrypted.
    void verifyNoSecretIn(const QString &prefsPath, const QHash<QString, QString> &secrets) {
        const QByteArray file = readAll(prefsPath);
        for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) {
            QVERIFY2(!file.contains(it.key().toUtf8()), qPrintable(it.key()));
            QVERIFY2(!file.contains(it.value().toUtf8()), qPrintable(it.key()));
            QVERIFY2(!file.contains(_deployment.cipher().encrypt(it.value()).toUtf8()), qPrintable(it.key()));
        }
    }
    void verifyInKeychain(const QString &service, const QHash<QString, QString> &secrets) {
        for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
            QCOMPARE(_keyring.lookup(service, SecretStore::accountFor(it.key())), std::optional<QString>(it.value()));
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        const QString why = _keyring.start();
        if (!why.isEmpty()) QSKIP(qPrintable(QStringLiteral("gnome-keyring cannot run here: ") + why));
    }

    void keepsSecretsInTheKeychainOnly() {
        const QString prefsPath = freshPrefs();
        const QString service = freshService();
        const QHash<QString, QString> secrets = everySecret(QStringLiteral("one"));
        {
            Start s = start(prefsPath, service);
            QVERIFY(s.store->usesKeychain());
            s.prefs->setString(QStringLiteral("save-user-config-key"), QStringLiteral("{}"));
            for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) QVERIFY(s.store->set(it.key(), it.value()));
            QCOMPARE(s.store->get(kPrivateKey), secrets.value(kPrivateKey));  // in force before the answer
            QTRY_VERIFY_WITH_TIMEOUT(s.store->idle(), 30000);
            QVERIFY(s.store->usesKeychain());
        }
        verifyInKeychain(service, secrets);
        verifyNoSecretIn(prefsPath, secrets);
        QVERIFY(readAll(prefsPath).contains("save-user-config-key"));

        // The next start reads them back; a removal reaches the keychain and outlasts a restart.
        {
            Start s = start(prefsPath, service);
            for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) QCOMPARE(s.store->get(it.key()), it.value());
            QVERIFY(s.store->remove(kCookie));
            QCOMPARE(s.store->get(kCookie), QString());
            QTRY_VERIFY_WITH_TIMEOUT(s.store->idle(), 30000);
        }
        QCOMPARE(_keyring.lookup(service, SecretStore::accountFor(kCookie)), std::nullopt);
        Start again = start(prefsPath, service);
        QCOMPARE(again.store->get(kCookie), QString());
        QCOMPARE(again.store->get(kPrivateKey), secrets.value(kPrivateKey));
        verifyNoSecretIn(prefsPath, secrets);
    }

    void movesStoredPreferencesIntoTheKeychainOnce() {
        // preferences.json as a version without keychain wrote it: encrypted entries beside others.
        const QString prefsPath = freshPrefs();
        const QString service = freshService();
        const QHash<QString, QString> secrets = everySecret(QStringLiteral("old"));
        QJsonObject old{{QStringLiteral("save-user-config-key"), QStringLiteral("{\"useContext\":true}")}};
        for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
            old.insert(it.key(), _deployment.cipher().encrypt(it.value()));
        {
            QFile file(prefsPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(old).toJson());
        }
        {
            Start s = start(prefsPath, service);
            QVERIFY(s.store->usesKeychain());
            for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) QCOMPARE(s.store->get(it.key()), it.value());
            QTRY_VERIFY_WITH_TIMEOUT(s.store->idle(), 30000);
        }
        verifyInKeychain(service, secrets);
        verifyNoSecretIn(prefsPath, secrets);
        QVERIFY(readAll(prefsPath).contains("useContext"));

        Start after = start(prefsPath, service);
        for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) QCOMPARE(after.store->get(it.key()), it.value());
    }

    void aRunWithoutKeychainWinsOverTheKeychainsOlderCopy() {
        const QString prefsPath = freshPrefs();
        const QString service = freshService();
        {
            Start s = start(prefsPath, service);
            s.store->set(kPrivateKey, QStringLiteral("sk-first"));
            s.store->set(kCookie, QStringLiteral("cookie-first"));
            s.store->set(kStorage, QStringLiteral("oss-first"));
            QTRY_VERIFY_WITH_TIMEOUT(s.store->idle(), 30000);
        }
        {
            // A start that found no keychain (never opened): a new key and a logout, in the
            // preferences; and an entry damaged on disk, which must not replace the keychain's copy.
            JsonFilePreferences prefs(prefsPath);
            SecretStore offline(prefs, _deployment);
            QCOMPARE(offline.get(kPrivateKey), QString());
            QVERIFY(offline.set(kPrivateKey, QStringLiteral("sk-second")));
            QVERIFY(offline.remove(kCookie));
            prefs.setString(kStorage, QStringLiteral("%%% damaged %%%"));
        }
        {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
            Start s = start(prefsPath, service);
            QCOMPARE(s.store->get(kPrivateKey), QStringLiteral("sk-second"));
            QCOMPARE(s.store->get(kCookie), QString());
            QCOMPARE(s.store->get(kStorage), QStringLiteral("oss-first"));
            QTRY_VERIFY_WITH_TIMEOUT(s.store->idle(), 30000);
        }
        QCOMPARE(_keyring.lookup(service, SecretStore::accountFor(kPrivateKey)), QStringLiteral("sk-second"));
        QCOMPARE(_keyring.lookup(service, SecretStore::accountFor(kCookie)), std::nullopt);
        QCOMPARE(_keyring.lookup(service, SecretStore::accountFor(kStorage)), QStringLiteral("oss-first"));
        QVERIFY(!readAll(prefsPath).contains(kStorage.toUtf8()));
        verifyNoSecretIn(prefsPath,
                         {{kPrivateKey, QStringLiteral("sk-second")}, {kCookie, QStringLiteral("cookie-first")}});
    }

    // A keychain that hangs holds the start no longer than the bound: this run keeps to the
    // preferences, and what they hold is in force.
    void aKeychainThatHangsDoesNotHoldTheStart() {
        const QString prefsPath = freshPrefs();
        {
            JsonFilePreferences prefs(prefsPath);
            prefs.setString(kPrivateKey, _deployment.cipher().encrypt(QStringLiteral("sk-kept")));
        }
        QVERIFY(_keyring.pause(true));
        JsonFilePreferences prefs(prefsPath);
        SecretStore store(prefs, _deployment);
        QElapsedTimer clock;
        clock.start();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no answer within 1000 ms")));
        store.open(freshService(), 1000ms);
        const qint64 waited = clock.elapsed();
        QVERIFY(_keyring.pause(false));
        // The service's own D-Bus timeout is 25 s: far past the bound, even on a loaded machine.
        QVERIFY2(waited < 15000, qPrintable(QString::number(waited)));
        QVERIFY(!store.usesKeychain());
        QCOMPARE(store.get(kPrivateKey), QStringLiteral("sk-kept"));
        QVERIFY(store.set(kCookie, QStringLiteral("cookie-2")));
        QCOMPARE(_deployment.cipher().decrypt(prefs.getString(kCookie)), QStringLiteral("cookie-2"));
    }

    // A keyring that locks: the running store hands what it knows back to the preferences; a start
    // while it is locked leaves the keychain's copies alone.
    void aKeychainThatLocksLosesNothing() {
        const QString otherPrefs = freshPrefs();
        const QString otherService = freshService();
        {
            Start s = start(otherPrefs, otherService);
            s.store->set(kCookie, QStringLiteral("cookie-kept"));
            QTRY_VERIFY_WITH_TIMEOUT(s.store->idle(), 30000);
        }

        const QString prefsPath = freshPrefs();
        const QString service = freshService();
        Start s = start(prefsPath, service);
        QVERIFY(s.store->set(kStorage, QStringLiteral("oss-kept")));
        QTRY_VERIFY_WITH_TIMEOUT(s.store->idle(), 30000);
        QVERIFY(!readAll(prefsPath).contains(kStorage.toUtf8()));

        QVERIFY(_keyring.lock());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the keychain failed")));
        QVERIFY(s.store->set(kPrivateKey, QStringLiteral("sk-after")));
        QTRY_VERIFY_WITH_TIMEOUT(s.store->idle(), 30000);
        QVERIFY(!s.store->usesKeychain());
        QCOMPARE(s.store->get(kPrivateKey), QStringLiteral("sk-after"));
        QCOMPARE(s.store->get(kStorage), QStringLiteral("oss-kept"));
        const QJsonObject file = QJsonDocument::fromJson(readAll(prefsPath)).object();
        QCOMPARE(_deployment.cipher().decrypt(file.value(kPrivateKey).toString()), QStringLiteral("sk-after"));
        QCOMPARE(_deployment.cipher().decrypt(file.value(kStorage).toString()), QStringLiteral("oss-kept"));
        s = {};
        // Still locked: the move at start fails again, and the preferences keep both.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the keychain failed")));
        Start next = start(prefsPath, service);
        QCOMPARE(next.store->get(kPrivateKey), QStringLiteral("sk-after"));
        QCOMPARE(next.store->get(kStorage), QStringLiteral("oss-kept"));
        QTRY_VERIFY_WITH_TIMEOUT(next.store->idle(), 30000);

        // Started while locked, the cookie is not shown; a new key falls back without an empty
        // cookie entry, which would remove the keychain's copy once it is unlocked.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the keychain failed")));
        Start locked = start(otherPrefs, otherService);
        QVERIFY(locked.store->set(kPrivateKey, QStringLiteral("sk-while-locked")));
        QTRY_VERIFY_WITH_TIMEOUT(locked.store->idle(), 30000);
        const QJsonObject other = QJsonDocument::fromJson(readAll(otherPrefs)).object();
        QVERIFY(!other.contains(kCookie));
        QCOMPARE(_deployment.cipher().decrypt(other.value(kPrivateKey).toString()), QStringLiteral("sk-while-locked"));
    }
};

QTEST_GUILESS_MAIN(TestSecretStoreKeychain)
#include "tst_secret_store_keychain.moc"
