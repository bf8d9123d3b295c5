#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The one navigation stack of the window. Pages and the start-up relations ask it for an
// operation; Main.qml's StackView carries it out with the transition of the route kind
// ("fade", "right2left", "none").
class PageNavigator : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON
public:
    static PageNavigator *instance();
    static PageNavigator *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void push(const QUrl &page, const QString &kind = QStringLiteral("right2left"), int durationMs = -1,
                          const QVariantMap &properties = {});
    // Clears the stack and shows the page alone.
    Q_INVOKABLE void resetTo(const QUrl &page, const QString &kind = QStringLiteral("none"), int durationMs = -1,
                             const QVariantMap &properties = {});
    Q_INVOKABLE void pop();
    // {durationMs, opacityFrom, slides, opaque} of a route kind.
    Q_INVOKABLE QVariantMap transition(const QString &kind, int durationMs = -1) const;

signals:
    // action: "push", "resetTo" or "pop".
    void operation(const QString &action, const QUrl &page, const QVariantMap &transition,
                   const QVariantMap &properties);

private:
    explicit PageNavigator(QObject *parent = nullptr) : QObject(parent) {}
};
