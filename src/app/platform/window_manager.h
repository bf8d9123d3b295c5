#pragma once

#include <QtGlobal>

// The desktop window: what the logic needs of it (the GUI shell adds size, drag and the rest).
class WindowManager {
public:
    virtual ~WindowManager() = default;
    // Closes the application window, which ends the desktop app.
    virtual void close() = 0;
};

// Ends the application through its event loop, so the window closes the ordinary way.
class QtWindowManager : public WindowManager {
public:
    void close() override;
};

// Counts what was asked of it, for tests.
class RecordingWindowManager : public WindowManager {
public:
    void close() override { ++_closeCount; }
    int closeCount() const { return _closeCount; }

private:
    int _closeCount = 0;
};
