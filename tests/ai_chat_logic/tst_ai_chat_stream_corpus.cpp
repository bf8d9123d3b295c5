// Stream bodies as model services send them, through the whole send pipeline over loopback: the
// stored answer, its cost and the charge equal those of a clean stream of the same text, whether
// the body ends normally, with a service error after some text, or with broken bytes.
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QtTest>

#include "ai_chat/stream_corpus.h"
#include "chat_fixture.h"
#include "support/fake_openai.h"

namespace {

const QString kUnstable = QStringLiteral("网络不稳定，连接中断！");

struct Sent {
    Message answer;
    qint64 charged = 0;
    QStringList toasts;
};

}  // namespace

class TstAiChatStreamCorpus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("xingyu.*.debug=false")); }
    void corpusAnswersAreStoredAndCharged();
    void brokenBytesKeepTheTextThatArrived_data();
    void brokenBytesKeepTheTextThatArrived();

private:
    // Sends a question answered by body (re-split at offsets) and reports the stored answer.
    static Sent send(ChatFixture &f, const QByteArray &body, const QList<int> &offsets = {}) {
        FakeResponse &response =
            f.openAi.route("POST", "/v1/chat/completions").body(body).contentType("text/event-stream").chunked();
        if (!offsets.isEmpty()) response.splitAt(offsets, 5);
        const qint64 before = f.storedCoins();
        const qsizetype toastsBefore = f.toasts->texts().size();
        auto noCost = [](const Coin &) {};
        auto noSuccess = [](int, double, bool, const QString &) {};
        waitForRethrow(f.bloc->send(QStringLiteral("问"), noCost, noSuccess, f.loggedIn()));
        Sent sent{f.last(), 0, f.toasts->texts().mid(toastsBefore)};
        const int cost = sent.answer.cost;
        // The charges are not awaited: wait until they reach the backend.
        (void)QTest::qWaitFor([&] { return before - f.storedCoins() == cost; }, 10000);
        sent.charged = before - f.storedCoins();
        return sent;
    }
};

void TstAiChatStreamCorpus::corpusAnswersAreStoredAndCharged() {
    QRandomGenerator random(31);
    int bodies = 0;
    for (const CorpusBody &body : streamCorpus()) {
        if (body.result != QStringLiteral("answer") && body.result != OpenAiMarkers::cancel) continue;
        ++bodies;
        ChatFixture f;  // a balance of its own for every body
        QVERIFY(f.start());
        // The same text as a clean stream: what the answer must be stored and charged as.
        const Sent reference = send(f, FakeOpenAi::event(FakeOpenAi::step(body.answer)) + FakeOpenAi::event("[DONE]"));
        QCOMPARE(reference.answer.content, body.answer);
        QVERIFY(reference.answer.cost > 0);
        QList<int> offsets;
        for (int i = 0; i < 6; ++i) offsets.append(1 + random.bounded(int(body.bytes.size()) - 1));
        std::sort(offsets.begin(), offsets.end());
        offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        for (const QList<int> &split : {QList<int>{}, offsets}) {
            const Sent sent = send(f, body.bytes, split);
            const QString row = body.name + QStringLiteral(" in ") + QString::number(split.size() + 1);
            QVERIFY2(sent.answer.type == Message::kTypeAnswer, qPrintable(row));
            QVERIFY2(sent.answer.content == body.answer, qPrintable(row + QStringLiteral(": ") + sent.answer.content));
            QVERIFY2(sent.answer.cost == reference.answer.cost, qPrintable(row));
            QVERIFY2(
                sent.charged == reference.answer.cost,
                qPrintable(row + QStringLiteral(" charged %1 of %2").arg(sent.charged).arg(reference.answer.cost)));
            QCOMPARE(f.storedRows().last().content, body.answer);
            QCOMPARE(sent.toasts, body.notice.isEmpty() ? QStringList() : QStringList{body.notice});
        }
        // After a restart the three answers are still there.
        const qint64 session = f.bloc->sessionId();
        f.bloc.reset();
        waitForRethrow(testLocalDb().closeDb());
        waitForRethrow(testLocalDb().open(f.dbPath()));
        QStringList answers;
        for (const MessagePo &row : waitForRethrow(testLocalDb().messageDao().search(session)))
            if (row.type == Message::kTypeAnswer) answers << row.content;
        QCOMPARE(answers, QStringList(3, body.answer));
    }
    QVERIFY(bodies >= 10);
}

void TstAiChatStreamCorpus::brokenBytesKeepTheTextThatArrived_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("broken");  // the notice of a broken connection is shown
    const QByteArray first = FakeOpenAi::event(FakeOpenAi::step(QStringLiteral("第一段")));
    const QByteArray second = FakeOpenAi::event(FakeOpenAi::step(QStringLiteral("中文")));
    const qsizetype wen = second.indexOf("\xe6\x96\x87");
    // Two of three cut points in Chinese text fall inside a character.
    QTest::newRow("ends after the first byte of a character") << first + second.first(wen + 1) << "第一段" << true;
    QTest::newRow("ends after the second byte of a character") << first + second.first(wen + 2) << "第一段" << true;
    QTest::newRow("ends between characters") << first + second.first(wen) << "第一段" << false;
    QTest::newRow("malformed byte after the text")
        << first + second.first(wen) + "\xff" + second.mid(wen + 3) << "第一段" << true;
    QTest::newRow("malformed byte after a whole line in the same read") << first + second + "data: \xc0\x80\n\n"
                                                                        << "第一段中文" << true;
}

void TstAiChatStreamCorpus::brokenBytesKeepTheTextThatArrived() {
    QFETCH(QByteArray, body);
    QFETCH(QString, kept);
    ChatFixture f;
    QVERIFY(f.start());
    const Sent sent = send(f, body);
    QCOMPARE(sent.answer.type, Message::kTypeAnswer);
    QCOMPARE(sent.answer.content, kept);
    QCOMPARE(f.storedRows().last().content, kept);
    QVERIFY(sent.answer.cost > 0);
    QCOMPARE(sent.charged, qint64(sent.answer.cost));
    QFETCH(bool, broken);
    QCOMPARE(sent.toasts.contains(kUnstable), broken);
    // The next question is answered as usual, and the kept answer stays stored.
    const Sent next = send(f, FakeOpenAi::event(FakeOpenAi::step(QStringLiteral("下一个"))) + "data: [DONE]\n\n");
    QCOMPARE(next.answer.content, QStringLiteral("下一个"));
    const QList<MessagePo> rows = f.storedRows();
    QCOMPARE(rows.at(rows.size() - 3).content, kept);
}

QTEST_GUILESS_MAIN(TstAiChatStreamCorpus)
#include "tst_ai_chat_stream_corpus.moc"
