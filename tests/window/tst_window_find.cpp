// Find and export in the whole window (Main.qml over the app's wiring and the demo stack on
// loopback) with real mouse and key events: Ctrl+F's find bar over the chat and over a saved
// session, and "导出" from the history row's menu by mouse and by keyboard with the format and
// folder questions answered.
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "../devstack/stack_process.h"
#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/views/chat_page_adaptor.h"
#include "ai_chat/views/conversation_find.h"
#include "ai_chat/views/find_highlight.h"
#include "ai_chat/views/key_setting_adaptor.h"
#include "authentication/views/user_bloc_adaptor.h"
#include "components/views/page_navigator.h"
#include "components/views/toast_model.h"
#include "support/coro_test.h"
#include "support/web_engine_test.h"
#include "window_input_support.h"

Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_UpgradePlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_WordPlugin)

namespace {
// Forty rows; "Qt" in every fifth answer (rows 1, 11, 21, 31), in any case twice in the last.
QList<Message> conversation() {
    QList<Message> out;
    for (int i = 0; i < 20; ++i) {
        out << Message::ask(QStringLiteral("第%1个问题").arg(i));
        const QString answer = i == 19      ? QStringLiteral("最后：QT 和 qt")
                               : i % 5 == 0 ? QStringLiteral("第%1个回答，关于 Qt 的事").arg(i)
                                            : QStringLiteral("第%1个回答\n").arg(i).repeated(8);
        out << Message::answer(MsgStatus::success, {.content = answer});
    }
    return out;
}
// The marks in a text item's document: of the current match, or of every match.
int marks(QQuickItem *text, bool currentOnly = true) {
    auto *document = text->property("textDocument").value<QQuickTextDocument *>();
    int n = 0;
    for (QTextBlock block = document->textDocument()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            if (!currentOnly || range.format.background().color() == FindHighlight::kCurrent) ++n;
    return n;
}
}  // namespace

class TestWindowFind : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    StackProcess stack;
    std::unique_ptr<GuiApp> gui;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    QQuickItem *root() { return topItem(window); }
    QQuickItem *named(const QString &name) { return shownNamed(window, name); }
    QQuickItem *menuEntry(const QString &text) {
        for (QQuickItem *item : allItems(root()))
            if (shown(item) && item->inherits("QQuickMenuItem") && item->property("text").toString() == text)
                return item;
        return nullptr;
    }
    // The saved session's page with this title.
    QQuickItem *withTitle(const QString &title) {
        for (QQuickItem *item : allItems(root()))
            if (shown(item) && item->property("sessionId").isValid() && item->property("chat").isValid() &&
                item->property("title").toString() == title)
                return item;
        return nullptr;
    }
    static QRectF sceneRect(QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(window, k, m); }
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(window, button, {}, centreOf(item));
    }
    bool focusIn(const QString &name) {
        for (QQuickItem *at = window->activeFocusItem(); at; at = at->parentItem())
            if (at->objectName() == name) return true;
        return false;
    }
    QString count() {
        QQuickItem *text = named(QStringLiteral("findCount"));
        return text ? text->property("text").toString() : QStringLiteral("(no count)");
    }
    // The chat row at a list position, if it is made, and whether it lies in the list's view.
    QQuickItem *rowOf(QQuickItem *list, int index) {
        for (QQuickItem *item : allItems(list))
            if (item->property("generateId").isValid() && item->property("index").toInt() == index) return item;
        return nullptr;
    }
    bool inView(QQuickItem *list, QQuickItem *row) {
        const QRectF r = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        return r.bottom() > 0 && r.top() < list->height();
    }
    // The text pieces of a row that mark the current match (none in a row no longer made).
    int currentMarksIn(QQuickItem *row, bool currentOnly = true) {
        int n = 0;
        if (!row) return n;
        for (QQuickItem *item : allItems(row))
            if (item->inherits("QQuickTextEdit") && item->property("textDocument").isValid())
                n += marks(item, currentOnly);
        return n;
    }
    QObject *folderDialog() {
        return engine->rootObjects().constFirst()->findChild<QObject *>(QStringLiteral("exportFolderDialog"));
    }
    QStringList exported() {
        return QDir(dir.filePath(QStringLiteral("exports"))).entryList({QStringLiteral("lumo_export_*")}, QDir::Files);
    }
    // The folder dialog opens in the configured folder; accepting it writes the file.
    void acceptFolder() {
        QObject *dialog = folderDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("currentFolder").toUrl(),
                 QUrl::fromLocalFile(dir.filePath(QStringLiteral("exports"))));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    }

private slots:
    void initTestCase() {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("exports"))));
        qputenv("XINGYU_EXPORT_FOLDER", dir.filePath(QStringLiteral("exports")).toUtf8());
        startWholeWindow(dir, stack, gui, engine, window, "linux");
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("privateModeLink")), 20000);
        click(named(QStringLiteral("privateModeLink")));
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("chatInput")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!named(QStringLiteral("pageStack"))->property("busy").toBool(), 20000);
    }
    void cleanupTestCase() { stopWholeWindow(stack, gui, engine); }

    // Ctrl+F from the input opens the bar with the focus in its field; typing counts (Latin in any
    // case) and shows the newest match; Enter and Shift+Enter move with the count, the current
    // match scrolled into view and marked in its bubble; Esc closes and the input has the focus.
    void findInTheChat() {
        waitForRethrow(gui->wrapper().aiChatBloc().useSession(conversation()));
        QQuickItem *list = named(QStringLiteral("chatList"));
        QTRY_COMPARE(list->property("count").toInt(), 40);
        // The notices of the first start go with Esc; then a click puts the focus into the input.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (focusIn(QStringLiteral("chatInput"))) return true;
                key(Qt::Key_Escape);
                click(named(QStringLiteral("chatInput")));
                return focusIn(QStringLiteral("chatInput"));
            }(),
            20000);

        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(named(QStringLiteral("chatFindBar")));
        QTRY_VERIFY(focusIn(QStringLiteral("findField")));
        typeText(window, QStringLiteral("qT"));
        QTRY_COMPARE(count(), QStringLiteral("6/6"));
        QTRY_VERIFY(rowOf(list, 39) && currentMarksIn(rowOf(list, 39)) == 1);

        key(Qt::Key_Return);
        QTRY_COMPARE(count(), QStringLiteral("1/6"));
        QTRY_VERIFY(rowOf(list, 1) && inView(list, rowOf(list, 1)));
        QTRY_COMPARE(currentMarksIn(rowOf(list, 1)), 1);
        key(Qt::Key_Return);
        QTRY_COMPARE(count(), QStringLiteral("2/6"));
        QTRY_VERIFY(rowOf(list, 11) && inView(list, rowOf(list, 11)));
        QTRY_COMPARE(currentMarksIn(rowOf(list, 1)), 0);
        key(Qt::Key_Return, Qt::ShiftModifier);
        key(Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(count(), QStringLiteral("6/6"));  // wrapped to the newest
        QTRY_VERIFY(inView(list, rowOf(list, 39)));
        // The buttons do the same and are named for screen readers.
        QQuickItem *previous = named(QStringLiteral("findPrevious"));
        QCOMPARE(previous->property("label").toString(), QStringLiteral("上一个"));
        click(previous);
        QTRY_COMPARE(count(), QStringLiteral("5/6"));
        QTRY_VERIFY(focusIn(QStringLiteral("findField")) || focusIn(QStringLiteral("findPrevious")));

        named(QStringLiteral("findField"))->forceActiveFocus();
        key(Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("chatFindBar")));
        QTRY_VERIFY(focusIn(QStringLiteral("chatInput")));
        QCOMPARE(currentMarksIn(rowOf(list, 39)), 0);  // nothing stays marked
        // Opened again, the bar starts empty.
        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(focusIn(QStringLiteral("findField")));
        QCOMPARE(count(), QString());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("chatFindBar")));
    }

    // The bar stays open while a question is asked: the count grows with the streamed answer (and
    // the current match stays put), and ends at the answer's own count, every match marked.
    void findWhileAnAnswerStreams() {
        QVERIFY(KeySettingAdaptor::instance()->confirm(QStringLiteral("sk-xingyu-demo")));
        QTRY_VERIFY_WITH_TIMEOUT(UserBlocAdaptor::instance()->hasKey(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (focusIn(QStringLiteral("chatInput"))) return true;
                key(Qt::Key_Escape);
                click(named(QStringLiteral("chatInput")));
                return focusIn(QStringLiteral("chatInput"));
            }(),
            20000);
        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(focusIn(QStringLiteral("findField")));
        typeText(window, QStringLiteral("问题"));
        QTRY_COMPARE(count(), QStringLiteral("20/20"));  // "第i个问题"
        auto *find = named(QStringLiteral("chatFindBar"))->findChild<ConversationFind *>();
        QVERIFY(find);
        QList<int> whileBusy;
        connect(find, &ConversationFind::matchesChanged, this, [&] {
            if (ChatPageAdaptor::instance()->busy()) whileBusy << find->count();
        });

        click(named(QStringLiteral("chatInput")));
        QTRY_VERIFY(focusIn(QStringLiteral("chatInput")));
        typeText(window, QStringLiteral("流式问题"));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(ChatPageAdaptor::instance()->busy(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!ChatPageAdaptor::instance()->busy(), 30000);
        QVERIFY(named(QStringLiteral("chatFindBar")));
        const auto &messages = gui->wrapper().aiChatBloc().state().session.messages;
        const QString answer = messages.at(messages.size() - 1).content;
        const int inAnswer = int(answer.count(QStringLiteral("问题")));
        QVERIFY(inAnswer >= 3);
        QTRY_COMPARE(find->count(), 21 + inAnswer);
        QCOMPARE(count(), QStringLiteral("20/%1").arg(21 + inAnswer));
        // Counted while it came: more than the question's, fewer than the whole answer's.
        QVERIFY2(std::any_of(whileBusy.cbegin(), whileBusy.cend(), [&](int n) { return n > 21 && n < 21 + inAnswer; }),
                 qPrintable(QString::number(whileBusy.size())));
        QQuickItem *list = named(QStringLiteral("chatList"));
        list->setProperty("contentY", list->property("contentHeight").toReal());  // the answer in view
        const int last = list->property("count").toInt() - 1;
        QTRY_VERIFY(rowOf(list, last));
        QTRY_COMPARE(currentMarksIn(rowOf(list, last), false), inAnswer);
        named(QStringLiteral("findField"))->forceActiveFocus();
        key(Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("chatFindBar")));
    }

    // Select mode's "导出" in the chat's action bar writes the chosen messages only.
    void exportTheSelection() {
        waitForRethrow(gui->wrapper().aiChatBloc().useSession(
            {Message::ask(QStringLiteral("选中的问题")),
             Message::answer(MsgStatus::success, {.content = QStringLiteral("没选的回答")})}));
        QQuickItem *list = named(QStringLiteral("chatList"));
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QTRY_VERIFY(rowOf(list, 0));
        QQuickItem *bubbleText = nullptr;
        for (QQuickItem *item : allItems(rowOf(list, 0)))
            if (shown(item) && item->inherits("QQuickTextEdit") && !item->property("text").toString().isEmpty())
                bubbleText = item;
        QVERIFY(bubbleText);
        click(bubbleText, Qt::RightButton);
        QTRY_VERIFY(menuEntry(QStringLiteral("多选")));
        click(menuEntry(QStringLiteral("多选")));
        QTRY_VERIFY(named(QStringLiteral("exportSelectionAction")));
        const QStringList before = exported();
        QTRY_COMPARE(ChatPageAdaptor::instance()->selectedCount(), 1);
        // The top bar lays its actions out again on the next frame: "导出" then stands clear of
        // the window buttons.
        QTRY_VERIFY(sceneRect(named(QStringLiteral("exportSelectionAction"))).right() <
                    sceneRect(named(QStringLiteral("minimizeButton"))).left());
        click(named(QStringLiteral("exportSelectionAction")));
        QTRY_VERIFY2(named(QStringLiteral("exportFormat-markdown")), qPrintable(ToastModel::instance()->text()));
        click(named(QStringLiteral("exportFormat-markdown")));
        acceptFolder();
        QTRY_COMPARE_WITH_TIMEOUT(exported().size(), before.size() + 1, 20000);
        QString written;
        for (const QString &name : exported())
            if (!before.contains(name)) written = name;
        QFile file(QDir(dir.filePath(QStringLiteral("exports"))).filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(QStringLiteral("选中的问题")));
        QVERIFY(!text.contains(QStringLiteral("没选的回答")));
        click(named(QStringLiteral("cancelSelectAction")));
        QTRY_VERIFY(!named(QStringLiteral("exportSelectionAction")));
    }

    // "导出" from the history row's menu: opened by the mouse (right click, a click on the entry,
    // a click on "Markdown"), then by the keyboard alone (the menu key, arrows, Enter) as HTML.
    void exportFromTheHistoryRow() {
        QVERIFY(QDir(dir.filePath(QStringLiteral("exports"))).removeRecursively());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("exports"))));
        QList<Message> messages{
            Message::ask(QStringLiteral("</script><img src=x onerror=alert(1)>")),
            Message::answer(
                MsgStatus::success,
                {.content = QStringLiteral("| 名称 | 值 |\n|---|---|\n| 晴 | 1 |\n\n```js\nconst a = 1;\n```")})};
        waitForRethrow(gui->wrapper().aiChatBloc().useSession(messages));
        waitForRethrow(gui->wrapper().aiChatBloc().saveSessionAndNewSession(QStringLiteral("导出的会话")));
        PageNavigator::instance()->push(QUrl(QStringLiteral("qrc:/Xingyu/AiChat/ChatHistory.qml")));
        QQuickItem *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QQuickItem *item : allItems(root()))
                    if (shown(item) && item->property("sessionId").isValid() &&
                        item->property("title").toString() == QStringLiteral("导出的会话"))
                        row = item;
                return row != nullptr;
            }(),
            20000);
        QTRY_VERIFY(!named(QStringLiteral("pageStack"))->property("busy").toBool());

        const int toasts = ToastModel::instance()->serial();
        click(row, Qt::RightButton);
        QTRY_VERIFY(menuEntry(QStringLiteral("导出")));
        click(menuEntry(QStringLiteral("导出")));
        QTRY_VERIFY(named(QStringLiteral("exportFormat-markdown")));
        click(named(QStringLiteral("exportFormat-markdown")));
        acceptFolder();
        QTRY_COMPARE_WITH_TIMEOUT(exported().size(), 1, 20000);
        QTRY_COMPARE(ToastModel::instance()->text(), QStringLiteral("导出成功"));
        QVERIFY(ToastModel::instance()->serial() > toasts);
        QFile markdown(QDir(dir.filePath(QStringLiteral("exports"))).filePath(exported().constFirst()));
        QVERIFY(markdown.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(markdown.readAll());
        QVERIFY(text.startsWith(QStringLiteral("# 导出的会话")));
        QVERIFY(text.contains(QStringLiteral("</script><img src=x onerror=alert(1)>")));
        QVERIFY(text.contains(QStringLiteral("const a = 1;")));

        row->forceActiveFocus();
        key(Qt::Key_Menu);
        QTRY_VERIFY(menuEntry(QStringLiteral("导出")));
        for (int i = 0; i < 3; ++i) key(Qt::Key_Down);  // 修改, 删除, 导出
        QTRY_VERIFY(menuEntry(QStringLiteral("导出"))->hasActiveFocus() ||
                    menuEntry(QStringLiteral("导出"))->property("highlighted").toBool());
        key(Qt::Key_Return);
        QTRY_VERIFY(named(QStringLiteral("exportFormat-markdown")));
        QTRY_VERIFY(focusIn(QStringLiteral("exportFormat-markdown")));
        key(Qt::Key_Down);
        QTRY_VERIFY(focusIn(QStringLiteral("exportFormat-html")));
        key(Qt::Key_Return);
        acceptFolder();
        QTRY_COMPARE_WITH_TIMEOUT(exported().size(), 2, 20000);
        QVERIFY(exported().filter(QStringLiteral(".html")).size() == 1);

        // A folder that went away: the reason, and no file.
        QVERIFY(QDir(dir.filePath(QStringLiteral("exports"))).removeRecursively());
        row->forceActiveFocus();
        key(Qt::Key_Menu);
        QTRY_VERIFY(menuEntry(QStringLiteral("导出")));
        click(menuEntry(QStringLiteral("导出")));
        QTRY_VERIFY(named(QStringLiteral("exportFormat-markdown")));
        click(named(QStringLiteral("exportFormat-markdown")));
        QObject *dialog = folderDialog();
        QTRY_VERIFY(dialog->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QTRY_VERIFY(ToastModel::instance()->text().startsWith(QStringLiteral("导出失败")));
        QVERIFY(!QDir(dir.filePath(QStringLiteral("exports"))).exists());

        // The saved session's own page finds in its messages, and its menu exports too.
        click(row);
        QTRY_VERIFY_WITH_TIMEOUT(withTitle(QStringLiteral("导出的会话")), 20000);
        QTRY_VERIFY(!named(QStringLiteral("pageStack"))->property("busy").toBool());
        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(named(QStringLiteral("sessionFindBar")));
        QTRY_VERIFY(focusIn(QStringLiteral("findField")));
        typeText(window, QStringLiteral("CONST"));
        QTRY_COMPARE(count(), QStringLiteral("1/1"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("sessionFindBar")));
    }
};

int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestWindowFind test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_find.moc"
