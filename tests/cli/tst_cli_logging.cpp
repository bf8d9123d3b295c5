// xingyu-cli's log, against the demo stack: a plain run prints the command's own output and nothing
// of the log, also when the services cannot be reached; --verbose and a logging rule bring the log
// lines, never with a password or key in them.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../devstack/stack_process.h"
#include "cli_process.h"

namespace {

const QString kPhone = QStringLiteral("13600136000");
const QString kPassword = QStringLiteral("logging123ab");
const QString kKey = QStringLiteral("sk-xingyu-demo");
// Every line that goes through Qt's logging starts with "log ", whatever its category or level.
const QString kPattern = QStringLiteral("QT_MESSAGE_PATTERN=log %{category}: %{message}");

// Holds the ports of a stopped stack bound but not listening, so a connection to them is refused
// and no other test's stack can take them meanwhile.
struct HeldPorts {
    QList<int> sockets;
    HeldPorts(int base, int count) {
        for (int port = base + 1; port <= base + count; ++port) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                sockets << fd;
            else if (fd >= 0)
                ::close(fd);
        }
    }
    ~HeldPorts() {
        for (const int fd : sockets) ::close(fd);
    }
    HeldPorts(const HeldPorts &) = delete;
    HeldPorts &operator=(const HeldPorts &) = delete;
};

}  // namespace

class TestCliLogging : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    StackProcess _stack;
    QString _deployment;
    QString _unreachable;
    QString _backup;

    QString dir(const QString &name) {
        QDir().mkpath(_tmp.filePath(name));
        return _tmp.filePath(name);
    }
    CliRun cli(const QString &data, const QStringList &args, const QStringList &environment = {kPattern},
               const QString &deployment = {}) {
        return runCli(dir(data), deployment.isEmpty() ? _deployment : deployment, args, {}, 120000, environment);
    }
    void writeFile(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QVERIFY(_stack.start(dir(QStringLiteral("stack")), {QStringLiteral("--demo-key"), kKey}));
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

        // A user with a saved conversation and its backup.
        const QString user = QStringLiteral("user");
        CliRun r = cli(user, {QStringLiteral("register"), kPhone, kPassword});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        r = cli(user, {QStringLiteral("ask"), QStringLiteral("你好")});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        QCOMPARE(cli(user, {QStringLiteral("save"), QStringLiteral("问候")}).code, 0);
        r = cli(user, {QStringLiteral("backup"), dir(QStringLiteral("backups"))});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        _backup = r.out.trimmed();
    }

    // Plain runs: the command's output, an exit code of 0, and no log line.
    void plainRunsPrintNoLog_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("visitor, status") << QStringLiteral("visitor") << QStringLiteral("status") << true;
        QTest::newRow("user, status") << QStringLiteral("user") << QStringLiteral("status") << true;
        QTest::newRow("user, restore") << QStringLiteral("user") << QStringLiteral("restore") << true;
        QTest::newRow("services unreachable, restore")
            << QStringLiteral("offline") << QStringLiteral("restore") << false;
        QTest::newRow("services unreachable, status") << QStringLiteral("user") << QStringLiteral("status") << false;
    }
    void plainRunsPrintNoLog() {
        QFETCH(QString, data);
        QFETCH(QString, command);
        QFETCH(bool, reachable);
        QStringList args{command};
        if (command == QLatin1String("restore")) args << _backup;
        const CliRun r = cli(data, args, {kPattern}, reachable ? _deployment : _unreachable);
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        QVERIFY2(!r.out.isEmpty(), qPrintable(r.explain()));
        QVERIFY2(r.logLines().isEmpty(), qPrintable(r.explain()));
    }

    // The stack gone between two commands: the question ends with its notice, and the failed search
    // and request stay out of the output.
    void askWithTheStackGone() {
        StackProcess gone;
        QVERIFY(gone.start(dir(QStringLiteral("gone-stack"))));
        const int base = gone.portBase();
        const QString deployment = _tmp.filePath(QStringLiteral("gone.json"));
        writeFile(deployment, QJsonDocument(StackProcess::deployment(base).toJson()).toJson());
        const QString data = QStringLiteral("gone");
        QCOMPARE(cli(data, {QStringLiteral("key"), QStringLiteral("set"), kKey}, {kPattern}, deployment).code, 0);
        QCOMPARE(cli(data, {QStringLiteral("toggle"), QStringLiteral("net")}, {kPattern}, deployment).code, 0);
        QCOMPARE(gone.stop(), 0);
        const HeldPorts held(base, 7);
        const CliRun r = cli(data, {QStringLiteral("ask"), QStringLiteral("你好")}, {kPattern}, deployment);
        QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("无法访问星屿服务器")), qPrintable(r.explain()));
        QVERIFY2(r.logLines().isEmpty(), qPrintable(r.explain()));
    }

    // --verbose shows the log; a rule selects one category; neither shows the password or the key.
    void verboseAndRulesShowTheLog() {
        CliRun r =
            cli(QStringLiteral("verbose"), {QStringLiteral("--verbose"), QStringLiteral("login"), kPhone, kPassword});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        QVERIFY2(!r.logLines().isEmpty(), qPrintable(r.explain()));
        QVERIFY2(!r.err.contains(kPassword) && !r.out.contains(kPassword), qPrintable(r.explain()));
        r = cli(QStringLiteral("verbose"),
                {QStringLiteral("--verbose"), QStringLiteral("key"), QStringLiteral("set"), kKey});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        QVERIFY2(!r.logLines().isEmpty(), qPrintable(r.explain()));
        QVERIFY2(!r.err.contains(kKey) && !r.out.contains(kKey), qPrintable(r.explain()));

        r = cli(QStringLiteral("verbose"), {QStringLiteral("status")},
                {kPattern, QStringLiteral("QT_LOGGING_RULES=xingyu.authentication.*.info=true")});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        const QStringList lines = r.logLines();
        QVERIFY2(!lines.isEmpty(), qPrintable(r.explain()));
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(QLatin1String("log xingyu.authentication.")), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestCliLogging)
#include "tst_cli_logging.moc"
