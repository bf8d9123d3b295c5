// The conversation list model over the real chat controller: a streamed answer changes one row,
// new messages insert rows, a swapped conversation resets, a complete answer is done once shown.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/views/message_list_model.h"
#include "ai_chat_logic/chat_fixture.h"
#include "support/allocation_counter.h"
#include "support/compatible_server.h"

namespace {

// Heap bytes per streamed piece in a conversation of `messages` messages into an answer of
// `answer` characters, with the roles each change names (all when none) read and held until the
// next piece, as a delegate holds them.
double bytesPerPiece(int messages, int answer = 1024, bool thinking = false) {
    constexpr int kPieces = 64;
    ChatFixture f;
    if (!f.start()) return -1;
    for (int i = 0; i < messages; ++i) f.bloc->askSystem(QStringLiteral("第 %1 条消息，和平常的问题差不多长。").arg(i));
    MessageListModel model(f.services(), f.bloc.get());
    QList<QVariant> shown;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [&](const QModelIndex &at, const QModelIndex &, const QList<int> &roles) {
                         shown.clear();
                         for (int role : roles.isEmpty() ? model.roleNames().keys() : roles)
                             shown << model.data(at, role);
                     });
    ChatProgress progress;
    // While a model thinks its reasoning grows instead of the text.
    GrowingText &growing = thinking ? progress.reasoning : progress.text;
    growing.append(QString(answer, QLatin1Char('a')));
    f.bloc->onChatProcessing(progress, 1);
    // The text's buffer grows once past its first size before counting (twice: the first change
    // of the row reads it whole, so the next piece copies it once, and that copy grows once too).
    for (int i = 0; i < 2; ++i) {
        growing.append(u"流式片段");
        f.bloc->onChatProcessing(progress, 1);
    }
    allocation_counter::Scope scope;
    for (int i = 0; i < kPieces; ++i) {
        growing.append(u"流式片段");
        f.bloc->onChatProcessing(progress, 1);
    }
    return double(scope.bytes()) / kPieces;
}

}  // namespace

class TestMessageListModel : public QObject {
    Q_OBJECT
private slots:
    void streamedAnswerChangesOneRow() {
        ChatFixture f;
        QVERIFY(f.start());
        MessageListModel model(f.services(), f.bloc.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), int(f.live().size()));
        const int before = model.rowCount();

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        const QStringList pieces{QStringLiteral("第一段，"), QStringLiteral("第二段，"), QStringLiteral("完。")};
        f.answerWith(pieces, 30);
        waitForRethrow(f.bloc->send(QStringLiteral("你好"), {}, {}, ChatFixture::visitor(QStringLiteral("sk-x"))));

        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.rowCount(), before + 2);  // the question, then the answer
        int answerRowChanges = 0;
        for (const QList<QVariant> &args : changed) {
            const int first = args.at(0).toModelIndex().row(), last = args.at(1).toModelIndex().row();
            QCOMPARE(first, last);  // never a whole-list refresh while streaming
            if (first == before + 1) ++answerRowChanges;
        }
        QVERIFY(answerRowChanges >= pieces.size());
        const QModelIndex answer = model.index(before + 1);
        QCOMPARE(model.data(answer, MessageListModel::ContentRole).toString(), pieces.join(QString()));
        // A complete answer is done as soon as it is shown.
        QTRY_COMPARE(model.data(answer, MessageListModel::StatusRole).toString(), QStringLiteral("success"));
        // One insertion each: the question's row, then the answer's.
        QCOMPARE(inserted.count(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(inserted.at(i).at(1).toInt(), before + i);
            QCOMPARE(inserted.at(i).at(2).toInt(), before + i);
        }

        // Clearing swaps the conversation: one reset, the greeting types itself out.
        waitForRethrow(f.bloc->clear());
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), int(f.live().size()));
    }

    // A streamed piece must copy neither the conversation (~500 KB a piece here) nor the answer
    // (~200 KB).
    void pieceCostIndependentOfConversationAndAnswer() {
        const double fresh = bytesPerPiece(1);
        const double longConversation = bytesPerPiece(3000);
        const double longAnswer = bytesPerPiece(1, 100 * 1024);
        const double freshThinking = bytesPerPiece(1, 1024, true);
        const double longThinking = bytesPerPiece(1, 100 * 1024, true);
        qInfo("bytes per piece: %.0f fresh, %.0f in 3000 messages, %.0f into a 100 KB answer, %.0f / %.0f thinking",
              fresh, longConversation, longAnswer, freshThinking, longThinking);
        QVERIFY(fresh > 0);
        QVERIFY2(longConversation <= fresh * 1.2 + 1024, qPrintable(QString::number(longConversation)));
        QVERIFY2(longAnswer <= fresh * 1.2 + 1024, qPrintable(QString::number(longAnswer)));
        QVERIFY2(longThinking <= freshThinking * 1.2 + 1024, qPrintable(QString::number(longThinking)));
    }

    // A thinking answer: `thinking` while only reasoning has come, the live text in reasoningStream,
    // then the duration and the whole reasoning once the answer text begins and ends.
    void thinkingRolesFollowTheStream() {
        ChatFixture f;
        QVERIFY(f.start());
        CompatibleServer own(QStringLiteral("/v1"), QStringLiteral("sk-own"), {QStringLiteral("deepseek-reasoner")});
        QVERIFY(own.start());
        own.answer({QStringLiteral("想"), QStringLiteral("一想")}, {QStringLiteral("好")});
        QVERIFY(f.prefs->setPrivateBaseUrl(own.baseUrl()));
        QVERIFY(f.prefs->setPrivateModel(QStringLiteral("deepseek-reasoner")));
        MessageListModel model(f.services(), f.bloc.get());
        QStringList seen;  // "thinking:<live reasoning>" or "answering" per change of the answer row
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [&](const QModelIndex &at, const QModelIndex &, const QList<int> &roles) {
                             if (model.data(at, MessageListModel::TypeRole).toInt() != Message::kTypeAnswer) return;
                             if (!roles.isEmpty() && !roles.contains(MessageListModel::ThinkingRole) &&
                                 !roles.contains(MessageListModel::ReasoningStreamRole))
                                 return;
                             const QVariant live = model.data(at, MessageListModel::ReasoningStreamRole);
                             seen << (model.data(at, MessageListModel::ThinkingRole).toBool()
                                          ? QStringLiteral("thinking:") + live.value<GrowingText>().toString()
                                          : QStringLiteral("answering"));
                         });
        waitForRethrow(f.bloc->send(QStringLiteral("问"), {}, {}, ChatFixture::visitor(QStringLiteral("sk-own"))));
        QVERIFY2(seen.contains(QStringLiteral("thinking:想一想")), qPrintable(seen.join(u',')));
        QCOMPARE(seen.last(), QStringLiteral("answering"));
        const QModelIndex answer = model.index(model.rowCount() - 1);
        QCOMPARE(model.data(answer, MessageListModel::ContentRole).toString(), QStringLiteral("好"));
        QCOMPARE(model.data(answer, MessageListModel::ReasoningRole).toString(), QStringLiteral("想一想"));
        QVERIFY(model.data(answer, MessageListModel::ReasoningSecondsRole).toInt() >= 1);
        QVERIFY(!model.data(answer, MessageListModel::ThinkingRole).toBool());
        QVERIFY(!model.data(answer, MessageListModel::ReasoningStreamRole).isValid());
    }

    // Only a finished generated-page answer names the local page a phone shows inline.
    void cardPageOnlyForFinishedPages() {
        ChatFixture f;
        QVERIFY(f.start());
        const QString stored = QStringLiteral(R"({"item1":"/spells/lumo_auto_code_1","item2":"index.html"})");
        const auto answer = [&](MsgStatus status, int subType) {
            Message::AnswerValues v;
            v.content = QStringLiteral("index.html\n```html\n<p>1</p>\n```");
            v.subType = subType;
            v.extraJson = stored;
            return Message::answer(status, v);
        };
        Message ask = Message::ask(QStringLiteral("做一个计算器"));
        ask.subType = Message::kSubTypeAutoCodePage;
        ask.extraJson = stored;
        const QList<Message> messages{ask, answer(MsgStatus::success, Message::kSubTypeAutoCodePage),
                                      answer(MsgStatus::error, Message::kSubTypeAutoCodePage),
                                      answer(MsgStatus::success, 0),
                                      answer(MsgStatus::success, Message::kSubTypeAutoCodePage)};
        waitForRethrow(f.bloc->useSession(messages));
        MessageListModel model(f.services(), f.bloc.get());
        QCOMPARE(model.rowCount(), 5);
        QStringList pages;
        for (int row = 0; row < model.rowCount(); ++row)
            pages << model.data(model.index(row), MessageListModel::CardPageRole).toString();
        const QString page = QStringLiteral("/spells/lumo_auto_code_1/ZoroDazoreEnterLocalEmpty.html");
        QCOMPARE(pages, (QStringList{QString(), page, QString(), QString(), page}));
    }
};

QTEST_MAIN(TestMessageListModel)
#include "tst_message_list_model.moc"
