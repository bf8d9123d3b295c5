#pragma once

#include <QDir>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QQuickWindow;
class AppRelations;

// `xingyu --screen-tour DIR`: walks the screens for review without a display and writes one PNG
// per screen, named <layout>-<nn>-<step>.png (layout "desk" or "phone"), and the backup it makes
// into DIR/<layout>-backup. The splash and the first screen come from the real start; the rest are
// the steps Main.qml lists in tourSteps() and shows in tourShow(step). A failed start writes the
// splash with its repair button and ends the tour.
class ScreenTour : public QObject {
    Q_OBJECT
public:
    // Steps the app's C++ side shows (e.g. logging in): returns the ms to wait before the shot, or -1
    // for a step that Main.qml shows.
    using NativeStep = std::function<int(const QString &step)>;

    ScreenTour(QQuickWindow *window, AppRelations *relations, const QString &dir, NativeStep native = {},
               QObject *parent = nullptr);

private:
    void shoot(const QString &step);
    void firstScreen();
    void nextStep();
    void finish();

    QPointer<QQuickWindow> _window;
    NativeStep _native;
    QDir _dir;
    QString _layout;
    QStringList _steps;
    int _shot = 0;
    bool _started = false;
};
