// kill -9 of xingyu-cli while an answer streams in from the demo stack, at the moments that matter:
// the store stays whole, the question and every piece older than the write bound are kept, and the
// next start shows a cut-off answer as finished with a notice.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "../devstack/stack_process.h"
#include "ai_chat/logic/partial_answer_row.h"
#include "cli_process.h"

namespace {

const QString kQuestion = QStringLiteral("讲一讲 rust 的所有权");

// The write bound (500 ms) and the pieces' pace, with room for a loaded machine.
constexpr qint64 kBoundMs = 2000;

enum Moment { beforeFirstByte, afterFirstPiece, midAnswer, finalWrite };

struct Rows {
    QString integrity;
    QStringList questions;
    QStringList answers;
    int unfinished = 0;
};

Rows readStore(const QString &dataDir) {
    Rows rows;
    const QString name = QStringLiteral("kill-check-%1").arg(QDateTime::currentMSecsSinceEpoch());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("xingyu.db")));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next()) rows.integrity = q.value(0).toString();
            q.exec(QStringLiteral("SELECT type, content, extra_json FROM chat_message ORDER BY create_at"));
            while (q.next()) {
                if (q.value(0).toInt() == 0) rows.questions << q.value(1).toString();
                if (q.value(0).toInt() == 1) rows.answers << q.value(1).toString();
                if (q.value(2).toString() == PartialAnswerRow::kUnfinishedMark) ++rows.unfinished;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

}  // namespace

class TestCliKill : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    StackProcess _stack;
    QString _deployment;

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QDir().mkpath(_tmp.filePath(QStringLiteral("stack")));
        QVERIFY(
            _stack.start(_tmp.filePath(QStringLiteral("stack")), {QStringLiteral("--pace-ms"), QStringLiteral("120")}));
        _deployment = _tmp.filePath(QStringLiteral("deployment.json"));
        QFile f(_deployment);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(StackProcess::deployment(_stack.portBase()).toJson()).toJson());
    }

    void killedMidAnswerKeepsWhatCame_data() {
        QTest::addColumn<int>("moment");
        QTest::newRow("before the first byte") << int(beforeFirstByte);
        QTest::newRow("after the first piece") << int(afterFirstPiece);
        QTest::newRow("mid-answer") << int(midAnswer);
        QTest::newRow("during the final write") << int(finalWrite);
    }
    void killedMidAnswerKeepsWhatCame() {
        QFETCH(int, moment);
        const QString data = _tmp.filePath(QStringLiteral("user-%1").arg(moment));
        QDir().mkpath(data);
        const QString phone = QStringLiteral("1370013710%1").arg(moment);
        const CliRun reg = runCli(data, _deployment, {QStringLiteral("register"), phone}, "kill123abc\n");
        QVERIFY2(reg.code == 0, qPrintable(reg.explain()));

        QProcess p;
        p.start(QStringLiteral(XINGYU_CLI_BIN),
                {QStringLiteral("--data-dir"), data, QStringLiteral("--deployment"), _deployment,
                 QStringLiteral("--json"), QStringLiteral("ask"), kQuestion});
        QVERIFY(p.waitForStarted(10000));
        p.closeWriteChannel();
        // (time seen, length) of the answer as the state lines tell it.
        QList<std::pair<qint64, int>> seen;
        QElapsedTimer t;
        t.start();
        qint64 firstPieceAt = -1;
        bool due = false;
        QByteArray pending;
        while (!due && t.elapsed() < 60000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(50);
            pending += p.readAllStandardOutput();
            qsizetype end;
            while (!due && (end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                const QJsonObject last = QJsonDocument::fromJson(line).object().value("last").toObject();
                if (last.value("type").toInt(-1) != 1) continue;
                const QString status = last.value("status").toString();
                const int length = last.value("length").toInt();
                seen.append({t.elapsed(), length});
                if (length > 0 && firstPieceAt < 0) firstPieceAt = t.elapsed();
                switch (Moment(moment)) {
                    case beforeFirstByte:
                        due = length == 0;
                        break;
                    case afterFirstPiece:
                        due = length > 0;
                        break;
                    case midAnswer:
                        due = firstPieceAt >= 0 && t.elapsed() - firstPieceAt > 3000;
                        break;
                    case finalWrite:
                        due = length > 0 && !status.endsWith(QLatin1String("waiting"));
                        break;
                }
            }
        }
        QVERIFY2(due, "the moment never came");
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(30000));
        const qint64 killedAt = t.elapsed();
        int kept = 0;  // what had come before the bound
        for (const auto &[at, length] : seen)
            if (at <= killedAt - kBoundMs) kept = std::max(kept, length);

        Rows rows = readStore(data);
        QCOMPARE(rows.integrity, QStringLiteral("ok"));
        QCOMPARE(rows.questions, QStringList{kQuestion});
        if (kept > 0) {
            QCOMPARE(rows.answers.size(), 1);
            QVERIFY2(rows.answers.first().size() >= kept,
                     qPrintable(QStringLiteral("%1 < %2").arg(rows.answers.first().size()).arg(kept)));
        }

        // The next start: the cut-off answer is shown finished, with the notice after it.
        const bool cutOff = rows.unfinished > 0;
        const CliRun chat = runCli(data, _deployment, {QStringLiteral("chat")}, "/quit\n");
        QVERIFY2(chat.code == 0, qPrintable(chat.explain()));
        QVERIFY2(chat.out.contains(kQuestion), qPrintable(chat.out));
        QCOMPARE(chat.err.contains(PartialAnswerRow::kCutOffText), cutOff);
        rows = readStore(data);
        QCOMPARE(rows.integrity, QStringLiteral("ok"));
        QCOMPARE(rows.unfinished, 0);
        QCOMPARE(rows.questions, QStringList{kQuestion});
    }
};

QTEST_GUILESS_MAIN(TestCliKill)
#include "tst_cli_kill.moc"
