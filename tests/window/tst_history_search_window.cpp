// The history search in the whole window (Main.qml over the app's own wiring and the demo stack on
// loopback), by real keys and clicks: Ctrl+Shift+F from the chat opens the search (phones: the
// user page's "历史会话", then a tap on the field), a typed query lists the match, Enter on a saved
// session's result opens that session at the message and a click on a working-session result
// brings the chat back at it, the message in view and lit. XINGYU_SEARCH_LAYOUT=phone runs the
// phone layout.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "../devstack/stack_process.h"
#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/storage/db/db_exec.h"
#include "app/storage/db/local_db.h"
#include "support/coro_test.h"
#include "support/web_engine_test.h"
#include "window_input_support.h"
#include "word/bloc_wrapper.h"

Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_UpgradePlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_WordPlugin)

class TestHistorySearchWindow : public QObject {
    Q_OBJECT
    const bool phone = qgetenv("XINGYU_SEARCH_LAYOUT") == "phone";
    QTemporaryDir dir;
    StackProcess stack;
    std::unique_ptr<GuiApp> gui;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    QQuickItem *root() { return topItem(window); }
    QQuickItem *named(const QString &name) { return shownNamed(window, name); }
    // The named item inside a visible page, lit or not (the flash is hidden between pulses).
    QQuickItem *namedIn(QQuickItem *scope, const QString &name) {
        for (QQuickItem *item : allItems(scope))
            if (item->objectName() == name) return item;
        return nullptr;
    }
    QQuickItem *labelled(const QString &label) {
        for (QQuickItem *item : allItems(root()))
            if (shown(item) && item->inherits("QQuickAbstractButton") && item->property("label").toString() == label)
                return item;
        return nullptr;
    }
    void click(QQuickItem *item) { QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item)); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(window, k, m); }
    bool focusWithin(const QString &name) {
        for (QQuickItem *at = window->activeFocusItem(); at; at = at->parentItem())
            if (at->objectName() == name) return true;
        return false;
    }
    int openLayers() {
        int n = 0;
        for (QQuickItem *item : allItems(root()))
            if (item->inherits("QQuickOverlay"))
                for (QQuickItem *child : item->childItems())
                    if (child->isVisible() && child->inherits("QQuickPopupItem") &&
                        !child->parent()->inherits("QQuickToolTip"))
                        ++n;
        return n;
    }
    // The row the list's flash lights is on screen inside the list, and lit.
    void verifyLanded(QQuickItem *list, int row) {
        QQuickItem *flash = namedIn(list, QStringLiteral("messageFlash"));
        QVERIFY(flash);
        QTRY_VERIFY(flash->property("lit").toBool());
        QCOMPARE(flash->property("row").toInt(), row);
        QTRY_VERIFY(flash->isVisible() && flash->opacity() > 0.1);
        const QRectF box = flash->mapRectToScene(QRectF(0, 0, flash->width(), flash->height()));
        const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QVERIFY2(box.height() > 0 && view.intersects(box) && view.contains(box.center()),
                 qPrintable(QStringLiteral("row %1 at %2..%3, view %4..%5")
                                .arg(row)
                                .arg(box.top())
                                .arg(box.bottom())
                                .arg(view.top())
                                .arg(view.bottom())));
    }

private slots:
    void initTestCase() {
        startWholeWindow(dir, stack, gui, engine, window, phone ? "android" : "linux");
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("privateModeLink")), 20000);
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(named(QStringLiteral("privateModeLink"))));
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("chatInput")), 20000);
        for (int i = 0; i < 5 && openLayers() > 0; ++i) key(Qt::Key_Escape);
        QTRY_COMPARE(openLayers(), 0);
    }
    void cleanupTestCase() { stopWholeWindow(stack, gui, engine); }

    void searchOpensSavedAndWorkingSessionsAtTheMessage() {
        LocalDb &db = gui->wrapper().services().db;
        AiChatBloc &chat = gui->wrapper().aiChatBloc();
        // A saved session older than the working one, 60 messages long, the match in the middle.
        const qint64 saved = 900;
        waitForRethrow(db.sessionDao().insert(SessionPo{saved, QStringLiteral("极地旅行"), QStringLiteral("d"), 1000}));
        {
            db_exec::Transaction transaction(db.database());
            {
                MessageDao::Inserter inserter(db.database());
                for (int i = 0; i < 60; ++i) {
                    const QString text =
                        i == 30 ? QStringLiteral("目标：北极光是绿色的") : QStringLiteral("第%1段旅途").arg(i);
                    inserter.insert(MessagePo::i({.content = text, .sessionId = saved, .type = i % 2}, 2000 + i));
                }
            }
            transaction.commit();
        }
        // The working session: 40 questions, the match among the first.
        for (int i = 0; i < 40; ++i)
            chat.askSystem(i == 5 ? QStringLiteral("工作中的极光问题 Aurora") : QStringLiteral("第%1个问题").arg(i));

        if (phone) {
            // The user page's "历史会话", a tap on the field.
            // The first tap may only put the keyboard of the focused input away.
            for (int i = 0; i < 3 && !labelled(QStringLiteral("历史会话")); ++i) {
                click(named(QStringLiteral("bottomTab1")));
                if (QTest::qWaitFor([&] { return labelled(QStringLiteral("历史会话")) != nullptr; }, 2000)) break;
            }
            QVERIFY(labelled(QStringLiteral("历史会话")));
            click(labelled(QStringLiteral("历史会话")));
            QTRY_VERIFY(named(QStringLiteral("historySearchField")));
            QTRY_VERIFY(!named(QStringLiteral("pageStack"))->property("busy").toBool());
            click(named(QStringLiteral("historySearchField")));
        } else {
            // Ctrl+Shift+F from the chat: the history page, the field taking the keys.
            key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_VERIFY(named(QStringLiteral("historySearchField")));
        }
        QTRY_VERIFY(focusWithin(QStringLiteral("historySearchField")));
        typeText(window, QStringLiteral("北极光"));
        QQuickItem *results = named(QStringLiteral("searchResults"));
        QTRY_VERIFY(results = named(QStringLiteral("searchResults")));
        QTRY_COMPARE(results->property("count").toInt(), 1);

        // Down into the results, Enter: the saved session's page at the message.
        key(Qt::Key_Down);
        QTRY_VERIFY(focusWithin(QStringLiteral("searchResults")));
        key(Qt::Key_Return);
        QQuickItem *flash = nullptr;
        QTRY_VERIFY((flash = named(QStringLiteral("messageFlash"))));
        QQuickItem *savedList = flash->parentItem()->parentItem();  // the list's content item, then the list
        QVERIFY(savedList->inherits("QQuickListView"));
        verifyLanded(savedList, 30);

        // Back to the results; a query of the working session, by mouse: the chat at the message.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("pageStack"))->property("busy").toBool());
        QTRY_VERIFY(named(QStringLiteral("historySearchField")));
        QTRY_VERIFY(focusWithin(QStringLiteral("searchResults")));
        QQuickItem *field = named(QStringLiteral("historySearchField"));
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(field));
        QTRY_VERIFY(focusWithin(QStringLiteral("historySearchField")));
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(window, QStringLiteral("aurora"));
        // The one result, of the working session ("当前对话"), once the typing has been searched.
        const auto workingHit = [&]() -> QQuickItem * {
            for (QQuickItem *item : allItems(results))
                if (item->inherits("QQuickItemDelegate") && shown(item) &&
                    item->property("title").toString() == QStringLiteral("当前对话"))
                    return item;
            return nullptr;
        };
        QTRY_VERIFY(workingHit());
        QCOMPARE(results->property("count").toInt(), 1);
        QQuickItem *hit = workingHit();
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(hit));
        QTRY_VERIFY(!named(QStringLiteral("historySearchField")));
        QQuickItem *chatList = named(QStringLiteral("chatList"));
        QTRY_VERIFY(chatList = named(QStringLiteral("chatList")));
        int row = -1;
        const MessageList &messages = chat.state().session.messages;
        for (int i = 0; i < messages.size(); ++i)
            if (messages.at(i).content.contains(QStringLiteral("Aurora"))) row = i;
        QVERIFY(row >= 0);
        verifyLanded(chatList, row);
    }
};

int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestHistorySearchWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_history_search_window.moc"
