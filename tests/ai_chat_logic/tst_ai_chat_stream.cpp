// The streamed answer as the controller's observers see it: one message changed in place per piece,
// states that keep the text they had, and a stored answer equal to the streamed texts however the
// network split the bytes, whatever the texts say, and when the connection breaks.
#include <QRandomGenerator>
#include <QtTest>

#include "chat_fixture.h"
#include "support/fake_openai.h"

namespace {

// Scripts the bytes of a fake chat server, sends a question through AiChatBloc::send and checks
// the answer in the signals, the live conversation and the stored rows. The reply has to be set up
// before each send, which is then awaited to its end. A Recorded supplies the callbacks and keeps
// cost and text of each success; its success callback holds a pointer to it, so it must outlive
// the send.
struct Recorded {
    QList<QPair<int, QString>> successes;
    // Drops the coins it is given, since the tests take the cost from the success callback and the
    // message.
    AiChatBloc::OnCost onCost() {
        return [](const Coin &) {};
    }
    AiChatBloc::OnSuccess onSuccess() {
        return [this](int cost, double, bool, const QString &a) { successes.append({cost, a}); };
    }
};

// Texts that are easy to damage on the way: quotes, a newline, backslashes, joined emoji and a
// tab. One equals the end marker and must still be read as text, which the last entry proves by
// having to arrive after it.
const QStringList kTexts{QStringLiteral("print(\"hi\")\n"),        QStringLiteral("C:\\路径\\"),
                         QStringLiteral("😀👨‍👩‍👧"), QStringLiteral("\t\u00e9"),
                         QStringLiteral("data: [DONE]"),           QStringLiteral("完")};

// Builds a complete reply: the role event, one event per text, the stop event and the end marker.
// The six texts above give eight events before the marker.
QByteArray body(const QStringList &texts) {
    QByteArray out = FakeOpenAi::event(FakeOpenAi::roleStep());
    for (const QString &t : texts) out += FakeOpenAi::event(FakeOpenAi::step(t));
    return out + FakeOpenAi::event(FakeOpenAi::stopStep()) + "data: [DONE]\n\n";
}

// Gives two messages per pair, question first, so 3 makes six and 0 an empty list.
QList<Message> conversation(int pairs) {
    QList<Message> out;
    for (int i = 0; i < pairs; ++i) {
        out << Message::ask(QStringLiteral("问%1").arg(i)) << answerMessage(QStringLiteral("答%1").arg(i));
    }
    return out;
}

}  // namespace

// Each slot has its own fixture, so scripted replies, coins and messages do not carry over between
// tests.
class TstAiChatStream : public QObject {
    Q_OBJECT
private slots:
    void piecesChangeOneMessageInPlace();
    void splitBytesStoreTheStreamedText();
    void errorWordsInTheAnswerAreStored();
    void droppedConnectionKeepsAndChargesTheText();
};

// Records each emitted state during one send and checks them afterwards, when a state that shared
// text with a later one would show it.
void TstAiChatStream::piecesChangeOneMessageInPlace() {
    ChatFixture f;
    QVERIFY(f.start());
    waitForRethrow(f.bloc->useSession(conversation(3)));
    f.answerWith({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}, 30);

    // One emission, kept as copies of both states, with the facts that have to be taken at that
    // moment.
    struct Seen {
        AiChatState previous;
        AiChatState current;
        std::optional<qsizetype> inPlace;
        // Stays -1 for a state without a streaming text, which no real size can equal.
        qsizetype textSize = -1;  // the streaming text's size when it was emitted
    };
    QList<Seen> seen;
    QList<QPair<QString, qsizetype>> changed;
    connect(f.bloc.get(), &AiChatBloc::stateChanged, this,
            [&](const AiChatState &previous, const AiChatState &current) {
                const GrowingText *text = current.session.messages.streamingText();
                seen.append({previous, current,
                             MessageList::changedInPlace(previous.session.messages, current.session.messages),
                             text ? text->size() : -1});
            });
    // Looks the row up in the live list from inside the handler, so the state must already hold
    // the change when the signal comes.
    connect(f.bloc.get(), &AiChatBloc::messageChanged, this, [&](const QString &id, qsizetype index) {
        // A failure here returns from the lambda only: the test is marked failed and the change is
        // not recorded.
        QCOMPARE(f.live().at(index).generateId, id);
        changed.append({id, index});
    });
    Recorded r;
    waitForRethrow(f.bloc->send(QStringLiteral("数一数"), r.onCost(), r.onSuccess(), f.loggedIn()));

    const Message answer = f.last();
    QCOMPARE(answer.content, QStringLiteral("一二三"));
    QCOMPARE(answer.status, MsgStatus::typing);
    // Every piece after the first, and the stored answer, changed the answer row in place.
    QList<QPair<QString, qsizetype>> expected;
    QString shown;
    // Points into the states kept in seen, which the loop does not modify, so it stays valid from
    // one round to the next.
    const GrowingText *previousText = nullptr;
    for (const Seen &s : seen) {
        const Message &last = s.current.session.messages.last();
        // Set when the two states differ by a change to one row; that row must be the last, index
        // 7 in a conversation of eight.
        if (s.inPlace) {
            QCOMPARE(*s.inPlace, s.current.session.messages.size() - 1);
            QCOMPARE(last.generateId, answer.generateId);
            expected.append({answer.generateId, *s.inPlace});
        }
        // The waiting status marks an answer that is still arriving; the states around the
        // question and the finished answer have another last message and are skipped.
        if (last.status != MsgStatus::waiting) continue;
        // Each state still shows the text it was emitted with.
        QCOMPARE(last.content.size(), s.textSize);
        // The texts can only grow, as in 一, then 一二, then 一二三; a piece that replaced or reordered
        // text would break the prefix.
        QVERIFY(last.content.startsWith(shown));
        QVERIFY(answer.content.startsWith(last.content));
        shown = last.content;
        // A piece's text is told to extend the one before it without reading either, never the reverse.
        if (const GrowingText *text = s.current.session.messages.streamingText()) {
            if (previousText) {
                QVERIFY(text->extends(*previousText));
                // Two states may show the same text, and then either may extend the other, so the
                // reverse is ruled out only after real growth.
                if (text->size() > previousText->size()) QVERIFY(!previousText->extends(*text));
            }
            previousText = text;
        }
        // Otherwise the answer row was just added, or another part of the state changed.
        const MessageList &before = s.previous.session.messages;
        // Three cases: same size without a row change means the text must be unchanged; a change
        // in place keeps the size; otherwise exactly one row was added, as from seven to eight.
        if (!s.inPlace && before.size() == s.current.session.messages.size())
            QCOMPARE(before.last().content, last.content);
        else
            QCOMPARE(before.size(), s.current.session.messages.size() - (s.inPlace ? 0 : 1));
    }
    // The signals must match the in-place states one for one and in order, with none for the row
    // that was added.
    QCOMPARE(changed, expected);
    // Keeps the comparison above from passing on two empty lists.
    QVERIFY(changed.size() >= 2);
    // The question before it and the loaded conversation are untouched and read like a list.
    const QList<Message> list = f.live().toList();
    // Six loaded messages, the question and its answer.
    QCOMPARE(list.size(), 8);
    QCOMPARE(list.at(6).content, QStringLiteral("数一数"));
    qsizetype i = 0;
    // Walks the list's own iterator against the plain copy, so both ways of reading must agree.
    for (const Message &m : f.live()) QCOMPARE(m, list.at(i++));
    QCOMPARE(f.storedRows().last().content, QStringLiteral("一二三"));
}

// Sends one reply whole to get the reference text and cost, then the same bytes cut at random
// places, which must give the same result.
void TstAiChatStream::splitBytesStoreTheStreamedText() {
    ChatFixture f;
    QVERIFY(f.start());
    const QByteArray whole = body(kTexts);
    Recorded r;
    f.openAi.route("POST", "/v1/chat/completions").body(whole).contentType("text/event-stream").chunked();
    waitForRethrow(f.bloc->send(QStringLiteral("整段"), r.onCost(), r.onSuccess(), f.loggedIn()));
    const QString expected = kTexts.join(QString());
    QCOMPARE(f.last().content, expected);
    const int cost = f.last().cost;

    // The fixed seed gives the same cuts on each run, so a failure can be repeated.
    QRandomGenerator random(15);
    for (int round = 0; round < 4; ++round) {
        QList<int> offsets;
        // bounded(n) yields 0 to n-1, so a cut lies between 1 and size-1: for 100 bytes between 1
        // and 99, which leaves no empty piece at either end.
        for (int i = 0; i < 12; ++i) offsets.append(1 + random.bounded(int(whole.size()) - 1));
        // Sorted first because std::unique drops only neighbouring duplicates; two equal cuts
        // would enclose an empty piece.
        std::sort(offsets.begin(), offsets.end());
        offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        f.openAi.route("POST", "/v1/chat/completions")
            .body(whole)
            .contentType("text/event-stream")
            .chunked()
            .splitAt(offsets, 3);
        waitForRethrow(f.bloc->send(QStringLiteral("整段"), r.onCost(), r.onSuccess(), f.loggedIn()));
        QCOMPARE(f.last().content, expected);
        QCOMPARE(f.last().cost, cost);
        QCOMPARE(f.storedRows().last().content, expected);
    }
    // The last text and the end marker in one read.
    f.openAi.route("POST", "/v1/chat/completions")
        .pieces({FakeOpenAi::event(FakeOpenAi::step(QStringLiteral("前"))),
                 FakeOpenAi::event(FakeOpenAi::step(QStringLiteral("后"))) + "data: [DONE]\n\n"},
                20)
        .contentType("text/event-stream")
        .chunked();
    // This reply has no role or stop event, so the marker alone ends it, and the text that arrives
    // with the marker must not be lost.
    waitForRethrow(f.bloc->send(QStringLiteral("两段"), r.onCost(), r.onSuccess(), f.loggedIn()));
    QCOMPARE(f.storedRows().last().content, QStringLiteral("前后"));
}

void TstAiChatStream::errorWordsInTheAnswerAreStored() {
    ChatFixture f;
    QVERIFY(f.start());
    const QString text = QStringLiteral("invalid_api_key 表示密钥无效，context_length_exceeded 表示上下文太长。");
    // The cut after 20 characters leaves one complete error name in each piece, so a search for
    // such words in a single piece would find them.
    f.answerWith({text.left(20), text.mid(20)});
    Recorded r;
    waitForRethrow(f.bloc->send(QStringLiteral("这两个错误是什么意思?"), r.onCost(), r.onSuccess(), f.loggedIn()));
    QCOMPARE(f.last().type, Message::kTypeAnswer);
    QCOMPARE(f.last().content, text);
    QCOMPARE(f.storedRows().last().content, text);
    QCOMPARE(f.openAi.requests().size(), 1);  // no resend, no fresh key
    // The answer counts as one ordinary success, reported once.
    QCOMPARE(r.successes.size(), 1);
}

// The server hangs up inside the second event: what was complete by then is kept, stored, reported
// and charged like a normal answer.
void TstAiChatStream::droppedConnectionKeepsAndChargesTheText() {
    ChatFixture f;
    QVERIFY(f.start());
    // Its length places the cut: the connection closes ten bytes into the next event, which
    // therefore never becomes readable.
    const QByteArray first = FakeOpenAi::event(delta(QStringLiteral("第一段")));
    f.openAi.route("POST", "/v1/chat/completions")
        .pieces({first, FakeOpenAi::event(delta(QStringLiteral("第二段")))}, 200)
        .contentType("text/event-stream")
        .chunked()
        .closeAfterBodyBytes(first.size() + 10);
    // Read before the send, to show at the end that a broken connection does not change the stored
    // proxy address.
    const QString proxyBefore = f.prefs->getString(AiChatBloc::kDynamicProxyUrlSpKey);
    const qint64 before = f.storedCoins();
    Recorded r;
    waitForRethrow(f.bloc->send(QStringLiteral("讲个故事"), r.onCost(), r.onSuccess(), f.loggedIn()));

    QCOMPARE(f.last().type, Message::kTypeAnswer);
    QCOMPARE(f.last().status, MsgStatus::typing);
    QCOMPARE(f.last().content, QStringLiteral("第一段"));
    QCOMPARE(f.storedRows().last().content, QStringLiteral("第一段"));
    QCOMPARE(r.successes.size(), 1);
    QCOMPARE(r.successes.first().second, QStringLiteral("第一段"));
    const int cost = f.last().cost;
    // Without this, a cost of zero would let the coin check pass with nothing charged.
    QVERIFY(cost > 0);
    QCOMPARE(r.successes.first().first, cost);
    // The charge may reach the store after the send has ended, so the difference is polled.
    QTRY_COMPARE(before - f.storedCoins(), qint64(cost));
    QVERIFY(f.toasts->texts().contains(QStringLiteral("网络不稳定，连接中断！")));
    QCOMPARE(f.prefs->getString(AiChatBloc::kDynamicProxyUrlSpKey), proxyBefore);
}

// The application object brings the event loop that the awaited sends and the timed server pieces
// depend on.
QTEST_GUILESS_MAIN(TstAiChatStream)
#include "tst_ai_chat_stream.moc"
