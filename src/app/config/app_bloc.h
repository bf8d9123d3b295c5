#pragma once

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <QString>

#include "app/config/app_state.h"

class AppRepositoryImpl;

// Start-up controller: opens the database, loads the configuration and reports through AppState
// whether the application is ready.
class AppBloc : public QObject {
    Q_OBJECT
public:
    // appSupportDir: the application-support folder, where the database file lives.
    AppBloc(AppRepositoryImpl *repository, QString appSupportDir, AppState initial = {}, QObject *parent = nullptr);

    const AppState &state() const { return _state; }

    // The database path: the application-support folder joined with the app name plus ".db".
    QString databasePath() const;

    // Runs start-up and emits exactly one new state, initialized true or false. storeOpened is
    // called once the database is open, before the configuration loads: work that must not start
    // when start-up fails, but may overlap the configuration's wait, starts there.
    QCoro::Task<> initApp(std::function<void()> storeOpened = {});

signals:
    void stateChanged(const AppState &previous, const AppState &current);

private:
    void emitState(AppState next);

    AppRepositoryImpl *_repository;
    QString _appSupportDir;
    AppState _state;
};
