#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What the window chrome asks of the desktop window: the caption buttons, dragging and the resize
// edges. Every call is also recorded, so tests can check what a button asked for without a window
// manager.
class WindowOps : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool maximized READ maximized NOTIFY windowStateChanged)
    Q_PROPERTY(bool minimized READ minimized NOTIFY windowStateChanged)
public:
    static WindowOps *instance();
    static WindowOps *create(QQmlEngine *, QJSEngine *);

    void setWindow(QWindow *window);
    QWindow *window() const { return _window; }

    bool maximized() const;
    bool minimized() const;

    // Minimise, or restore when the window is minimised.
    Q_INVOKABLE void minimize();
    // Maximise, or restore when the window is maximised.
    Q_INVOKABLE void toggleMaximize();
    // Closes the window, which ends the application.
    Q_INVOKABLE void close();
    // The window manager's own move; false where there is none (then the caller moves by offsets).
    Q_INVOKABLE bool startMove();
    Q_INVOKABLE void moveBy(int dx, int dy);
    // edges: Qt::Edges as an integer.
    Q_INVOKABLE bool startResize(int edges);

    const QStringList &calls() const { return _calls; }
    void clearCalls() { _calls.clear(); }

signals:
    void windowStateChanged();

private:
    explicit WindowOps(QObject *parent = nullptr) : QObject(parent) {}
    QPointer<QWindow> _window;
    QStringList _calls;
};
