// The terminal client keeps its secrets in the same store as the window: with a Secret Service
// running (gnome-keyring on a private session bus), a key an earlier version left in
// preferences.json moves into the keychain, leaves the file, and is read back at the next start.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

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
