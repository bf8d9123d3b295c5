#include "components/views/page_sandbox.h"

#include <QQmlEngine>

#include "components/views/page_request_guard.h"

PageSandbox::PageSandbox(QObject *parent)
    : QObject(parent), _profile(new QQuickWebEngineProfile(this)), _guard(new PageRequestGuard(this)) {
    // No storage name: an off-the-record profile of its own, never the default one.
    _profile->setOffTheRecord(true);
    _profile->setHttpCacheType(QQuickWebEngineProfile::MemoryHttpCache);
    _profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::NoPersistentCookies);
    _profile->setUrlRequestInterceptor(_guard);
}

PageSandbox *PageSandbox::create(QQmlEngine *engine, QJSEngine *) {
    return new PageSandbox(engine);  // owned by the engine, as the views that use its profile
}

bool PageSandbox::allowsNavigation(const QUrl &page, const QUrl &target) {
    return PageRequestGuard::allows(page, target);
}
