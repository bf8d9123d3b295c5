/*
 * Gives the login screens their view of the login state without keeping a copy: the getters ask
 * the controller at each call. One change signal serves both properties, so a binding on either is
 * read again on any real change.
 */
#include "authentication/views/auth_bloc_adaptor.h"

#include "app/config/request_change.h"
#include "app/platform/connectivity.h"
#include "app/settings/deployment_settings.h"
#include "app/toast/toast.h"
#include "authentication/bloc/auth_bloc.h"

AuthBlocAdaptor::AuthBlocAdaptor(AppServices services, AuthBloc *bloc, Connectivity *connectivity, QObject *parent)
    : QObject(parent), _services(services), _bloc(bloc), _connectivity(connectivity) {
    connect(_bloc, &AuthBloc::stateChanged, this, [this](const AuthState &previous, const AuthState &current) {
        // Equal states are dropped, so bindings are not evaluated again for nothing.
        if (!(previous == current)) emit changed();
    });
}

bool AuthBlocAdaptor::loading() const {
    return std::holds_alternative<AuthLoading>(_bloc->state());
}
bool AuthBlocAdaptor::loggedIn() const {
    return std::holds_alternative<AuthSuccess>(_bloc->state());
}
bool AuthBlocAdaptor::checkOnline() const {
    if (_connectivity->isConnected()) return true;
    _services.toast().error(QStringLiteral("当前网络连接异常，稍后再试!"));
    return false;
}

bool AuthBlocAdaptor::noServiceConfigured() const {
    // Both must hold: a fetched configuration counts as a service even under the built-in
    // deployment.
    return _services.deployment.builtIn() && !fallbackConfigFetched();
}
QString AuthBlocAdaptor::deploymentFilePath() const {
    return _services.deployment.standardFile;
}
