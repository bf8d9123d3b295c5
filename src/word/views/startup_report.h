#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QQuickWindow;
class AppRelations;

// `xingyu --startup-report`: prints the time from main() to the first frame of the first screen
// after the splash and the monotonic clock (CLOCK_MONOTONIC, ns) at that frame, then the resident
// memory of the idle window two seconds later and whether the first screen shows the notice that no
// service is configured, which screen came first and the rows of the chat list it shows (at the
// first frame and when idle; -1 without one), and closes the window. Read by bench/bench_window_start and the start and
// install tests.
class StartupReport : public QObject {
    Q_OBJECT
public:
    StartupReport(QQuickWindow *window, AppRelations *relations, QElapsedTimer sinceStart, QObject *parent = nullptr);

private:
    void firstFrame();
    QPointer<QQuickWindow> _window;
    QElapsedTimer _sinceStart;
    bool _waiting = false;
    const char *_firstScreen = "";
};
