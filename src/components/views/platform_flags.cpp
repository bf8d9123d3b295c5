/*
 * Creates one flags object on first use and gives QML that same object, which C++ keeps owning.
 */
#include "components/views/platform_flags.h"

#include <QJSEngine>

PlatformFlags *PlatformFlags::instance() {
    static PlatformFlags *flags = new PlatformFlags;  // lives as long as the process
    return flags;
}

PlatformFlags *PlatformFlags::create(QQmlEngine *, QJSEngine *) {
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}
