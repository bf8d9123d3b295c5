// A page generated through xingyu-cli after `toggle ravo`, then previewed, shared and saved from
// the chat and as one-shot commands: the printed links answer over HTTP with the page, and the
// shared and saved spells are listed as the user's own. Binary and demo stack as real processes.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "../devstack/stack_process.h"
#include "cli_process.h"

namespace {

// The text after a label on one line of the output ("" when absent).
QString valueAfter(const QString &text, const QString &label) {
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s*(\\S+)"));
    return re.match(text).captured(1);
}

// GET on the loopback stack; the status code (0 without an answer) and the body.
QByteArray httpGet(const QString &url, int *status) {
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000)) reply->abort();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// "title\tlink" lines of `spells`, title -> link.
QMap<QString, QString> spellsByTitle(const QString &listing) {
    QMap<QString, QString> out;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() == 2) out.insert(parts.at(0), parts.at(1));
    }
    return out;
}

}  // namespace

class TestCliPage : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    StackProcess _stack;
    QString _deployment;
    QString _data;
    QString _shareLink;

    QString dir(const QString &name) {
        QDir().mkpath(_tmp.filePath(name));
        return _tmp.filePath(name);
    }
    CliRun cli(const QStringList &args, const QByteArray &input = {}) {
        return runCli(_data, _deployment, args, input);
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        QVERIFY(_stack.start(dir(QStringLiteral("stack"))));
        const int base = _stack.portBase();
        _deployment = _tmp.filePath(QStringLiteral("deployment.json"));
        QFile f(_deployment);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(StackProcess::deployment(base).toJson()).toJson());
        f.close();
        _data = dir(QStringLiteral("data"));
        const CliRun r = cli({QStringLiteral("register"), QStringLiteral("13700137000"), QStringLiteral("page1234ab")});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
    }

    // Before any page: each action says so and fails, and nothing is registered.
    void noPageYet_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("preview") << QStringList{QStringLiteral("preview")};
        QTest::newRow("share") << QStringList{QStringLiteral("share"), QStringLiteral("名字")};
        QTest::newRow("save-spell") << QStringList{QStringLiteral("save-spell"), QStringLiteral("名字")};
    }
    void noPageYet() {
        QFETCH(QStringList, args);
        const CliRun r = cli(args);
        QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("没有生成的法术")), qPrintable(r.explain()));
        QCOMPARE(cli({QStringLiteral("spells"), QStringLiteral("--mine")}).out, QString());
    }

    void generateShareAndFetch() {
        CliRun r = cli({QStringLiteral("toggle"), QStringLiteral("ravo")});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        r = cli({QStringLiteral("ask"), QStringLiteral("做一个计算器")});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("index.html")), qPrintable(r.explain()));
        QVERIFY2(r.err.contains(QStringLiteral("法术雏形已生成！")), qPrintable(r.explain()));
        // The spell folder is written in the data folder.
        const QStringList folders = QDir(_data).entryList({QStringLiteral("lumo_auto_code_*")}, QDir::Dirs);
        QCOMPARE(folders.size(), 1);

        // Shared with a name: the copy text and the link printed, the success toast, the page online.
        r = cli({QStringLiteral("share"), QStringLiteral("我的计算器")});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        const QString link = valueAfter(r.out, QStringLiteral("链接 link:"));
        QVERIFY2(link.endsWith(folders.first() + QStringLiteral("/ZoroDazoreEnterShare.html")),
                 qPrintable(r.explain()));
        QVERIFY2(r.out.contains(QStringLiteral("我用 星屿APP 做了一个 我的计算器 应用，快来看看吧：") + link),
                 qPrintable(r.explain()));
        QVERIFY2(r.err.contains(QStringLiteral("分享链接已复制!")), qPrintable(r.explain()));
        int status = 0;
        const QString page = QString::fromUtf8(httpGet(link, &status));
        QCOMPARE(status, 200);
        QVERIFY2(page.contains(QStringLiteral("<title>我的计算器</title>")), qPrintable(page));
        // The titled page frames the generated app, which is online too.
        const QString frame =
            QRegularExpression(QStringLiteral("<iframe id=\"myFrame\" src=\"([^\"]+)\"")).match(page).captured(1);
        QVERIFY2(frame.startsWith(link.section(QLatin1Char('/'), 0, -2)), qPrintable(page));
        QVERIFY(QString::fromUtf8(httpGet(frame, &status)).contains(QStringLiteral("计算器")));
        QCOMPARE(status, 200);

        const QMap<QString, QString> mine =
            spellsByTitle(cli({QStringLiteral("spells"), QStringLiteral("--mine")}).out);
        QCOMPARE(mine.value(QStringLiteral("我的计算器")), link);
        _shareLink = link;
    }

    // The same actions as slash commands of the chat, with piped input.
    void chatPreviewAndSave() {
        const CliRun r = cli({QStringLiteral("--json"), QStringLiteral("chat")},
                             "/preview\n/save-spell\n/save-spell 收藏的计算器\n/quit\n");
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        // The preview link, also as an event, answers with the wrapper page of the app.
        const QString preview = valueAfter(r.out, QStringLiteral("预览链接 preview link:"));
        QVERIFY2(preview.endsWith(QStringLiteral("/ZoroDazoreEnter.html")), qPrintable(r.explain()));
        QVERIFY2(r.out.contains(QStringLiteral("{\"event\":\"openUrl\",\"url\":\"") + preview + QStringLiteral("\"}")),
                 qPrintable(r.explain()));
        int status = 0;
        QVERIFY(httpGet(preview, &status).contains("<iframe"));
        QCOMPARE(status, 200);
        // A save without a name is a dismissed dialog; with one the spell is saved, not copied.
        QVERIFY2(r.err.contains(QStringLiteral("未输入法术名称，已取消")), qPrintable(r.explain()));
        QVERIFY2(r.err.contains(QStringLiteral("法术已保存，可以到 我的页面 查看!")), qPrintable(r.explain()));
        QVERIFY(!r.out.contains(QStringLiteral("\"event\":\"clipboard\"")));
        const QString saved = valueAfter(r.out, QStringLiteral("链接 link:"));
        QVERIFY(QString::fromUtf8(httpGet(saved, &status)).contains(QStringLiteral("<title>收藏的计算器</title>")));

        // One page has one share page: saving it again rewrote it under the new name.
        QCOMPARE(saved, _shareLink);
        const QMap<QString, QString> mine =
            spellsByTitle(cli({QStringLiteral("spells"), QStringLiteral("--mine")}).out);
        QCOMPARE(mine.keys(), QStringList{QStringLiteral("收藏的计算器")});
        QCOMPARE(mine.value(QStringLiteral("收藏的计算器")), saved);
    }

    // On a phone the preview opens the local spell folder instead of uploading.
    void phonePreviewOpensFolder() {
        const CliRun r = cli({QStringLiteral("--platform"), QStringLiteral("android"), QStringLiteral("preview")});
        QVERIFY2(r.code == 0, qPrintable(r.explain()));
        const QString folder = valueAfter(r.out, QStringLiteral("预览目录 preview folder:"));
        QVERIFY2(folder.startsWith(_data + QStringLiteral("/lumo_auto_code_")), qPrintable(r.explain()));
        QVERIFY(QFile::exists(folder + QStringLiteral("/index.html")));
    }
};

QTEST_GUILESS_MAIN(TestCliPage)
#include "tst_cli_page.moc"
