// The whole window in the phone layout (Main.qml over the app's own wiring for Android and the
// demo stack on loopback) driven by real mouse and key events.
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
#include "app/platform/platform_info.h"
#include "components/views/platform_flags.h"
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

class TestWindowPhone : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    StackProcess stack;
    std::unique_ptr<GuiApp> gui;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    QQuickItem *named(const QString &name) { return shownNamed(window, name); }
    void click(QQuickItem *item) { QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item)); }
    QQuickItem *focused() { return window->activeFocusItem(); }
    bool inputFocused() {
        for (QQuickItem *at = focused(); at; at = at->parentItem())
            if (at->objectName() == QLatin1String("chatInput")) return true;
        return false;
    }

private slots:
    void initTestCase() { startWholeWindow(dir, stack, gui, engine, window, "android"); }
    void cleanupTestCase() { stopWholeWindow(stack, gui, engine); }

    // A tap into the chat input focuses it and what is typed then lands in it; a tap on the
    // conversation takes the focus away, and a tap into the input gives it back.
    void tapsMoveTheFocusIntoAndOutOfTheInput() {
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("privateModeLink")), 20000);
        click(named(QStringLiteral("privateModeLink")));
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("chatInput")), 20000);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = named(QStringLiteral("chatList"))));
        // The page stack takes no presses while the home page slides in.
        QTRY_VERIFY_WITH_TIMEOUT(!named(QStringLiteral("pageStack"))->property("busy").toBool(), 20000);
        for (int i = 0; i < 5 && !inputFocused(); ++i) {
            QTest::keyClick(window, Qt::Key_Escape);  // notices of the first start
            click(named(QStringLiteral("chatInput")));
        }
        QTRY_VERIFY2(inputFocused(), focused() ? focused()->metaObject()->className() : "none");
        typeText(window, QStringLiteral("ab"));
        QTest::mouseClick(window, Qt::LeftButton, {},
                          list->mapToScene(QPointF(list->width() / 2, list->height() / 3)).toPoint());
        QTRY_VERIFY2(!inputFocused(), focused() ? focused()->metaObject()->className() : "none");
        click(named(QStringLiteral("chatInput")));
        QTRY_VERIFY(inputFocused());
        typeText(window, QStringLiteral("c"));
        QTRY_VERIFY(focused()->property("text").toString().endsWith(QStringLiteral("abc")));
    }

    // A keyboard on a phone: Ctrl+F on the chat page opens its find bar; Esc gives the focus back.
    void ctrlFFindsOnTheChatPage() {
        click(named(QStringLiteral("chatInput")));
        QTRY_VERIFY(inputFocused());
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(named(QStringLiteral("chatFindBar")));
        QTRY_VERIFY(focused() && focused()->parentItem() &&
                    (focused()->objectName() == QLatin1String("findField") ||
                     focused()->parentItem()->objectName() == QLatin1String("findField")));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("chatFindBar")));
        QTRY_VERIFY(inputFocused());
    }
};

int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestWindowPhone test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_phone.moc"
