// The terminal client's work per streamed piece, counted in heap bytes: the observers the client
// connects to its controllers (with and without --json) must not copy the conversation or the
// answer for each piece, so a piece costs the same in a long conversation and a long answer as in
// a fresh one. The client runs in this process over the same wiring as xingyu-cli.

#include <QTemporaryDir>
#include <QTest>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "cli/cli_app.h"
#include "app/storage/db/local_db.h"
#include "support/allocation_counter.h"
#include "support/coro_test.h"
#include "support/unreachable_deployment.h"

namespace {

constexpr int kPieces = 64;

// Heap bytes per piece while an answer of `answer` characters grows by kPieces pieces in a
// conversation of `messages` messages.
double bytesPerPiece(bool json, int messages, qsizetype answer) {
    QTemporaryDir dir;
    CliOptions options;
    options.dataDir = dir.filePath(QStringLiteral("data"));
    options.deploymentFile = unreachableDeployment(dir);
    options.json = json;
    CliApp app(options);
    app.configure();
    waitForRethrow(app.services().db.open(dir.filePath(QStringLiteral("xingyu.db"))));
    AiChatBloc &chat = app.aiChatBloc();
    for (int i = 0; i < messages; ++i) chat.askSystem(QStringLiteral("第 %1 条消息，和平常的问题差不多长。").arg(i));

    ChatProgress progress;
    progress.text.append(QString(answer, QLatin1Char('a')));
    chat.onChatProcessing(progress, 1);
    allocation_counter::Scope scope;
    for (int i = 0; i < kPieces; ++i) {
        progress.text.append(u"流式片段");
        progress.costTokens = i;
        chat.onChatProcessing(progress, 1);
    }
    return double(scope.bytes()) / kPieces;
}

}  // namespace

class TestCliPieceCost : public QObject {
    Q_OBJECT
private slots:
    void pieceCostIsFlat_data() {
        QTest::addColumn<bool>("json");
        QTest::newRow("plain") << false;
        QTest::newRow("json") << true;
    }

    void pieceCostIsFlat() {
        QFETCH(bool, json);
        const double base = bytesPerPiece(json, 1, 1024);
        const double longConversation = bytesPerPiece(json, 3000, 1024);
        const double longAnswer = bytesPerPiece(json, 1, 64 * 1024);
        qInfo("bytes per piece: %.0f fresh, %.0f in 3000 messages, %.0f in a 64 K answer", base, longConversation,
              longAnswer);
        // A copy of the conversation is ~500 KB a piece here, of the answer 128 KB.
        const double allowed = base * 1.2 + 1024;
        QVERIFY2(longConversation <= allowed, qPrintable(QString::number(longConversation)));
        QVERIFY2(longAnswer <= allowed, qPrintable(QString::number(longAnswer)));
    }
};

QTEST_GUILESS_MAIN(TestCliPieceCost)
#include "tst_cli_piece_cost.moc"
