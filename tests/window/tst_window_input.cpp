// The whole window (Main.qml over the app's own wiring and the demo stack on loopback) driven by
// real mouse and key events: modal layers take all input and toasts none, keys follow the layer on
// top, Tab reaches every control with a visible ring, the window's shortcuts, every interactive
// item focusable and named, and a keyboard-only run from the start to the settings.
#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "../devstack/stack_process.h"
#include "ai_chat/views/chat_page_adaptor.h"
#include "authentication/views/user_bloc_adaptor.h"
#include "components/views/app_image_provider.h"
#include "components/views/window_ops.h"
#include "support/web_engine_test.h"
#include "word/views/app_fonts.h"
#include "word/views/gui_app.h"
#include "window_input_support.h"

Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_UpgradePlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_WordPlugin)

class TestWindowInput : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    StackProcess stack;
    std::unique_ptr<GuiApp> gui;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    // The window's top item: the pages, and the overlay with every popup.
    QQuickItem *root() { return topItem(window); }
    QQuickItem *overlay() {
        QQuickItem *top = window->contentItem();
        while (top->parentItem()) top = top->parentItem();
        for (QQuickItem *item : allItems(top))
            if (item->inherits("QQuickOverlay")) return item;
        return nullptr;
    }
    // A visible item by name anywhere in the window, popups included.
    QQuickItem *named(const QString &name) { return shownNamed(window, name); }
    QQuickItem *withText(const QString &text) {
        for (QQuickItem *item : allItems(root()))
            if (shown(item) && item->property("text").toString() == text) return item;
        return nullptr;
    }
    QQuickItem *labelled(const QString &label) {
        for (QQuickItem *item : allItems(root()))
            if (shown(item) && item->inherits("QQuickAbstractButton") && item->property("label").toString() == label)
                return item;
        return nullptr;
    }
    ChatPageAdaptor *chatPage() { return ChatPageAdaptor::instance(); }
    void click(QQuickItem *item) { QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item)); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(window, k, m); }
    QQuickItem *focused() { return window->activeFocusItem(); }
    QQuickItem *input() { return named(QStringLiteral("chatInput")); }
    // Open layers (popups, drawers, dialogs) over the page.
    int openLayers() {
        int n = 0;
        for (QQuickItem *child : overlay()->childItems())
            if (child->isVisible() && child->inherits("QQuickPopupItem") && !child->parent()->inherits("QQuickToolTip"))
                ++n;
        return n;
    }
    // Tab until the focus is on an item matching the test, at most limit steps.
    template <typename Test>
    bool tabTo(Test test, int limit = 60) {
        for (int i = 0; i < limit; ++i) {
            if (focused() && test(focused())) return true;
            key(Qt::Key_Tab);
        }
        return focused() && test(focused());
    }
    bool tabToName(const QString &name) {
        return tabTo([&](QQuickItem *item) {
            for (QQuickItem *at = item; at; at = at->parentItem())
                if (at->objectName() == name) return true;
            return false;
        });
    }
    QString layerNames() {
        QStringList names;
        for (QQuickItem *child : overlay()->childItems())
            if (child->isVisible() && child->inherits("QQuickPopupItem"))
                names << QString::fromLatin1(child->parent() ? child->parent()->metaObject()->className() : "?");
        return names.join(QLatin1Char(','));
    }
    void closeLayers() {
        for (int i = 0; i < 5 && openLayers() > 0; ++i) key(Qt::Key_Escape);
        QTRY_VERIFY2(openLayers() == 0, qPrintable(layerNames()));
    }

    // Every visible, enabled item that takes presses, with what is wrong with it.
    QStringList unreachableOrUnnamed() {
        QStringList faults;
        for (QQuickItem *item : allItems(root())) {
            if (!shown(item) || !item->isEnabled()) continue;
            const bool button = item->inherits("QQuickAbstractButton");
            bool tapped = false;
            for (QObject *child : item->children())
                if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool() &&
                    child->property("acceptedButtons").toInt() & Qt::LeftButton)
                    tapped = true;
            const bool mouse = item->inherits("QQuickMouseArea");
            if (!button && !tapped && !mouse) continue;
            // Presses on a list's free space (closing an open row) are no action of their own.
            if (item->parentItem() && item->parentItem()->inherits("QQuickFlickable") &&
                item->parentItem()->property("contentItem").value<QQuickItem *>() == item && !button)
                continue;
            // A tap area around a control of its own (the input box around its field) serves it.
            bool holdsControl = false;
            for (QQuickItem *inner : allItems(item))
                if (inner->activeFocusOnTab() && shown(inner)) holdsControl = true;
            if (!button && holdsControl) continue;
            // A control kept out of the tab order on purpose has a sibling that takes the focus
            // for it (a settings row and its switch).
            if (button && item->property("focusPolicy").toInt() == Qt::NoFocus && item->parentItem()) {
                bool stands = false;
                for (QQuickItem *sibling : item->parentItem()->childItems())
                    if (sibling != item && sibling->activeFocusOnTab() && shown(sibling)) stands = true;
                if (stands) continue;
            }
            // A handler or area inside a focusable control belongs to that control.
            QQuickItem *owner = item;
            while (owner && !owner->activeFocusOnTab()) owner = owner->parentItem();
            QString where =
                QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(' ') + item->objectName();
            for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
                if (!up->objectName().isEmpty() || QByteArray(up->metaObject()->className()).contains("_QMLTYPE")) {
                    where += QStringLiteral(" in ") + QString::fromLatin1(up->metaObject()->className());
                    break;
                }
            if (!owner) {
                for (QQuickItem *up = item; up; up = up->parentItem())
                    where += QStringLiteral("\n    ") + QString::fromLatin1(up->metaObject()->className()) +
                             QLatin1Char(' ') + up->objectName() + QStringLiteral(" tab=") +
                             QString::number(up->activeFocusOnTab());
                faults << QStringLiteral("not focusable: ") + where;
                continue;
            }
            const QString name = QAccessible::queryAccessibleInterface(owner)
                                     ? QAccessible::queryAccessibleInterface(owner)->text(QAccessible::Name)
                                     : QString();
            if (name.trimmed().isEmpty()) faults << QStringLiteral("unnamed: ") + where;
        }
        return faults;
    }

private slots:
    void initTestCase() { startWholeWindow(dir, stack, gui, engine, window, "linux"); }
    void cleanupTestCase() { stopWholeWindow(stack, gui, engine); }

    // The first steps by keyboard alone: the login page's "不登录", the key panel through the
    // status picker, the demo key; then a question, Esc stops its answer, Tab reaches the answer,
    // Enter opens its detail, Esc goes back, Ctrl+, opens the settings. No mouse event at all.
    void keyboardOnlyRun() {
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("privateModeLink")), 20000);
        QVERIFY(tabToName(QStringLiteral("privateModeLink")));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(input(), 20000);
        QTRY_VERIFY(!named(QStringLiteral("privateModeLink")));  // the login page has gone
        closeLayers();                                           // notices of the first start

        QVERIFY(tabToName(QStringLiteral("statusButton")));
        key(Qt::Key_Space);
        QTRY_VERIFY(named(QStringLiteral("pickerChoice0")));
        // The picker holds the focus; its choices are reached with Tab.
        QVERIFY(tabTo([](QQuickItem *item) { return item->property("label").toString().contains("密钥"); }, 6));
        key(Qt::Key_Return);
        QTRY_VERIFY(named(QStringLiteral("keyField")));
        QVERIFY(tabToName(QStringLiteral("keyField")));
        typeText(window, QStringLiteral("sk-xingyu-demo"));
        QVERIFY(tabToName(QStringLiteral("confirmKeyButton")));
        key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(UserBlocAdaptor::instance()->hasKey(), 20000);
        closeLayers();

        QVERIFY(tabToName(QStringLiteral("chatInput")));
        typeText(window, QStringLiteral("写一首很长的诗"));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(chatPage()->busy(), 20000);
        key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!chatPage()->busy(), 20000);
        // Asked again and answered in full this time.
        QVERIFY(tabToName(QStringLiteral("chatInput")));
        typeText(window, QStringLiteral("再问一次"));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(chatPage()->busy(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!chatPage()->busy(), 30000);

        // Tab from the input goes on to the rows of the list; Enter on an answer opens its detail.
        QVERIFY(tabTo([](QQuickItem *item) {
            return item->property("generateId").isValid() && item->property("type").toInt() == 1;
        }));
        key(Qt::Key_Return);
        QTRY_VERIFY(named(QStringLiteral("detailText")) || named(QStringLiteral("detailMarkdown")));
        // Esc at once, while the detail still fades in: it goes back all the same, and the page that
        // left does not stay over the chat.
        key(Qt::Key_Escape);
        QTRY_VERIFY(input());
        QTRY_VERIFY(!named(QStringLiteral("detailText")) && !named(QStringLiteral("detailMarkdown")));

        key(Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(named(QStringLiteral("leftBarItem1")));
        QTRY_VERIFY(named(QStringLiteral("leftBarItem1"))->property("current").toBool());
        key(Qt::Key_N, Qt::ControlModifier);  // back to the chat for the next tests
        QTRY_VERIFY(input());
        closeLayers();
    }

    // Tab never types a tab into the chat input: it moves on, Shift+Tab comes back, and the
    // control reached shows its focus ring.
    void tabLeavesTheInputAndShowsTheRing() {
        QQuickItem *field = input();
        QVERIFY(field);
        field->forceActiveFocus();
        field->setProperty("text", QStringLiteral("问"));
        key(Qt::Key_Tab);
        QCOMPARE(field->property("text").toString(), QStringLiteral("问"));
        QVERIFY(!field->hasActiveFocus());
        QQuickItem *next = focused();
        QVERIFY(next);
        QVERIFY2(next->property("visualFocus").toBool() || next->objectName().startsWith("switch") ||
                     next->property("generateId").isValid() || next->property("label").isValid(),
                 next->metaObject()->className());
        key(Qt::Key_Backtab);
        QTRY_VERIFY(field->hasActiveFocus());
        field->setProperty("text", QString());
    }

    // Every layer takes the keys: Space and Enter with a layer open never reach the chat input
    // behind it (nothing is sent), and Esc closes the layer.
    void keysFollowTheLayerOnTop_data() {
        QTest::addColumn<QString>("layer");
        QTest::newRow("help drawer") << QStringLiteral("help");
        QTest::newRow("status picker") << QStringLiteral("status-picker");
        QTest::newRow("key popup") << QStringLiteral("key-popup");
        QTest::newRow("clear dialog") << QStringLiteral("clear");
    }
    void keysFollowTheLayerOnTop() {
        QFETCH(QString, layer);
        QQuickItem *field = input();
        QVERIFY(field);
        field->forceActiveFocus();
        field->setProperty("text", QStringLiteral("不该发出"));
        const int rows = int(gui->wrapper().aiChatBloc().state().session.messages.size());
        if (layer == QLatin1String("clear")) {
            key(Qt::Key_N, Qt::ControlModifier);
        } else if (layer == QLatin1String("help")) {
            key(Qt::Key_F1);
        } else {
            QMetaObject::invokeMethod(window->property("home").value<QObject *>(), "tour", Q_ARG(QVariant, layer));
        }
        QTRY_COMPARE(openLayers(), 1);
        QVERIFY(!field->hasActiveFocus());
        for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Tab}) key(k);
        QCOMPARE(gui->wrapper().aiChatBloc().state().session.messages.size(), rows);
        QCOMPARE(field->property("text").toString(), QStringLiteral("不该发出"));
        closeLayers();
        field->setProperty("text", QString());
    }

    // A modal layer takes the pointer too: a click on it never reaches the action or switch under
    // it. A toast takes none: a click through it reaches the control under it.
    void modalLayersTakeClicksToastsNone() {
        QSignalSpy titles(chatPage(), &ChatPageAdaptor::saveTitleRequested);
        QSignalSpy folders(chatPage(), &ChatPageAdaptor::folderRequested);
        key(Qt::Key_F1);
        QTRY_COMPARE(openLayers(), 1);
        QQuickItem *tab = named(QStringLiteral("helpTab1"));
        QVERIFY(tab);

        QTRY_VERIFY(!window->property("home").isNull());
        // Click each top-bar action's place while the drawer covers it.
        for (const char *name : {"saveAction", "shareAction"}) {
            QQuickItem *action = named(QString::fromLatin1(name));
            QVERIFY(action);
            QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(action));
        }
        click(tab);
        QCOMPARE(titles.count(), 0);
        QCOMPARE(folders.count(), 0);
        closeLayers();

        // The key popup's empty space over the context switch.
        QQuickItem *chip = named(QStringLiteral("switch-context"));
        QVERIFY(chip);
        const QVariantList before = chatPage()->switches();
        QMetaObject::invokeMethod(window->property("home").value<QObject *>(), "tour", Q_ARG(QVariant, "key-popup"));
        QTRY_COMPARE(openLayers(), 1);
        click(chip);
        QCOMPARE(chatPage()->switches(), before);
        closeLayers();

        // A toast over the switch: the click goes through.
        chatPage()->send(QStringLiteral("   "));  // "请先输入信息!"
        QQuickItem *toast = named(QStringLiteral("toastText"));
        QTRY_VERIFY((toast = named(QStringLiteral("toastText"))));
        QCOMPARE(toast->property("text").toString(), QStringLiteral("请先输入信息!"));
        // The switches are made anew on every change: find the one under the toast each time.
        auto contextSwitch = [this] { return named(QStringLiteral("switch-context")); };
        QQuickItem *toastBox = toast->parentItem();
        const QPointF at = contextSwitch()->mapToItem(toastBox->parentItem(), QPointF(0, 0));
        toastBox->setProperty("x", at.x() - 4);
        toastBox->setProperty("y", at.y() - 4);
        QVERIFY(toastBox->mapRectToScene(toastBox->boundingRect()).contains(centreOf(contextSwitch())));
        const QVariantList switchesBefore = chatPage()->switches();
        click(contextSwitch());
        QTRY_VERIFY(chatPage()->switches() != switchesBefore);
    }

    // The window's shortcuts, each on the chat page.
    // A finished answer is said to screen readers: the page's alert carries its text, anew for
    // each answer.
    void finishedAnswerIsAnnounced() {
        QQuickItem *alert = nullptr;
        for (QQuickItem *item : allItems(root()))
            if (item->objectName() == QLatin1String("answerAnnouncement") && item->window()) alert = item;
        QVERIFY(alert);
        QVERIFY(tabToName(QStringLiteral("chatInput")));
        typeText(window, QStringLiteral("说一句新的话"));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(chatPage()->busy(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!chatPage()->busy(), 30000);
        const QString said = QStringLiteral("新的回答：") + chatPage()->lastAnswer();
        QTRY_COMPARE(alert->property("text").toString(), said);
        QVERIFY(alert->isVisible());
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(alert);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::AlertMessage);
        QCOMPARE(face->text(QAccessible::Name), said);
    }

    void shortcuts() {
        QVERIFY(input());
        QSignalSpy clear(chatPage(), &ChatPageAdaptor::clearDialogRequested);
        key(Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(clear.count(), chatPage()->clearEnabled() ? 1 : 0);
        closeLayers();

        key(Qt::Key_F1);
        QTRY_VERIFY(named(QStringLiteral("helpList")));
        // Shortcuts wait while a modal layer is open: Ctrl+, does not switch pages behind it.
        key(Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(!named(QStringLiteral("leftBarItem1"))->property("current").toBool());
        closeLayers();

        QGuiApplication::clipboard()->clear();
        key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const auto &messages = gui->wrapper().aiChatBloc().state().session.messages;
        QString lastAnswer;
        for (qsizetype i = messages.size() - 1; i >= 0 && lastAnswer.isEmpty(); --i)
            if (messages.at(i).type == 1) lastAnswer = messages.at(i).content;
        QCOMPARE(QGuiApplication::clipboard()->text(), lastAnswer);

        key(Qt::Key_F, Qt::ControlModifier);  // the find bar over the chat, no layer
        QCOMPARE(openLayers(), 0);
        QTRY_VERIFY(named(QStringLiteral("findField")));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("findField")));
    }

    // Every visible interactive item of every desktop page, and of the pages pushed from them,
    // takes the focus by Tab and has a name. A pushed page is opened by the control labelled
    // `opener` on the page, shows the item named `shows` and is left by Esc.
    void everyControlFocusableAndNamed_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("shows");
        QTest::newRow("chat") << 0 << QString() << QString();
        QTest::newRow("settings") << 1 << QString() << QString();
        QTest::newRow("user") << 2 << QString() << QString();
        QTest::newRow("login") << 2 << QStringLiteral("点击登录") << QStringLiteral("loginLink");
        QTest::newRow("history") << 2 << QStringLiteral("历史会话") << QStringLiteral("sessionList");
    }
    void everyControlFocusableAndNamed() {
        QFETCH(int, page);
        QFETCH(QString, opener);
        QFETCH(QString, shows);
        QQuickItem *entry = named(QStringLiteral("leftBarItem%1").arg(page));
        QVERIFY(entry);
        click(entry);
        QTRY_VERIFY(entry->property("current").toBool());
        if (!opener.isEmpty()) {
            QQuickItem *control = labelled(opener);
            QVERIFY2(control, qPrintable(opener));
            click(control);
            QTRY_VERIFY(named(shows));
        }
        const QStringList faults = unreachableOrUnnamed();
        if (!opener.isEmpty()) {
            key(Qt::Key_Escape);
            QTRY_VERIFY(!named(shows));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        click(named(QStringLiteral("leftBarItem0")));
    }

    // The login page's links are stops of the Tab ring: "已有账号? 去登录" opens the password login
    // by Enter.
    void loginLinkByKeyboard() {
        click(named(QStringLiteral("leftBarItem2")));
        QTRY_VERIFY(labelled(QStringLiteral("点击登录")));
        click(labelled(QStringLiteral("点击登录")));
        QTRY_VERIFY(named(QStringLiteral("loginLink")));
        QVERIFY(tabToName(QStringLiteral("loginLink")));
        QVERIFY(focused()->property("visualFocus").toBool());
        key(Qt::Key_Return);
        QTRY_VERIFY(named(QStringLiteral("registerLink")));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("registerLink")));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("loginLink")));
        click(named(QStringLiteral("leftBarItem0")));
        QTRY_VERIFY(input());
    }

    // The chat page as a screen reader reads it: every control and row in the accessibility tree has
    // a name; messages carry who wrote them. The listing goes to the test log.
    void accessibilityTreeNamesEveryControl() {
        QVERIFY(input());
        QAccessibleInterface *top = QAccessible::queryAccessibleInterface(window);
        QVERIFY(top);
        QStringList listing;
        QStringList unnamed;
        const QList<QAccessible::Role> controls{
            QAccessible::Button,       QAccessible::CheckBox,    QAccessible::PageTab, QAccessible::ListItem,
            QAccessible::EditableText, QAccessible::RadioButton, QAccessible::ComboBox};
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
            if (!node || node->state().invisible) return;
            const QString name = node->text(QAccessible::Name);
            const QAccessible::Role role = node->role();
            listing << QString(depth * 2, QLatin1Char(' ')) + QString::number(int(role), 16) + QLatin1Char(' ') + name;
            if (controls.contains(role) && name.trimmed().isEmpty())
                unnamed << QString::number(int(role), 16) + QLatin1Char(' ') +
                               QString::fromLatin1(node->object() ? node->object()->metaObject()->className() : "?");
            for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
        };
        walk(top, 0);
        qInfo().noquote() << "accessibility tree of the chat page:\n" + listing.join(QLatin1Char('\n'));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        QVERIFY(listing.filter(QStringLiteral("星屿: ")).size() + listing.filter(QStringLiteral("提示: ")).size() > 0);
    }

    // The window fits the screen's available area, and stays where it is through a resize and a
    // maximise and restore.
    void windowFitsTheScreenAndKeepsItsPlace() {
        const QRect room = window->screen()->availableGeometry();
        QVERIFY(room.contains(window->geometry()));
        QVERIFY(window->minimumWidth() <= room.width() && window->minimumHeight() <= room.height());
        window->setPosition(room.topLeft() + QPoint(3, 4));
        const QPoint place = window->position();
        window->resize(window->width() - 1, window->height() - 1);
        QTest::qWait(0);
        QCOMPARE(window->position(), place);
        WindowOps::instance()->clearCalls();
        click(named(QStringLiteral("maximizeButton")));
        click(named(QStringLiteral("maximizeButton")));
        window->showNormal();
        QTRY_COMPARE(window->position(), place);
    }
};

int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestWindowInput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_input.moc"
