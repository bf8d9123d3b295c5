/*
 * Runs each login event as a detached coroutine and publishes its results through _emitState. The
 * account API does the storage and backend work; this class orders the steps and the states seen
 * by listeners. Logout ends by queuing a fresh InitAppAuth, which produces the state that follows.
 */
#include "authentication/bloc/auth_bloc.h"

#include "app/platform/preferences.h"
#include "app/platform/secret_store.h"
#include "authentication/repository/account_api.h"
#include "utils/coro.h"

AuthBloc::AuthBloc(AppServices services, AccountApi *account, QObject *parent)
    : QObject(parent), _services(services), _account(account) {}

void AuthBloc::add(AuthEvent event) {
    xingyu::detach(_handle(std::move(event)), "AuthBloc");
}

void AuthBloc::_emitState(AuthState next) {
    // The new state is stored before the signal, so a slot that calls state() already sees it.
    const AuthState previous = _state;
    _state = std::move(next);
    emit stateChanged(previous, _state);
}

QCoro::Task<> AuthBloc::_handle(AuthEvent event) {
    // If a check starts as event 1 and a login arrives as event 2, the check's late answer finds 1
    // != 2 and is dropped.
    const quint64 mine = ++_events;
    if (std::holds_alternative<InitAppAuth>(event)) {
        // A stored login serves at once; the backend's answer follows when it comes.
        if (std::optional<AuthResult> stored = _account->applyStoredLogin())
            _emitState(AuthSuccess{std::move(*stored), true});
        AuthState checked = co_await _account->initAppAuth();
        if (mine == _events) _emitState(std::move(checked));
    } else if (const auto *login = std::get_if<AuthByUsername>(&event)) {
        const AuthByUsername e = *login;
        _emitState(AuthLoading{AuthTag::login});
        _emitState(co_await _account->authByUsername(e.rawPassword, e.username));
    } else if (const auto *reg = std::get_if<AuthRegisterByPhone>(&event)) {
        const AuthRegisterByPhone e = *reg;
        _emitState(AuthLoading{AuthTag::register_});
        _emitState(co_await _account->registerByPhone(e.inviteCode, e.username, e.rawPassword));
    } else if (std::holds_alternative<Logout>(event)) {
        // Keys and session are removed before InitAppAuth is added, because that event looks for a
        // stored login again.
        _services.secrets.remove(QStringLiteral("save-server-openai-api-key"));
        _services.secrets.remove(QStringLiteral("save-private-openai-api-key"));
        _services.preferences.remove(AccountApi::kLoginSessionKey);
        // "lumo_login_result" stays so the next login keeps the avatar.
        _account->endSession();
        add(InitAppAuth{});
    }
}
