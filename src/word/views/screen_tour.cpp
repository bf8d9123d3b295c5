/*
 * Runs as a chain of timers on the event loop: a shot of the splash, one of the first screen once
 * the start has settled, then one per remaining step until the list is empty and the app quits.
 * Each step is shown by the native callback or by QML, given time to settle, then grabbed and
 * saved.
 */
#include "word/views/screen_tour.h"

#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "components/views/platform_flags.h"
#include "word/app_wiring.h"

namespace {

// Long enough for the 500 ms page transitions and the toasts' fade to settle.
constexpr int kSettleMs = 900;
// Shorter than kSettleMs, so the splash is shot first and gets number 01 even if the start settles
// at once.
constexpr int kSplashMs = 150;

}  // namespace

ScreenTour::ScreenTour(QQuickWindow *window, AppRelations *relations, const QString &dir, NativeStep native,
                       QObject *parent)
    : QObject(parent),
      _window(window),
      _native(std::move(native)),
      _dir(dir),
      _layout(PlatformFlags::instance()->isDesk() ? QStringLiteral("desk") : QStringLiteral("phone")) {
    _dir.mkpath(QStringLiteral("."));
    QTimer::singleShot(kSplashMs, this, [this] { shoot(QStringLiteral("splash")); });
    connect(relations, &AppRelations::initFailed, this, [this] {
        QTimer::singleShot(kSettleMs, this, [this] {
            shoot(QStringLiteral("splash-repair"));
            finish();
        });
    });
    connect(relations, &AppRelations::startSettled, this, [this] {
        // A repeated startSettled must not refill the step list and start a second chain of
        // timers.
        if (_started) return;
        _started = true;
        QTimer::singleShot(kSettleMs, this, &ScreenTour::firstScreen);
    });
}

void ScreenTour::shoot(const QString &step) {
    if (!_window) return;
    const QImage image = _window->grabWindow();
    // The counter goes up before use and is padded to two digits, as in desk-01-splash.png. A
    // failed save still uses up its number.
    const QString name = QStringLiteral("%1-%2-%3.png").arg(_layout).arg(++_shot, 2, 10, QLatin1Char('0')).arg(step);
    if (!image.save(_dir.filePath(name)))
        fprintf(stderr, "screen tour: cannot write %s\n", qUtf8Printable(name));
    else
        fprintf(stdout, "%s\n", qUtf8Printable(_dir.filePath(name)));
    fflush(stdout);
}

void ScreenTour::firstScreen() {
    shoot(QStringLiteral("first-screen"));
    // The backup step answers the folder picker with a folder inside the tour's output.
    const QString backups = _dir.filePath(_layout + QStringLiteral("-backup"));
    QDir().mkpath(backups);
    QVariant steps;
    QMetaObject::invokeMethod(_window, "tourSteps", Q_RETURN_ARG(QVariant, steps), Q_ARG(QVariant, backups));
    _steps = steps.toStringList();
    nextStep();
}

void ScreenTour::nextStep() {
    if (_steps.isEmpty()) return finish();
    const QString step = _steps.takeFirst();
    // A negative result passes the step to QML, whose answer replaces wait. 4000 waits 4000 ms; 0
    // falls back to 900 ms.
    QVariant wait = _native ? _native(step) : -1;
    if (wait.toInt() < 0)
        QMetaObject::invokeMethod(_window, "tourShow", Q_RETURN_ARG(QVariant, wait), Q_ARG(QVariant, step));
    // A step may ask for longer, e.g. while an answer streams in.
    const int settle = wait.toInt() > 0 ? wait.toInt() : kSettleMs;
    QTimer::singleShot(settle, this, [this, step] {
        shoot(step);
        nextStep();
    });
}

void ScreenTour::finish() {
    QTimer::singleShot(0, qApp, &QGuiApplication::quit);
}
