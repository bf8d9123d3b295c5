#pragma once

#include <QJSEngine>

class QQmlEngine;

// Adaptors are made by the app's wiring before QML loads, and QML gets that one instance
// (CppOwnership: the engine must never delete it). Use as a base: class X : public QObject,
// public QmlSingleton<X>, with QML_SINGLETON in X.
template <typename T>
class QmlSingleton {
public:
    static void install(T *instance) { _current = instance; }
    static T *instance() { return _current; }
    static T *create(QQmlEngine *, QJSEngine *) {
        QJSEngine::setObjectOwnership(_current, QJSEngine::CppOwnership);
        return _current;
    }

private:
    static inline T *_current = nullptr;
};
