/*
 * Turns the bloc's start-up flag into a status word for QML, and starts the repair when that word
 * is "failed".
 */
#include "word/views/app_bloc_adaptor.h"

#include "app/config/app_bloc.h"
#include "utils/coro.h"
#include "word/repair.h"

AppBlocAdaptor::AppBlocAdaptor(AppServices services, AppBloc *bloc, WindowManager *window, QObject *parent)
    : QObject(parent), _services(services), _bloc(bloc), _window(window) {
    connect(_bloc, &AppBloc::stateChanged, this, [this](const AppState &previous, const AppState &current) {
        // The bloc reports every state change; only a change of this flag can alter the status, so
        // the others are not passed on.
        if (previous.initialized != current.initialized) emit statusChanged();
    });
}

QString AppBlocAdaptor::status() const {
    // Three cases in one optional: unset is "loading", true is "ready", false is "failed".
    const std::optional<bool> &initialized = _bloc->state().initialized;
    if (!initialized) return QStringLiteral("loading");
    return *initialized ? QStringLiteral("ready") : QStringLiteral("failed");
}

void AppBlocAdaptor::repair() {
    // The repairing flag is never cleared, since a repair ends with the app closing; a second
    // press therefore does nothing.
    if (_repairing || status() != QLatin1String("failed")) return;
    _repairing = true;
    emit repairingChanged();
    xingyu::detach(repairDatabase(_services, _bloc->state().dbPath, _window), "repair");
}
