// xingyu-cli end to end: the binary and the demo stack as real processes, temporary data folders.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "../devstack/stack_process.h"
#include "cli_process.h"

namespace {

// Both scenarios register this account, which works because each has its own stack. The password's
// 10 characters clear the 8-character minimum that the "short password" row falls short of with
// abc1.
const QString kPhone = QStringLiteral("13800138000");
const QString kPassword = QStringLiteral("abc12345xy");

// Gives -1 when the label is not followed by a colon and a number. The colon keeps labels apart:
// "屿值 coin" cannot match inside "永久屿值 coinVip: 5", because "Vip" stands where the colon must be.
qint64 numberAfter(const QString &text, const QString &label) {
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// "id\tdate\ttitle" lines of the sessions command, title -> id.
QMap<QString, QString> sessionsByTitle(const QString &listing) {
    QMap<QString, QString> out;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Lines without exactly three tab-separated fields are passed over. The title is the key,
        // so of two sessions with the same title the later line wins; the tests therefore save
        // under distinct titles.
        if (parts.size() == 3) out.insert(parts.at(2), parts.at(0));
    }
    return out;
}

}  // namespace

// Each command runs in a new process, so whatever one step leaves for the next must come from the
// data folder or the stack. Steps that build on each other therefore name the same folder, and
// independent scenarios name different ones.
class TestCliE2e : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // Declared after _tmp, so it is destroyed first, before the temporary folder it was started in
    // is removed.
    StackProcess _stack;
    QString _deployment;

    // Creates the folder on first use and returns the same path on later calls, so repeating a
    // name continues with the data already there.
    QString dir(const QString &name) {
        QDir().mkpath(_tmp.filePath(name));
        return _tmp.filePath(name);
    }
    // Takes a folder name under _tmp, where runCli takes a full path. It relies on _deployment,
    // which initTestCase fills in; commands for another deployment call runCli directly.
    CliRun cli(const QString &data, const QStringList &args, const QByteArray &input = {}) {
        return runCli(dir(data), _deployment, args, input);
    }
    // A failed QVERIFY here is recorded but returns only from this helper, not from the test that
    // called it. The file is flushed and closed when f goes out of scope, so a client started
    // afterwards reads all of it.
    void writeFile(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QVERIFY(_stack.start(dir(QStringLiteral("stack")), {QStringLiteral("--pace-ms"), QStringLiteral("15")}));
        const int base = _stack.portBase();
        _deployment = _tmp.filePath(QStringLiteral("deployment.json"));
        writeFile(_deployment, QJsonDocument(StackProcess::deployment(base).toJson()).toJson());
        // A deployment whose services are all unreachable (nothing listens on port 1).
        QJsonObject dead = StackProcess::deployment(base).toJson();
        // Only the addresses are replaced in an otherwise valid deployment. The file still parses,
        // so the failure comes from connecting and not from reading the settings.
        for (const QString &field : {QStringLiteral("proxyUrl"), QStringLiteral("fallbackStoreEndpoint")})
            dead.insert(field, QStringLiteral("http://127.0.0.1:1"));
        dead.insert(QStringLiteral("backendEndpoint"), QStringLiteral("http://127.0.0.1:1/v1"));
        writeFile(_tmp.filePath(QStringLiteral("dead.json")), QJsonDocument(dead).toJson());
        // Both broken files exist and can be opened but stop in mid-JSON, so they exercise
        // parsing, unlike the row whose backup file is absent.
        writeFile(_tmp.filePath(QStringLiteral("broken.json")), "{\"proxyUrl\": ");
        writeFile(_tmp.filePath(QStringLiteral("broken.xybk")), "{\"sessions\": [{\"id\": \"x\"}]");
    }

    // Bad input: a Chinese message, a non-zero exit, and the store as it was.
    void badInput_data() {
        // The column names must match the QFETCH names in badInput. Rows expect 2 when the command
        // line or a file it names is refused, and 1 when the command was acceptable but the
        // services could not be reached.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("deployment");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // An empty deployment column stands for the working stack's deployment; badInput makes
        // that substitution.
        const QString none;
        QTest::newRow("unknown command") << QStringList{QStringLiteral("fly")} << none << 2
                                         << QStringLiteral("未知命令");
        QTest::newRow("missing argument")
            << QStringList{QStringLiteral("show")} << none << 2 << QStringLiteral("缺少参数");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour")} << none << 2
                                        << QStringLiteral("未知选项");
        QTest::newRow("no such session") << QStringList{QStringLiteral("delete"), QStringLiteral("999")} << none << 2
                                         << QStringLiteral("会话不存在");
        QTest::newRow("missing backup file")
            << QStringList{QStringLiteral("restore"), _tmp.filePath(QStringLiteral("nope.xybk"))} << none << 2
            << QStringLiteral("无法读取备份文件");
        QTest::newRow("unreadable backup file")
            << QStringList{QStringLiteral("restore"), _tmp.filePath(QStringLiteral("broken.xybk"))} << none << 2
            << QStringLiteral("无法读取备份文件");
        // This file is valid JSON but not a backup, so it must get a different message from the
        // two unreadable cases above.
        QTest::newRow("backup file of another kind")
            << QStringList{QStringLiteral("restore"), _tmp.filePath(QStringLiteral("deployment.json"))} << none << 2
            << QStringLiteral("请选择.xybk 格式的备份文件");
        QTest::newRow("deployment does not parse")
            << QStringList{QStringLiteral("status")} << _tmp.filePath(QStringLiteral("broken.json")) << 2
            << QStringLiteral("部署配置文件无法读取");
        QTest::newRow("short password") << QStringList{QStringLiteral("login"), kPhone, QStringLiteral("abc1")} << none
                                        << 2 << QStringLiteral("密码至少 8 位");
        // The password is long enough to pass the length check, so the login gets as far as the
        // network. The empty message matches any error text, which leaves the exit code and the
        // password check to decide this row.
        QTest::newRow("services unreachable") << QStringList{QStringLiteral("login"), kPhone, kPassword}
                                              << _tmp.filePath(QStringLiteral("dead.json")) << 1 << QString();
    }
    void badInput() {
        QFETCH(QStringList, args);
        QFETCH(QString, deployment);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString data = dir(QStringLiteral("bad"));
        // The listing is taken with the working deployment even for rows that test a broken one,
        // so that it succeeds and can be compared with the one taken afterwards.
        const CliRun before = cli(QStringLiteral("bad"), {QStringLiteral("sessions")});
        QCOMPARE(before.code, 0);
        const CliRun r = runCli(data, deployment.isEmpty() ? _deployment : deployment, args);
        QVERIFY2(r.code == code, qPrintable(r.explain()));
        QVERIFY2(r.err.contains(message), qPrintable(r.explain()));
        QVERIFY2(!r.err.contains(kPassword) && !r.out.contains(kPassword), qPrintable(r.explain()));
        const CliRun after = cli(QStringLiteral("bad"), {QStringLiteral("sessions")});
        QCOMPARE(after.out, before.out);
    }

    void accountAsksAndSessions() {
        const QString u = QStringLiteral("user");
        CliRun r = cli(u, {QStringLiteral("register"), kPhone, kPassword});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        r = cli(u, {QStringLiteral("logout")});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        QVERIFY(cli(u, {QStringLiteral("status")}).out.contains(QStringLiteral("visitor")));

        // Login with --json: controller states and analytics as JSON lines, never the password.
        r = cli(u, {QStringLiteral("--json"), QStringLiteral("--platform"), QStringLiteral("android"),
                    QStringLiteral("login"), kPhone, kPassword});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        QVERIFY(!r.out.contains(kPassword) && !r.err.contains(kPassword));
        QSet<QString> kinds;
        for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            // Lines that are not JSON objects parse to an empty object and are skipped. An event
            // without a controller leaves the part after the colon empty, which is how
            // "analytics:" gets into the set.
            if (o.isEmpty()) continue;
            kinds.insert(o.value(QStringLiteral("event")).toString() + QLatin1Char(':') +
                         o.value(QStringLiteral("controller")).toString());
        }
        for (const QString &k : {QStringLiteral("stateChanged:AppBloc"), QStringLiteral("stateChanged:AuthBloc"),
                                 QStringLiteral("stateChanged:UserBloc"), QStringLiteral("stateChanged:AiChatBloc"),
                                 QStringLiteral("analytics:")})
            QVERIFY2(kinds.contains(k), qPrintable(k + QStringLiteral("\n") + r.explain()));

        // A toast as a JSON line: turning the net switch on.
        r = cli(u, {QStringLiteral("--json"), QStringLiteral("toggle"), QStringLiteral("net")});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("\"event\":\"toast\"")), qPrintable(r.explain()));
        QVERIFY(r.out.contains(QStringLiteral("联网后")));

        const CliRun status0 = cli(u, {QStringLiteral("status")});
        QVERIFY2(status0.out.contains(QStringLiteral("联网 net: 开")), qPrintable(status0.explain()));
        // The two balances are added, so the later comparison holds whichever of them the
        // questions are charged to.
        const qint64 coins0 = numberAfter(status0.out, QStringLiteral("屿值 coin")) +
                              numberAfter(status0.out, QStringLiteral("永久屿值 coinVip"));

        // Each switch combination answers: net on; net off + context on; context off; GPT4 when offered.
        const QList<QStringList> steps = {
            {}, {QStringLiteral("net")}, {QStringLiteral("context")}, {QStringLiteral("gpt4")}};
        for (const QStringList &toggles : steps) {
            // A toggle flips the stored switch, so the steps build on each other: net is on from
            // above, the second step turns it off, and the third flips context. The toggle's own
            // result is not checked, since gpt4 may not be offered; the question after it must
            // still be answered.
            for (const QString &t : toggles) cli(u, {QStringLiteral("toggle"), t});
            r = cli(u, {QStringLiteral("ask"), QStringLiteral("用 python 写一个排序")});
            QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("python")), qPrintable(r.explain()));
        }
        const CliRun status1 = cli(u, {QStringLiteral("status")});
        const qint64 coins1 = numberAfter(status1.out, QStringLiteral("屿值 coin")) +
                              numberAfter(status1.out, QStringLiteral("永久屿值 coinVip"));
        // If both labels were absent from both outputs, each sum would be -2 and this strict
        // comparison would fail.
        QVERIFY2(coins1 < coins0, qPrintable(status0.out + status1.out));

        // Save, list, show, rename, delete.
        r = cli(u, {QStringLiteral("save"), QStringLiteral("排序对话")});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        // The save just before has already taken the conversation, so a second one with no new
        // question has nothing to store. This is also why each later save follows an ask of its
        // own.
        QVERIFY(cli(u, {QStringLiteral("save"), QStringLiteral("空")}).err.contains(QStringLiteral("请先进行对话！")));
        QString first = sessionsByTitle(cli(u, {QStringLiteral("sessions")}).out).value(QStringLiteral("排序对话"));
        QVERIFY(!first.isEmpty());
        r = cli(u, {QStringLiteral("show"), first});
        QVERIFY2(r.out.contains(QStringLiteral("小屿: ")) && r.out.contains(QStringLiteral("用 python 写一个排序")),
                 qPrintable(r.explain()));
        // The title is passed as two arguments and expected back joined by one space, as "新的 标题".
        QCOMPARE(cli(u, {QStringLiteral("rename"), first, QStringLiteral("新的"), QStringLiteral("标题")}).code, 0);
        QCOMPARE(cli(u, {QStringLiteral("ask"), QStringLiteral("第二个问题")}).code, 0);
        QCOMPARE(cli(u, {QStringLiteral("save"), QStringLiteral("第二次")}).code, 0);
        QCOMPARE(cli(u, {QStringLiteral("ask"), QStringLiteral("第三个问题")}).code, 0);
        QCOMPARE(cli(u, {QStringLiteral("save"), QStringLiteral("要删除的")}).code, 0);
        QMap<QString, QString> titles = sessionsByTitle(cli(u, {QStringLiteral("sessions")}).out);
        // The parentheses around the second set keep the macro from splitting it at its commas.
        QCOMPARE(QSet<QString>(titles.keyBegin(), titles.keyEnd()),
                 (QSet<QString>{QStringLiteral("新的 标题"), QStringLiteral("第二次"), QStringLiteral("要删除的")}));
        QCOMPARE(cli(u, {QStringLiteral("delete"), titles.value(QStringLiteral("要删除的"))}).code, 0);
        titles = sessionsByTitle(cli(u, {QStringLiteral("sessions")}).out);
        QVERIFY(!titles.contains(QStringLiteral("要删除的")));

        // Backup, then restore into a fresh data folder: every saved session with its messages.
        r = cli(u, {QStringLiteral("backup"), dir(QStringLiteral("backups"))});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        // The command is given a folder and prints the path of the file it wrote, which the
        // restore needs.
        const QString file = r.out.trimmed();
        QVERIFY(QFile::exists(file));
        r = cli(QStringLiteral("restored"), {QStringLiteral("restore"), file});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        const QMap<QString, QString> restored =
            sessionsByTitle(cli(QStringLiteral("restored"), {QStringLiteral("sessions")}).out);
        // QMap returns its keys sorted, so the order in which the two folders list their sessions
        // does not matter.
        QCOMPARE(restored.keys(), titles.keys());
        for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
            // The asker is "我" for the logged-in original and "你" for the visitor of the fresh folder.
            QString original = cli(u, {QStringLiteral("show"), it.value()}).out;
            original.replace(QStringLiteral("我: "), QStringLiteral("你: "));
            // The restored id is looked up by title, so the two folders need not number their
            // sessions alike.
            QCOMPARE(cli(QStringLiteral("restored"), {QStringLiteral("show"), restored.value(it.key())}).out, original);
        }
    }
    // Without coins the gate's notice takes the question's place: no answer, exit 1.
    void askWithoutCoinsIsANotice() {
        // A separate stack with its own folder, so the zero allowance does not touch the accounts
        // of the shared one.
        StackProcess poor;
        QVERIFY(poor.start(dir(QStringLiteral("poor-stack")), {QStringLiteral("--daily-coins"), QStringLiteral("0")}));
        const int base = poor.portBase();
        const QString deployment = _tmp.filePath(QStringLiteral("poor.json"));
        writeFile(deployment, QJsonDocument(StackProcess::deployment(base).toJson()).toJson());
        const QString data = dir(QStringLiteral("poor"));
        CliRun r = runCli(data, deployment, {QStringLiteral("register"), kPhone, kPassword});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        r = runCli(data, deployment, {QStringLiteral("ask"), QStringLiteral("你好")});
        QVERIFY2(r.code == 1, qPrintable(r.explain()));
        QVERIFY2(r.err.contains(QStringLiteral("当前屿值不足")), qPrintable(r.explain()));
        // The notice belongs on stderr; stdout stays empty, so a caller that reads the answer from
        // there cannot mistake the notice for one.
        QVERIFY2(r.out.isEmpty(), qPrintable(r.explain()));
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCliE2e)
#include "tst_cli_e2e.moc"
