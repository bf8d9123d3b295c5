/*
 * Holds the application state and replaces it with the result of the repository's start-up,
 * announcing each change with the state before and after it. A failed start also ends in a state
 * change, so listeners hear of both outcomes.
 */
#include "app/config/app_bloc.h"

#include <QDir>

#include "app/config/config_log.h"
#include "app/config/app_repository_impl.h"
#include "app/platform/package_info.h"

AppBloc::AppBloc(AppRepositoryImpl *repository, QString appSupportDir, AppState initial, QObject *parent)
    : QObject(parent), _repository(repository), _appSupportDir(std::move(appSupportDir)), _state(std::move(initial)) {}

QString AppBloc::databasePath() const {
    return QDir(_appSupportDir).filePath(PackageInfo::appName() + QStringLiteral(".db"));
}

QCoro::Task<> AppBloc::initApp(std::function<void()> storeOpened) {
    const QString dbPath = databasePath();
    AppState next;
    try {
        next = co_await _repository->initApp(dbPath, std::move(storeOpened));
    } catch (const std::exception &e) {
        qCWarning(lcAppConfig).noquote() << "the app could not start:" << QString::fromUtf8(e.what());
        // Keeps the other fields of the current state.
        next = _state.copyWith({.dbPath = dbPath, .initialized = false});
    } catch (...) {
        qCWarning(lcAppConfig) << "the app could not start: unknown error";
        next = _state.copyWith({.dbPath = dbPath, .initialized = false});
    }
    emitState(std::move(next));
}

void AppBloc::emitState(AppState next) {
    // The new state is in place before the signal, so a slot that reads the bloc sees the same
    // state as its argument.
    const AppState previous = std::exchange(_state, std::move(next));
    emit stateChanged(previous, _state);
}
