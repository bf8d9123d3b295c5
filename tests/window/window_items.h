#pragma once

// Finding the QML's items from a test: along the visual tree (list delegates have no QObject
// parent), by name or by the list row they show.
#include <QList>
#include <QQuickItem>
#include <QString>

inline QList<QQuickItem *> allItems(QQuickItem *root) {
    QList<QQuickItem *> out;
    for (QQuickItem *child : root->childItems()) out << child << allItems(child);
    return out;
}

// The first visible item of that name under root.
inline QQuickItem *named(QQuickItem *root, const QString &name) {
    for (QQuickItem *item : allItems(root))
        if (item->objectName() == name && item->isVisible()) return item;
    return nullptr;
}

// The list's delegate of a row (made only while in view).
inline QQuickItem *rowItem(QQuickItem *root, int row) {
    for (QQuickItem *item : allItems(root))
        if (item->property("generateId").isValid() && item->property("index").toInt() == row) return item;
    return nullptr;
}
