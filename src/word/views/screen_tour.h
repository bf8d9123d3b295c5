#pragma once

#include <QDir>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QQuickWindow;
class AppRelations;

// `xingyu --screen-tour DIR`: walks the screens for review without a display and writes one PNG
// per screen, named <layout>-<nn>-<step>.png (layout "desk" or "phone"). The splash and the first
// screen come from the real start; the rest are the steps Main.qml lists in tourSteps() and shows
// in tourShow(step). A failed start writes the splash with its repair button and ends the tour.
class ScreenTour : public QObject {
    Q_OBJECT
public:
    ScreenTour(QQuickWindow *window, AppRelations *relations, const QString &dir, QObject *parent = nullptr);

private:
    void shoot(const QString &step);
    void firstScreen();
    void nextStep();
    void finish();

    QPointer<QQuickWindow> _window;
    QDir _dir;
    QString _layout;
    QStringList _steps;
    int _shot = 0;
    bool _started = false;
};
