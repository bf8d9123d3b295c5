#pragma once

// What the whole-window tests share: finding items and sending real input to them.

#include <QList>
#include <QPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QWindow>

inline QList<QQuickItem *> allItems(QQuickItem *root) {
    QList<QQuickItem *> out;
    for (QQuickItem *child : root->childItems()) out << child << allItems(child);
    return out;
}

// Visible along the whole parent chain (an item inside a hidden page is not).
inline bool shown(QQuickItem *item) {
    return item && item->isVisible() && item->opacity() > 0 && item->window();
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
