/*
 * Turns navigation calls into one operation() signal, with the route kind already resolved into
 * plain transition values. It keeps no stack itself; whoever handles the signal changes the pages.
 * C++ and QML share a single instance.
 */
#include "components/views/page_navigator.h"

#include <QJSEngine>

#include "components/page_route.h"

PageNavigator *PageNavigator::instance() {
    static PageNavigator *navigator = new PageNavigator;  // lives as long as the process
    return navigator;
}

PageNavigator *PageNavigator::create(QQmlEngine *, QJSEngine *) {
    // A singleton from create() would otherwise belong to the QML engine and be deleted with it,
    // while C++ callers still use instance().
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void PageNavigator::push(const QUrl &page, const QString &kind, int durationMs, const QVariantMap &properties) {
    emit operation(QStringLiteral("push"), page, transition(kind, durationMs), properties);
}

void PageNavigator::resetTo(const QUrl &page, const QString &kind, int durationMs, const QVariantMap &properties) {
    emit operation(QStringLiteral("resetTo"), page, transition(kind, durationMs), properties);
}

void PageNavigator::pop() {
    // Carries no page or transition, so the receiver must rely on what it kept from the push.
    emit operation(QStringLiteral("pop"), {}, {}, {});
}

QVariantMap PageNavigator::transition(const QString &kind, int durationMs) const {
    const PageTransition t = PageRoute::transition(PageRoute::kindFromName(kind), durationMs);
    return {{QStringLiteral("durationMs"), t.durationMs},
            {QStringLiteral("opacityFrom"), t.opacityFrom},
            {QStringLiteral("slides"), t.slides},
            {QStringLiteral("opaque"), t.opaque}};
}
