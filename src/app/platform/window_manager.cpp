/*
 * Closing quits the whole application, queued so that close() returns first.
 */
#include "app/platform/window_manager.h"

#include <QCoreApplication>
#include <QMetaObject>

void QtWindowManager::close() {
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}
