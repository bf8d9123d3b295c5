#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "chat_fixture.h"

// The page-generation branch of the chat controller, end to end against the loopback peers.
class TstAiChatPageGeneration : public QObject {
    Q_OBJECT

private slots:
    void firstTextIsARequirementAndTheAnswerAPage() {
        ChatFixture f;
        QVERIFY(f.start());
        // Spell folders go to the application-support folder: keep them in the test's own folder.
        qputenv("XINGYU_DATA_DIR", f.dir.path().toUtf8());
        f.answerWith({QStringLiteral("index.html\n```html\n<html><body>计算器</body></html>\n```\n")}, 20);
        UserAuthState user = f.loggedIn();
        user.useApp = true;

        waitForRethrow(f.bloc->send(QStringLiteral("做一个计算器"), {}, {}, user));

        // The request carries the requirement after the generation prompt.
        QCOMPARE(f.openAi.requests().size(), 1);
        const QJsonArray messages =
            QJsonDocument::fromJson(f.openAi.requests().first().body).object().value("messages").toArray();
        QVERIFY(messages.size() >= 2);
        QCOMPARE(messages.last().toObject().value("content").toString(),
                 QStringLiteral("My requirement is:\n做一个计算器"));

        // The question row carries its code and the text the model saw; the answer is a page.
        const QList<MessagePo> rows = f.storedRows();
        QVERIFY(rows.size() >= 2);
        const MessagePo question = rows.at(rows.size() - 2);
        QCOMPARE(question.content, QStringLiteral("做一个计算器"));
        QCOMPARE(question.subType, Message::kSubTypeAutoCodeRequirement);
        QVERIFY(!question.realContext.isEmpty());
        QCOMPARE(f.last().subType, Message::kSubTypeAutoCodePage);
        QVERIFY(f.last().cost > 0);
        QVERIFY(!QDir(f.dir.path()).entryList({QStringLiteral("lumo_auto_code_*")}, QDir::Dirs).isEmpty());
        qunsetenv("XINGYU_DATA_DIR");
    }
};

QTEST_GUILESS_MAIN(TstAiChatPageGeneration)
#include "tst_ai_chat_page_generation.moc"
