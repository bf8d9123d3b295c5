#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/services.h"
#include "components/views/qml_singleton.h"

class AppBloc;
class WindowManager;

// Start-up as the splash screen shows it: "loading", "ready" or "failed", and the repair.
class AppBlocAdaptor : public QObject, public QmlSingleton<AppBlocAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppBloc)
    QML_SINGLETON
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool repairing READ repairing NOTIFY repairingChanged)
public:
    AppBlocAdaptor(AppServices services, AppBloc *bloc, WindowManager *window, QObject *parent = nullptr);

    QString status() const;
    bool repairing() const { return _repairing; }
    // Deletes the local database and closes the app (after a failed start only).
    Q_INVOKABLE void repair();

signals:
    void statusChanged();
    void repairingChanged();

private:
    AppServices _services;
    AppBloc *_bloc;
    WindowManager *_window;
    bool _repairing = false;
};
