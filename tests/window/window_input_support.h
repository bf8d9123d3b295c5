#pragma once

// What the whole-window tests share: finding items and sending real input to them.

#include <QAccessible>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QList>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <memory>
#include <QPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QWindow>

#include "../devstack/stack_process.h"
#include "app/platform/platform_info.h"
#include "components/views/app_image_provider.h"
#include "components/views/platform_flags.h"
#include "components/views/window_ops.h"
#include "word/views/app_fonts.h"
#include "word/views/gui_app.h"
#include "window_items.h"

// Visible along the whole parent chain (an item inside a hidden page is not).
inline bool shown(QQuickItem *item) {
    return item && item->isVisible() && item->opacity() > 0 && item->window();
}

// The window's top item: the pages, and the overlay with every popup.
inline QQuickItem *topItem(QQuickWindow *window) {
    QQuickItem *top = window->contentItem();
    while (top->parentItem()) top = top->parentItem();
    return top;
}

// The first shown item of that name anywhere in the window.
inline QQuickItem *shownNamed(QQuickWindow *window, const QString &name) {
    for (QQuickItem *item : allItems(topItem(window)))
        if (item->objectName() == name && shown(item)) return item;
    return nullptr;
}

inline QPoint centreOf(QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Typed key by key, each character a press and release with its text.
inline void typeText(QWindow *window, const QString &text) {
    for (const QChar c : text) {
        const auto code = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, window, code, QString(c), {});
        QTest::sendKeyEvent(QTest::Release, window, code, QString(c), {});
    }
}

// The whole app as a user meets it: a demo stack, the wiring for a platform ("linux", "android")
// with the QML platform flag set from it as the program does, Main.qml shown and active.
inline void startWholeWindow(QTemporaryDir &dir, StackProcess &stack, std::unique_ptr<GuiApp> &gui,
                             std::unique_ptr<QQmlApplicationEngine> &engine, QQuickWindow *&window,
                             const char *platform) {
    QAccessible::setActive(true);  // as with a screen reader: controls publish their names
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QVERIFY(installAppFonts().isEmpty());
    QVERIFY(stack.start(dir.filePath(QStringLiteral("stack"))));
    const QString deployment = dir.filePath(QStringLiteral("deployment.json"));
    QFile file(deployment);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(stack.deployment().toJson()).toJson());
    file.close();
    gui = std::make_unique<GuiApp>(WiringOptions{dir.filePath(QStringLiteral("data")), deployment, platform},
                                   std::make_shared<FakeConnectivity>());
    PlatformFlags::instance()->setOs(gui->wrapper().services().platform.os());  // as the app does
    engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImageProvider(QStringLiteral("xy"), new AppImageProvider);
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->load(QUrl(QStringLiteral("qrc:/Xingyu/Word/Main.qml")));
    QCOMPARE(engine->rootObjects().size(), 1);
    window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    QVERIFY(window);
    WindowOps::instance()->setWindow(window);
    gui->start();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->requestActivate();
    QTRY_VERIFY(QGuiApplication::focusWindow() == window);
}

inline void stopWholeWindow(StackProcess &stack, std::unique_ptr<GuiApp> &gui,
                            std::unique_ptr<QQmlApplicationEngine> &engine) {
    engine.reset();
    gui.reset();
    QCOMPARE(stack.stop(), 0);
}
