/*
 * Passes the window chrome's requests on to the one QWindow given to setWindow, and reports that
 * window's state changes to QML. The button, move and resize requests append a word to _calls
 * before looking at the window, so they are recorded even while none is set.
 */
#include "components/views/window_ops.h"

#include <QJSEngine>

WindowOps *WindowOps::instance() {
    static WindowOps *ops = new WindowOps;  // lives as long as the process
    return ops;
}

WindowOps *WindowOps::create(QQmlEngine *, QJSEngine *) {
    // instance() hands out this same pointer for the whole process, so the engine must not delete
    // it.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void WindowOps::setWindow(QWindow *window) {
    // Otherwise a replaced window would go on emitting windowStateChanged here.
    if (_window) disconnect(_window, nullptr, this, nullptr);
    _window = window;
    if (_window) connect(_window, &QWindow::windowStateChanged, this, &WindowOps::windowStateChanged);
    emit windowStateChanged();
}

bool WindowOps::maximized() const {
    return _window && (_window->windowStates() & Qt::WindowMaximized);
}
bool WindowOps::minimized() const {
    return _window && (_window->windowStates() & Qt::WindowMinimized);
}

void WindowOps::minimize() {
    // The word is picked before the window is touched, because the state decides between the two.
    _calls << (minimized() ? QStringLiteral("restore") : QStringLiteral("minimize"));
    if (!_window) return;
    if (minimized())
        _window->showNormal();
    else
        _window->showMinimized();
}

void WindowOps::toggleMaximize() {
    _calls << (maximized() ? QStringLiteral("restore") : QStringLiteral("maximize"));
    if (!_window) return;
    if (maximized())
        _window->showNormal();
    else
        _window->showMaximized();
}

void WindowOps::close() {
    _calls << QStringLiteral("close");
    if (_window) _window->close();
}

bool WindowOps::startMove() {
    _calls << QStringLiteral("move");
    return _window && _window->startSystemMove();
}

void WindowOps::moveBy(int dx, int dy) {
    if (_window) _window->setPosition(_window->position() + QPoint(dx, dy));
}

bool WindowOps::startResize(int edges) {
    _calls << QStringLiteral("resize");
    // A maximized window refuses the resize, though the request is still recorded.
    return _window && !maximized() && _window->startSystemResize(Qt::Edges(edges));
}
