// xingyu-cli at its edges, against the demo stack: Ctrl-C during a one-shot question, a disk that
// fills up under an answer, settings that cannot be used, a switch the user is not offered, and the
// password kept off the command line.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

#include "../devstack/stack_process.h"
#include "ai_chat/logic/ai_chat_bloc.h"
#include "cli_process.h"

namespace {

const QString kPhone = QStringLiteral("13700137000");
const QString kPassword = QStringLiteral("faults123ab");

qint64 coinsIn(const QString &status) {
    qint64 sum = 0;
    for (const QString &label : {QStringLiteral("屿值 coin"), QStringLiteral("永久屿值 coinVip")}) {
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)")).match(status);
        if (!m.hasMatch()) return -1;
        sum += m.captured(1).toLongLong();
    }
    return sum;
}

}  // namespace

class TestCliFaults : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    StackProcess _stack;
    QString _deployment;
    QString _user;  // a data folder logged in as kPhone

    QString dir(const QString &name) {
        QDir().mkpath(_tmp.filePath(name));
        return _tmp.filePath(name);
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        // Slow pieces: an answer runs long enough to be stopped half-way.
        QVERIFY(_stack.start(dir(QStringLiteral("stack")), {QStringLiteral("--pace-ms"), QStringLiteral("120")}));
        const int base = _stack.portBase();
        _deployment = _tmp.filePath(QStringLiteral("deployment.json"));
        QFile f(_deployment);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(StackProcess::deployment(base).toJson()).toJson());
        f.close();
        // Registered with the password on stdin, not on the command line.
        _user = dir(QStringLiteral("user"));
        const CliRun r = runCli(_user, _deployment, {QStringLiteral("register"), kPhone}, (kPassword + "\n").toUtf8());
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
    }

    // Ctrl-C during ask stops the answer: what arrived is printed, stored and charged; exit 130.
    void ctrlCDuringAskKeepsThePartialAnswer() {
        const qint64 before = coinsIn(runCli(_user, _deployment, {QStringLiteral("status")}).out);
        QVERIFY(before > 0);
        QProcess p;
        p.start(QStringLiteral(XINGYU_CLI_BIN),
                {QStringLiteral("--data-dir"), _user, QStringLiteral("--deployment"), _deployment,
                 QStringLiteral("--json"), QStringLiteral("ask"), QStringLiteral("讲一讲 rust 的所有权")});
        QVERIFY(p.waitForStarted(10000));
        p.closeWriteChannel();
        // Wait for a few pieces of the answer, as the --json state lines tell them.
        QString out;
        QElapsedTimer t;
        t.start();
        bool streaming = false;
        while (!streaming && t.elapsed() < 30000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            out += QString::fromUtf8(p.readAllStandardOutput());
            for (const QString &line : out.split(QLatin1Char('\n'))) {
                const QJsonObject last = QJsonDocument::fromJson(line.toUtf8()).object().value("last").toObject();
                if (last.value("status").toString().endsWith(QLatin1String("waiting")) &&
                    last.value("length").toInt() > 8)
                    streaming = true;
            }
        }
        QVERIFY2(streaming, qPrintable(out));
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(30000));
        out += QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 130, qPrintable(out + err));
        QVERIFY2(err.contains(QStringLiteral("已停止")), qPrintable(err));

        // The stored conversation holds the question and the part that arrived, not the whole answer.
        const CliRun chat = runCli(_user, _deployment, {QStringLiteral("chat")}, "/quit\n");
        QVERIFY2(chat.code == 0, qPrintable(chat.explain()));
        QVERIFY2(chat.out.contains(QStringLiteral("讲一讲 rust 的所有权")), qPrintable(chat.out));
        const qsizetype at = chat.out.lastIndexOf(QStringLiteral("小屿: "));
        QVERIFY2(at >= 0, qPrintable(chat.out));
        const QString stored = chat.out.mid(at + 4).section(QStringLiteral("\n> "), 0, 0).trimmed();
        QVERIFY2(stored.size() > 4, qPrintable(chat.out));
        QVERIFY2(!chat.out.contains(QStringLiteral("演示栈，并非真实的语言模型")), qPrintable(chat.out));
        // Charged for what arrived.
        const qint64 after = coinsIn(runCli(_user, _deployment, {QStringLiteral("status")}).out);
        QVERIFY2(after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    // The disk fills up once the question is stored (no file of the client may grow any more): the
    // answer is printed whole, the local cause is told, nothing reads as success, and the next start
    // finds a sound store with the question in it.
    void answerRefusedByTheStoreIsShownNotSaved() {
        const QString data = dir(QStringLiteral("full-disk"));
        const CliRun reg =
            runCli(data, _deployment, {QStringLiteral("register"), QStringLiteral("13700137009")}, "full123abc\n");
        QVERIFY2(reg.code == 0, qPrintable(reg.explain()));
        const QString question = QStringLiteral("讲一讲 rust 的所有权");
        QProcess p;
        // A write past the limit then fails as on a full disk instead of killing the process.
        p.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_IGN); });
        p.start(QStringLiteral(XINGYU_CLI_BIN),
                {QStringLiteral("--data-dir"), data, QStringLiteral("--deployment"), _deployment,
                 QStringLiteral("--json"), QStringLiteral("ask"), question});
        QVERIFY(p.waitForStarted(10000));
        p.closeWriteChannel();
        QByteArray out;
        bool limited = false;
        QElapsedTimer t;
        t.start();
        // The answer's slot is shown only after the question's row was written.
        while (!limited && t.elapsed() < 30000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(50);
            out += p.readAllStandardOutput();
            for (const QByteArray &line : out.split('\n')) {
                const QJsonObject last = QJsonDocument::fromJson(line).object().value("last").toObject();
                if (last.value("type").toInt(-1) != 1 || limited) continue;
                const rlim_t size = rlim_t(QFileInfo(data + QStringLiteral("/xingyu.db-wal")).size());
                const rlimit full{size, RLIM_INFINITY};
                QVERIFY2(::prlimit(pid_t(p.processId()), RLIMIT_FSIZE, &full, nullptr) == 0, strerror(errno));
                limited = true;
            }
        }
        QVERIFY2(limited, out.constData());
        QVERIFY(p.waitForFinished(60000));
        out += p.readAllStandardOutput();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QString explain = QString::fromUtf8(out) + err;
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 1, qPrintable(explain));
        QVERIFY2(err.contains(AiChatBloc::kAnswerNotWritableText), qPrintable(explain));
        QVERIFY2(!err.contains(QStringLiteral("发生异常")) && !err.contains(QStringLiteral("服务器")),
                 qPrintable(explain));
        // The answer as its last state told its length, printed as the answer (its lines are the
        // ones that are not state lines).
        int length = 0;
        QStringList printed;
        for (const QByteArray &line : out.split('\n')) {
            const QJsonDocument parsed = QJsonDocument::fromJson(line);
            if (parsed.isObject())
                length = std::max(length, parsed.object().value("last").toObject().value("length").toInt());
            else if (!line.trimmed().isEmpty())
                printed << QString::fromUtf8(line).trimmed();
        }
        QVERIFY2(length > 20 && printed.join(QString()).size() >= length / 2, out.right(1500).constData());
        const QString answerEnd = printed.last();

        // The next start: a sound store with the question; the answer was not kept whole.
        const CliRun chat = runCli(data, _deployment, {QStringLiteral("chat")}, "/quit\n");
        QVERIFY2(chat.code == 0, qPrintable(chat.explain()));
        QVERIFY2(chat.out.contains(question), qPrintable(chat.explain()));
        QVERIFY2(!chat.out.contains(answerEnd), qPrintable(chat.explain()));
        const CliRun again = runCli(data, _deployment, {QStringLiteral("chat")}, "/quit\n");
        QVERIFY2(again.code == 0 && again.out.contains(question), qPrintable(again.explain()));
    }

    // Settings that cannot be used: exit 2 with a message naming them, never an abort.
    void unusableSettingsExitTwo_data() {
        QTest::addColumn<QString>("platformVariable");
        QTest::addColumn<bool>("fileAsDataDir");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown XINGYU_PLATFORM") << QStringLiteral("beos") << false << QStringLiteral("beos");
        QTest::newRow("data folder is a file") << QString() << true << QStringLiteral("not-a-folder");
    }
    void unusableSettingsExitTwo() {
        QFETCH(QString, platformVariable);
        QFETCH(bool, fileAsDataDir);
        QFETCH(QString, named);
        QString data = dir(QStringLiteral("settings"));
        if (fileAsDataDir) {
            data = _tmp.filePath(QStringLiteral("not-a-folder"));
            QFile f(data);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!platformVariable.isEmpty()) env.insert(QStringLiteral("XINGYU_PLATFORM"), platformVariable);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(XINGYU_CLI_BIN), {QStringLiteral("--data-dir"), data, QStringLiteral("--deployment"),
                                                 _deployment, QStringLiteral("status")});
        QVERIFY(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 2, qPrintable(err));
        QVERIFY2(err.contains(named), qPrintable(err));
    }

    // A choice that cannot be written for the next start is a failure with the reason, never "done".
    void unsavedChoiceIsAFailure() {
        const QString data = dir(QStringLiteral("unsaved"));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/preferences.json/held")));
        const CliRun r = runCli(data, _deployment, {QStringLiteral("toggle"), QStringLiteral("context")});
        QVERIFY2(r.code == 1, qPrintable(r.explain()));
        QVERIFY2(r.err.contains(QStringLiteral("无法保存设置")), qPrintable(r.explain()));
    }

    // The ravo switch is offered to logged-in users only: a visitor's press is refused and says why.
    void visitorCannotTurnRavoOn() {
        const QString data = dir(QStringLiteral("visitor"));
        const CliRun r = runCli(data, _deployment, {QStringLiteral("toggle"), QStringLiteral("ravo")});
        QVERIFY2(r.code == 1, qPrintable(r.explain()));
        QVERIFY2(r.err.contains(QStringLiteral("ravo 需要登录后才能使用")), qPrintable(r.explain()));
        QVERIFY(runCli(data, _deployment, {QStringLiteral("status")}).out.contains(QStringLiteral("ravo: 关")));
        // A logged-in user may.
        const CliRun on = runCli(_user, _deployment, {QStringLiteral("toggle"), QStringLiteral("ravo")});
        QVERIFY2(on.code == 0, qPrintable(on.explain()));
        QVERIFY(runCli(_user, _deployment, {QStringLiteral("status")}).out.contains(QStringLiteral("ravo: 开")));
        QCOMPARE(runCli(_user, _deployment, {QStringLiteral("toggle"), QStringLiteral("ravo")}).code, 0);
        // In the chat, as the demo's first lines suggest: refused, registered, then allowed.
        const CliRun chat = runCli(dir(QStringLiteral("demo")), _deployment, {QStringLiteral("chat")},
                                   "/ravo\n/register 13600136000 demo12345ab\n/ravo\n/status\n/quit\n");
        QVERIFY2(chat.code == 0, qPrintable(chat.explain()));
        QVERIFY2(chat.err.contains(QStringLiteral("ravo 需要登录后才能使用")), qPrintable(chat.explain()));
        QVERIFY2(chat.out.contains(QStringLiteral("ravo: 开")), qPrintable(chat.explain()));
    }

    // A password left out is read from the terminal without echo; --help says how.
    void passwordFromTheTerminalWithoutEcho() {
        QVERIFY(runCli(dir(QStringLiteral("help")), QString(), {QStringLiteral("--help")})
                    .out.contains(QStringLiteral("不回显")));
        const QString data = dir(QStringLiteral("terminal"));
        QProcess term;
        const QString command = QStringLiteral("exec '%1' --data-dir '%2' --deployment '%3' login %4")
                                    .arg(QStringLiteral(XINGYU_CLI_BIN), data, _deployment, kPhone);
        term.start(QStringLiteral("script"), {QStringLiteral("-qfec"), command, QStringLiteral("/dev/null")});
        QVERIFY(term.waitForStarted(10000));
        QString screen;
        QElapsedTimer t;
        t.start();
        while (!screen.contains(QStringLiteral("password: ")) && t.elapsed() < 30000) {
            term.waitForReadyRead(200);
            screen += QString::fromUtf8(term.readAll());
        }
        QVERIFY2(screen.contains(QStringLiteral("password: ")), qPrintable(screen));
        term.write((kPassword + QStringLiteral("\r")).toUtf8());
        QVERIFY(term.waitForFinished(30000));
        screen += QString::fromUtf8(term.readAll());
        QCOMPARE(term.exitCode(), 0);
        QVERIFY2(screen.contains(QStringLiteral("登录成功")), qPrintable(screen));
        QVERIFY2(!screen.contains(kPassword), qPrintable(screen));
        // No password at all: refused before anything starts.
        const CliRun none = runCli(dir(QStringLiteral("nopass")), _deployment, {QStringLiteral("login"), kPhone});
        QVERIFY2(none.code == 2 && none.err.contains(QStringLiteral("未输入密码")), qPrintable(none.explain()));
    }
};

QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_cli_faults.moc"
