#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

class QQmlEngine;
class QJSEngine;
class PageRequestGuard;

// The browser profile of every page shown inside the app: one for all views (a profile costs a
// browser context), kept off the record and apart from the engine's default profile, so pages
// leave no cookies or storage on disk and share none with anything else. Its requests pass a
// PageRequestGuard.
class PageSandbox : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickWebEngineProfile *profile READ profile CONSTANT)
public:
    static PageSandbox *create(QQmlEngine *engine, QJSEngine *);
    QQuickWebEngineProfile *profile() const { return _profile; }
    // Whether a page at `page` may navigate a frame to `target` (see PageRequestGuard::allows).
    Q_INVOKABLE static bool allowsNavigation(const QUrl &page, const QUrl &target);

private:
    explicit PageSandbox(QObject *parent);
    QQuickWebEngineProfile *_profile = nullptr;
    PageRequestGuard *_guard = nullptr;
};
