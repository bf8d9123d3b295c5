// A deployment that changes between starts is followed: after a first start offline on the built-in
// settings, a deployment file in the data folder sends the next question to that deployment's
// proxy, not to the address the first start stored.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "../devstack/stack_process.h"
#include "support/process_run.h"

namespace {

const QString kKey = QStringLiteral("sk-xingyu-demo");

bool listening(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

}  // namespace

class TestCliDeploymentChange : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    StackProcess _stack;

    // The built-in settings unless the data folder holds a deployment file.
    ProcessRun cli(const QString &data, const QStringList &args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XINGYU_DEPLOYMENT"));
        return runProcess(QStringLiteral(XINGYU_CLI_BIN), QStringList{QStringLiteral("--data-dir"), data} + args, env,
                          {}, 120000);
    }
    static QJsonObject preferences(const QString &data) {
        QFile f(QDir(data).filePath(QStringLiteral("preferences.json")));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QVERIFY(_stack.start(_tmp.filePath(QStringLiteral("stack")), {QStringLiteral("--demo-key"), kKey}));
    }

    void questionGoesToTheNewDeploymentsProxy() {
        const DeploymentSettings builtIn;
        const quint16 builtInProxy = quint16(QUrl(builtIn.proxyUrl).port());
        if (listening(builtInProxy) || listening(quint16(QUrl(builtIn.fallbackStoreEndpoint).port())))
            QSKIP("a demo stack runs on the built-in ports; the first start would not be offline");
        const QString data = _tmp.filePath(QStringLiteral("data"));

        // Offline first start: the question draws and stores the built-in proxy.
        ProcessRun run = cli(data, {QStringLiteral("ask"), QStringLiteral("你好")});
        QVERIFY2(run.code == 1, qPrintable(run.explain()));
        QCOMPARE(preferences(data).value(QStringLiteral("dynamicProxyUrlSpKey")).toString(), builtIn.proxyUrl);

        const DeploymentSettings deployment = _stack.deployment();
        QFile file(QDir(data).filePath(QStringLiteral("deployment.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(deployment.toJson()).toJson());
        file.close();

        run = cli(data, {QStringLiteral("key"), QStringLiteral("set"), kKey});
        QVERIFY2(run.code == 0, qPrintable(run.explain()));
        run = cli(data, {QStringLiteral("ask"), QStringLiteral("你好")});
        QVERIFY2(run.code == 0 && !run.out.trimmed().isEmpty(), qPrintable(run.explain()));
        const QString stored = preferences(data).value(QStringLiteral("dynamicProxyUrlSpKey")).toString();
        QVERIFY2(stored.isEmpty() || stored == deployment.proxyUrl, qPrintable(stored));
    }
};

QTEST_GUILESS_MAIN(TestCliDeploymentChange)
#include "tst_cli_deployment_change.moc"
