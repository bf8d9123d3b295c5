// The terminal client keeps its secrets in the same store as the window: with a Secret Service
// running (gnome-keyring on a private session bus), a key set with the client lands in the keychain
// only; a key an earlier version left in preferences.json moves into the keychain, leaves the file,
// and is read back at the next start.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "../devstack/stack_process.h"
#include "app/platform/app_paths.h"
#include "app/platform/secret_store.h"
#include "app/settings/deployment_settings.h"
#include "support/private_secret_service.h"
#include "support/process_run.h"
#include "utils/salsa20_cipher.h"

class TestCliKeychain : public QObject {
    Q_OBJECT

    PrivateSecretService _keyring;
    QTemporaryDir _tmp;
    StackProcess _stack;

    ProcessRun cli(const QString &data, const QStringList &args) {
        QProcessEnvironment env = _keyring.environment();
        env.remove(QStringLiteral("XINGYU_DEPLOYMENT"));
        return runProcess(QStringLiteral(XINGYU_CLI_BIN), QStringList{QStringLiteral("--data-dir"), data} + args, env,
                          {}, 120000);
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        const QString why = _keyring.start();
        if (!why.isEmpty()) QSKIP(qPrintable(QStringLiteral("gnome-keyring cannot run here: ") + why));
    }

    void aKeySetGoesToTheKeychainOnly() {
        const QString key = QStringLiteral("sk-xingyu-keychain");
        QVERIFY(_stack.start(_tmp.filePath(QStringLiteral("stack")), {QStringLiteral("--demo-key"), key}));
        const QString data = _tmp.filePath(QStringLiteral("set"));
        QVERIFY(QDir().mkpath(data));
        QFile deployment(QDir(data).filePath(QStringLiteral("deployment.json")));
        QVERIFY(deployment.open(QIODevice::WriteOnly));
        deployment.write(QJsonDocument(_stack.deployment().toJson()).toJson());
        deployment.close();

        const ProcessRun set = cli(data, {QStringLiteral("key"), QStringLiteral("set"), key});
        QVERIFY2(set.code == 0, qPrintable(set.explain()));
        const QString service = SecretStore::serviceFor(AppPaths(data).appSupportDir(), false);
        QCOMPARE(_keyring.lookup(service, QStringLiteral("private-api-key")), std::optional<QString>(key));
        QFile prefs(QDir(data).filePath(QStringLiteral("preferences.json")));
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        const QByteArray file = prefs.readAll();
        QVERIFY2(!file.contains("save-private-openai-api-key"), file.constData());
        QVERIFY(!file.contains(DeploymentSettings{}.cipher().encrypt(key).toUtf8()));

        const ProcessRun status = cli(data, {QStringLiteral("status")});
        QVERIFY2(status.out.contains(QStringLiteral("私有密钥 private key: exist")), qPrintable(status.explain()));
        QVERIFY2(status.out.contains(QStringLiteral("私有模式")), qPrintable(status.explain()));
    }

    void movesTheStoredKeyAndReadsItBack() {
        const QString data = _tmp.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        const QString key = QStringLiteral("sk-terminal-私钥-1");
        const QString prefsPath = QDir(data).filePath(QStringLiteral("preferences.json"));
        {
            QFile file(prefsPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QJsonObject old{
                {QStringLiteral("save-private-openai-api-key"), DeploymentSettings{}.cipher().encrypt(key)}};
            file.write(QJsonDocument(old).toJson());
        }

        const ProcessRun first = cli(data, {QStringLiteral("status")});
        QVERIFY2(first.code == 0, qPrintable(first.explain()));
        QVERIFY2(first.out.contains(QStringLiteral("私有密钥 private key: exist")), qPrintable(first.explain()));

        const QString service = SecretStore::serviceFor(AppPaths(data).appSupportDir(), false);
        QCOMPARE(_keyring.lookup(service, QStringLiteral("private-api-key")), std::optional<QString>(key));
        QFile file(prefsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        QVERIFY2(!after.contains("save-private-openai-api-key"), after.constData());

        const ProcessRun second = cli(data, {QStringLiteral("status")});
        QVERIFY2(second.out.contains(QStringLiteral("私有密钥 private key: exist")), qPrintable(second.explain()));
    }
};

QTEST_GUILESS_MAIN(TestCliKeychain)
#include "tst_cli_keychain.moc"
