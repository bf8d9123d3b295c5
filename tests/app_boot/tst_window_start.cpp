// The window's start at the default logging level: the real `xingyu` process, offscreen, against the
// demo stack (a visitor and a logged-in user) and against services that cannot be reached. The first
// screen comes and nothing reaches the log; --verbose brings the log lines.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <QLocalSocket>

#include "../devstack/stack_process.h"
#include "app/platform/single_instance.h"
#include "support/process_run.h"

namespace {

// Every line that goes through Qt's logging starts with "log ", whatever its category or level.
const QString kPattern = QStringLiteral("log %{category}: %{message}");

}  // namespace

class TestWindowStart : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    StackProcess _stack;
    QString _deployment;
    QString _unreachable;
    QProcessEnvironment _env;

    QString dir(const QString &name) {
        QDir().mkpath(_tmp.filePath(name));
        return _tmp.filePath(name);
    }
    void writeFile(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // `xingyu --startup-report`: closes the window two seconds after the first frame of the first
    // screen. Without a deployment, the built-in settings.
    ProcessRun startWindow(const QString &data, const QString &deployment, const QStringList &extra = {}) {
        QStringList args{QStringLiteral("--data-dir"), dir(data), QStringLiteral("--startup-report")};
        if (!deployment.isEmpty()) args << QStringLiteral("--deployment") << deployment;
        return runProcess(QStringLiteral(XINGYU_BIN), args + extra, _env);
    }
    static bool listening(const QString &url) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(QUrl(url).port()));
        return socket.waitForConnected(1000);
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QVERIFY(_stack.start(dir(QStringLiteral("stack"))));
        const int base = _stack.portBase();
        _deployment = _tmp.filePath(QStringLiteral("deployment.json"));
        writeFile(_deployment, QJsonDocument(StackProcess::deployment(base).toJson()).toJson());
        // Nothing listens on port 1.
        QJsonObject dead = StackProcess::deployment(base).toJson();
        for (const QString &field : {QStringLiteral("proxyUrl"), QStringLiteral("fallbackStoreEndpoint")})
            dead.insert(field, QStringLiteral("http://127.0.0.1:1"));
        dead.insert(QStringLiteral("backendEndpoint"), QStringLiteral("http://127.0.0.1:1/v1"));
        _unreachable = _tmp.filePath(QStringLiteral("unreachable.json"));
        writeFile(_unreachable, QJsonDocument(dead).toJson());

        _env = QProcessEnvironment::systemEnvironment();
        _env.remove(QStringLiteral("XINGYU_DEPLOYMENT"));
        _env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        _env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), kPattern);
        _env.remove(QStringLiteral("QT_LOGGING_RULES"));
        _env.remove(QStringLiteral("QT_LOGGING_CONF"));
        // A runtime folder of the user's own, as a desktop session has: without one Qt warns about the
        // machine, not about the app.
        const QString runtime = dir(QStringLiteral("runtime"));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        _env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

        // A logged-in user's data folder, registered by the terminal client on the same store.
        QProcessEnvironment cliEnv = _env;
        const ProcessRun registered = runProcess(
            QStringLiteral(XINGYU_CLI_BIN),
            {QStringLiteral("--data-dir"), dir(QStringLiteral("user")), QStringLiteral("--deployment"), _deployment,
             QStringLiteral("register"), QStringLiteral("13500135000"), QStringLiteral("window123ab")},
            cliEnv);
        QVERIFY2(registered.code == 0, qPrintable(registered.explain()));
    }

    void startLogsNothing_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("visitor") << QStringLiteral("visitor") << true;
        QTest::newRow("logged-in user") << QStringLiteral("user") << true;
        QTest::newRow("services unreachable") << QStringLiteral("offline") << false;
    }
    void startLogsNothing() {
        QFETCH(QString, data);
        QFETCH(bool, reachable);
        const ProcessRun run = startWindow(data, reachable ? _deployment : _unreachable);
        QVERIFY2(run.code == 0 && run.out.contains(QLatin1String("first-frame-ms ")), qPrintable(run.explain()));
        QVERIFY2(run.logLines().isEmpty(), qPrintable(run.explain()));
    }

    // The first screen says that no service is configured only when none is: the built-in settings
    // and nothing answering. A deployment file's user never sees it, reachable or not.
    void noServiceNoticeOnlyWithoutAService_data() {
        QTest::addColumn<QString>("deployment");
        QTest::addColumn<bool>("shown");
        QTest::newRow("built-in, nothing answers") << QString() << true;
        QTest::newRow("demo stack reachable") << _deployment << false;
        QTest::newRow("deployment file, unreachable") << _unreachable << false;
    }
    void noServiceNoticeOnlyWithoutAService() {
        QFETCH(QString, deployment);
        QFETCH(bool, shown);
        const DeploymentSettings builtIn;
        if (deployment.isEmpty() && (listening(builtIn.fallbackStoreEndpoint) || listening(builtIn.proxyUrl)))
            QSKIP("a demo stack runs on the built-in ports");
        const QString data = QStringLiteral("notice-%1").arg(qHash(QString::fromUtf8(QTest::currentDataTag())));
        const ProcessRun run = startWindow(data, deployment);
        QVERIFY2(run.code == 0, qPrintable(run.explain()));
        const QString expected =
            shown ? QStringLiteral("no-service-notice shown") : QStringLiteral("no-service-notice absent");
        QVERIFY2(run.out.contains(expected), qPrintable(run.explain()));
    }

    // A second start on the data folder of a running window hands over to it and exits 0.
    void secondStartOnTheSameFolderExits() {
        QProcess first;
        first.setProcessEnvironment(_env);
        first.start(QStringLiteral(XINGYU_BIN), {QStringLiteral("--data-dir"), dir(QStringLiteral("single")),
                                                 QStringLiteral("--deployment"), _deployment});
        QVERIFY(first.waitForStarted(10000));
        QLocalSocket probe;
        QTRY_VERIFY_WITH_TIMEOUT((probe.connectToServer(SingleInstance::socketNameFor(dir(QStringLiteral("single")))),
                                  probe.waitForConnected(200)),
                                 30000);
        probe.disconnectFromServer();
        const ProcessRun second = runProcess(
            QStringLiteral(XINGYU_BIN),
            {QStringLiteral("--data-dir"), dir(QStringLiteral("single")), QStringLiteral("--deployment"), _deployment},
            _env, {}, 30000);
        QVERIFY2(second.code == 0, qPrintable(second.explain()));
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
    }

    void verboseBringsTheLog() {
        const ProcessRun run = startWindow(QStringLiteral("verbose"), _deployment, {QStringLiteral("--verbose")});
        QVERIFY2(run.code == 0, qPrintable(run.explain()));
        QVERIFY2(!run.logLines().isEmpty(), qPrintable(run.explain()));
    }
};

QTEST_GUILESS_MAIN(TestWindowStart)
#include "tst_window_start.moc"
