/*
 * Reads the system's wall clock, which may jump when adjusted.
 */
#include "app/platform/clock.h"

#include <QDateTime>

qint64 SystemClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}
