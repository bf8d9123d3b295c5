// The demo stack as one's own service in private mode: its model list names the reasoning model,
// whose thinking streams first and is kept beside the answer.
#include <QTemporaryDir>
#include <QTest>

#include "ai_chat/model/message_po_mapping.h"
#include "ai_chat/repository/endpoint/model_catalog.h"
#include "app_session.h"
#include "stack_process.h"

namespace {
const QString kDemoKey = QStringLiteral("sk-xingyu-demo");
const QString kReasoner = QStringLiteral("xingyu-reasoner");
}  // namespace

class TstDevstackReasoner : public QObject {
    Q_OBJECT
private slots:
    void reasonerThinksFirst() {
        // Declared before the stack process, so it is destroyed after it: the data directory is
        // still there while the process object goes away, also when a check fails and returns
        // early.
        QTemporaryDir stackData;
        StackProcess stack;
        QVERIFY(stack.start(stackData.path()));
        {
            // The inner block ends the client session before the stack is stopped, so the exit
            // code is checked with no session object left.
            AppSession app;
            QVERIFY(app.start(stack.deployment()));
            const ModelList list = waitForRethrow(ModelCatalog::fetch(stack.url(1), kDemoKey));
            QVERIFY2(list.ok(), qPrintable(list.error));
            QVERIFY(list.models.contains(kReasoner));
            QVERIFY(list.models.contains(QStringLiteral("gpt-5.6-terra")));

            app.startVisitor(kDemoKey);
            // Address and model are set before the message is sent; the model is one that the list
            // above has just shown to be on offer.
            QVERIFY(appPreferences().setPrivateBaseUrl(stack.url(1)));
            QVERIFY(appPreferences().setPrivateModel(kReasoner));
            waitForRethrow(sendMessage(AppSession::services(), app.context(), QStringLiteral("怎么学 Rust？")),
                           std::chrono::seconds(20));
            // The end of sendMessage is not taken as proof of an answer: the last message is
            // polled for its type and status for up to 10 s.
            QTRY_VERIFY_WITH_TIMEOUT(app.last().type == Message::kTypeAnswer && app.last().status == MsgStatus::typing,
                                     10000);
            QVERIFY2(app.last().content.contains(QStringLiteral("演示模型")), qPrintable(app.last().content));
            QVERIFY2(app.last().reasoning.startsWith(QStringLiteral("用户问的是「怎么学 Rust？」")),
                     qPrintable(app.last().reasoning));
            QVERIFY(app.last().reasoningMs > 0);
            // Maps the last stored row back to a message, so reasoning that is shown but not
            // saved, or is altered on its way to storage, fails here.
            QCOMPARE(fromMessagePo(app.storedRows().last()).reasoning, app.last().reasoning);
        }
        QCOMPARE(stack.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TstDevstackReasoner)
#include "tst_devstack_reasoner.moc"
