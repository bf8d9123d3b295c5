// The interactive chat on a pseudo-terminal (script(1)): an answer streams in piece by piece,
// Ctrl-C stops it, the part already shown is kept in the store, and two Ctrl-C when idle leave.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "../devstack/stack_process.h"
#include "cli_process.h"

class TestCliChatPty : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    StackProcess _stack;
    QString _deployment;
    QString _data;

    // Reads from the terminal until pred holds or the time runs out.
    static bool readUntil(QProcess &p, QString &screen, const std::function<bool(const QString &)> &pred,
                          int timeoutMs = 30000) {
        QElapsedTimer t;
        t.start();
        while (!pred(screen) && t.elapsed() < timeoutMs) {
            p.waitForReadyRead(200);
            screen += QString::fromUtf8(p.readAll());
        }
        return pred(screen);
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QDir().mkpath(_tmp.filePath(QStringLiteral("stack")));
        // Slow pieces, so there is time to see the answer grow and to stop it.
        QVERIFY(
            _stack.start(_tmp.filePath(QStringLiteral("stack")), {QStringLiteral("--pace-ms"), QStringLiteral("120")}));
        const int base = _stack.portBase();
        _deployment = _tmp.filePath(QStringLiteral("deployment.json"));
        QFile f(_deployment);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(StackProcess::deployment(base).toJson()).toJson());
        f.close();
        _data = _tmp.filePath(QStringLiteral("data"));
        QDir().mkpath(_data);
        const CliRun r =
            runCli(_data, _deployment,
                   {QStringLiteral("register"), QStringLiteral("13900139000"), QStringLiteral("pty12345ab")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

    void streamedAnswerStoppedByCtrlC() {
        QProcess term;
        // exec: the client must be script's direct child, whatever shell runs the command; a shell
        // waiting in between would die of the Ctrl-C itself.
        const QString command = QStringLiteral("exec '%1' --data-dir '%2' --deployment '%3' chat")
                                    .arg(QStringLiteral(XINGYU_CLI_BIN), _data, _deployment);
        term.start(QStringLiteral("script"), {QStringLiteral("-qfec"), command, QStringLiteral("/dev/null")});
        QVERIFY(term.waitForStarted(10000));
        QString screen;
        QVERIFY2(readUntil(term, screen, [](const QString &s) { return s.contains(QStringLiteral("\n> ")); }),
                 qPrintable(screen));
        QVERIFY(screen.contains(QStringLiteral("系统: ")));  // the greeting

        term.write("讲一讲 rust 的所有权\r");
        const qsizetype start = screen.size();
        QList<qsizetype> seen;  // lengths of the answer as the terminal showed it
        const auto answerLength = [start](const QString &s) {
            const qsizetype at = s.indexOf(QStringLiteral("小屿: "), start);
            return at < 0 ? qsizetype(0) : s.size() - at;
        };
        QVERIFY2(readUntil(term, screen,
                           [&](const QString &s) {
                               const qsizetype n = answerLength(s);
                               if (n > 0 && (seen.isEmpty() || seen.last() != n)) seen.append(n);
                               return seen.size() >= 4;
                           }),
                 qPrintable(screen));
        term.write("\x03");
        const qsizetype stopped = screen.size();
        QVERIFY2(readUntil(term, screen,
                           [stopped](const QString &s) { return s.indexOf(QStringLiteral("\n> "), stopped) >= 0; }),
                 qPrintable(screen));
        QVERIFY2(!screen.contains(QStringLiteral("演示栈，并非真实的语言模型")),
                 qPrintable(screen));  // not the whole answer
        // Idle now: one Ctrl-C warns, the second leaves.
        const qsizetype idle = screen.size();
        term.write("\x03");
        QVERIFY2(readUntil(
                     term, screen,
                     [idle](const QString &s) { return s.indexOf(QStringLiteral("再按一次 Ctrl-C 退出"), idle) >= 0; }),
                 qPrintable(screen));
        term.write("\x03");
        QVERIFY(term.waitForFinished(20000));
        QCOMPARE(term.exitCode(), 0);

        // The stopped answer is in the store: a new run shows it with the conversation.
        const QString shownPart =
            screen.mid(screen.indexOf(QStringLiteral("小屿: "), start)).section(QLatin1Char('\n'), 0, 0).trimmed();
        QVERIFY(shownPart.size() > 4);
        const CliRun again = runCli(_data, _deployment, {QStringLiteral("chat")}, "/quit\n");
        QCOMPARE(again.code, 0);
        QVERIFY2(again.out.contains(QStringLiteral("讲一讲 rust 的所有权")), qPrintable(again.out));
        QVERIFY2(again.out.contains(shownPart.left(8)), qPrintable(shownPart + QStringLiteral("\n") + again.out));
    }

    // A reasoning model's thinking types out dimmed before the answer, which starts on its own line.
    void thinkingIsDimmedBeforeTheAnswer() {
        const QString data = _tmp.filePath(QStringLiteral("own"));
        QDir().mkpath(data);
        const CliRun set = runCli(data, _deployment,
                                  {QStringLiteral("key"), QStringLiteral("set"), QStringLiteral("sk-xingyu-demo"),
                                   QStringLiteral("--base-url"), _stack.url(1), QStringLiteral("--model"),
                                   QStringLiteral("xingyu-reasoner")});
        QVERIFY2(set.code == 0, qPrintable(set.explain()));
        QProcess term;
        const QString command = QStringLiteral("exec '%1' --data-dir '%2' --deployment '%3' chat")
                                    .arg(QStringLiteral(XINGYU_CLI_BIN), data, _deployment);
        term.start(QStringLiteral("script"), {QStringLiteral("-qfec"), command, QStringLiteral("/dev/null")});
        QVERIFY(term.waitForStarted(10000));
        QString screen;
        QVERIFY2(readUntil(term, screen, [](const QString &s) { return s.contains(QStringLiteral("\n> ")); }),
                 qPrintable(screen));
        term.write("你好\r");
        const QString dimHead = QStringLiteral("\x1b[2m（思考）\x1b[0m\x1b[2m用户问的");
        QVERIFY2(readUntil(term, screen,
                           [&](const QString &s) {
                               const qsizetype at = s.indexOf(dimHead);
                               return at >= 0 && s.indexOf(QStringLiteral("\x1b[0m\r\n## 关于"), at) >= 0;
                           }),
                 qPrintable(screen));
        const qsizetype stopped = screen.size();
        term.write("\x03");
        QVERIFY(readUntil(term, screen,
                          [stopped](const QString &s) { return s.indexOf(QStringLiteral("\n> "), stopped) >= 0; }));
        term.write("/quit\r");
        QVERIFY(term.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestCliChatPty)
#include "tst_cli_chat_pty.moc"
