#pragma once

// Tests that start the browser engine run as root on this kind of machine, where Chromium's
// sandbox refuses to start; the switch is set for test processes only, never in the application.

#include <QtGlobal>
#include <unistd.h>

inline void webEngineTestSetUp() {
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
