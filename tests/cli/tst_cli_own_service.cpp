// xingyu-cli with one's own OpenAI-compatible service: the demo stack's reasoning model as that
// service. Bad addresses and refused checks change nothing; a passing check keeps address and
// model; answers come with their thinking on stderr (plain off a terminal) and in --json.

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "../devstack/stack_process.h"
#include "cli_process.h"

namespace {
const QString kKey = QStringLiteral("sk-xingyu-demo");
const QString kReasoner = QStringLiteral("xingyu-reasoner");
}  // namespace

class TestCliOwnService : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    StackProcess _stack;
    QString _deployment;

    CliRun cli(const QStringList &args) { return runCli(_tmp.filePath(QStringLiteral("data")), _deployment, args); }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QVERIFY(
            _stack.start(_tmp.filePath(QStringLiteral("stack")), {QStringLiteral("--pace-ms"), QStringLiteral("1")}));
        _deployment = _tmp.filePath(QStringLiteral("deployment.json"));
        QFile file(_deployment);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(StackProcess::deployment(_stack.portBase()).toJson()).toJson());
    }
    void cleanupTestCase() { QCOMPARE(_stack.stop(), 0); }

    void ownServiceFromTheCommandLine() {
        const QString address = _stack.url(1);
        // Bad input: a clear message, and nothing kept.
        CliRun r = cli({QStringLiteral("key"), QStringLiteral("set"), kKey, QStringLiteral("--base-url"),
                        QStringLiteral("ftp://example.com"), QStringLiteral("--model"), kReasoner});
        QVERIFY2(r.code == 2 && r.err.contains(QStringLiteral("http:// 或 https://")), qPrintable(r.explain()));
        r = cli({QStringLiteral("key"), QStringLiteral("set"), kKey, QStringLiteral("--base-url"), address,
                 QStringLiteral("--model"), QStringLiteral("no-such-model")});
        QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("「no-such-model」")), qPrintable(r.explain()));
        r = cli({QStringLiteral("status")});
        QVERIFY2(r.out.contains(QStringLiteral("接口地址 base url: 无")), qPrintable(r.explain()));

        r = cli({QStringLiteral("models"), address, kKey});
        QVERIFY2(r.code == 0 && r.out.split(u'\n').contains(kReasoner), qPrintable(r.explain()));
        QVERIFY(!r.out.contains(kKey));

        r = cli({QStringLiteral("key"), QStringLiteral("set"), kKey, QStringLiteral("--base-url"), address,
                 QStringLiteral("--model"), kReasoner});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        r = cli({QStringLiteral("status")});
        QVERIFY2(r.out.contains(QStringLiteral("接口地址 base url: ") + address + QStringLiteral("/v1")),
                 qPrintable(r.explain()));
        QVERIFY(r.out.contains(QStringLiteral("模型 model: ") + kReasoner));

        // The answer on stdout, its thinking plain on stderr (no terminal here).
        r = cli({QStringLiteral("ask"), QStringLiteral("怎么学 Rust？")});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("演示模型")), qPrintable(r.explain()));
        QVERIFY(!r.out.contains(QStringLiteral("用户问的是")));
        QVERIFY2(r.err.contains(QStringLiteral("用户问的是「怎么学 Rust？」")), qPrintable(r.explain()));
        QVERIFY(!r.err.contains(QStringLiteral("\x1b[2m")));

        r = cli({QStringLiteral("--json"), QStringLiteral("ask"), QStringLiteral("你好")});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        bool found = false;
        for (const QString &line : r.out.split(u'\n')) {
            const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
            if (event.value("event").toString() != QLatin1String("answer")) continue;
            found = event.value("reasoning").toString().startsWith(QStringLiteral("用户问的是「你好」")) &&
                    event.value("content").toString().contains(QStringLiteral("演示模型")) &&
                    event.value("reasoningMs").toInteger() > 0;
        }
        QVERIFY2(found, qPrintable(r.explain()));
    }
};

QTEST_GUILESS_MAIN(TestCliOwnService)
#include "tst_cli_own_service.moc"
