// The window's start at the default logging level: the real `xingyu` process, offscreen, against the
// demo stack (a visitor and a logged-in user) and against services that cannot be reached. The first
// screen comes and nothing reaches the log; --verbose brings the log lines.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
    // `xingyu --startup-report`: quits two seconds after the first frame of the first screen.
    ProcessRun startWindow(const QString &data, const QString &deployment, const QStringList &extra = {}) {
        return runProcess(QStringLiteral(XINGYU_BIN),
                          QStringList{QStringLiteral("--data-dir"), dir(data), QStringLiteral("--deployment"),
                                      deployment, QStringLiteral("--startup-report")} +
                              extra,
                          _env);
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
