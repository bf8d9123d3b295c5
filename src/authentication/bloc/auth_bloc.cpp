#include "authentication/bloc/auth_bloc.h"

#include "app/globals.h"
#include "app/platform/preferences.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"

AuthBloc::AuthBloc(AppWriterRepository *repository, QObject *parent) : QObject(parent), _repository(repository) {}

void AuthBloc::add(AuthEvent event) {
    xingyu::detach(handle(std::move(event)), "AuthBloc");
}

void AuthBloc::emitState(AuthState next) {
    const AuthState previous = _state;
    _state = std::move(next);
    emit stateChanged(previous, _state);
}

QCoro::Task<> AuthBloc::handle(AuthEvent event) {
    if (std::holds_alternative<InitAppAuth>(event)) {
        emitState(co_await _repository->initAppAuth());
    } else if (const auto *login = std::get_if<AuthByUsername>(&event)) {
        const AuthByUsername e = *login;
        emitState(AuthLoading{AuthTag::login});
        emitState(co_await _repository->authByUsername(e.rawPassword, e.username));
    } else if (const auto *reg = std::get_if<AuthRegisterByPhone>(&event)) {
        const AuthRegisterByPhone e = *reg;
        emitState(AuthLoading{AuthTag::register_});
        emitState(co_await _repository->registerByPhone(e.inviteCode, e.username, e.rawPassword));
    } else if (std::holds_alternative<Logout>(event)) {
        Preferences &sp = appPreferences();
        sp.remove(QStringLiteral("save-server-openai-api-key"));
        sp.remove(QStringLiteral("save-private-openai-api-key"));
        sp.remove(AppWriterRepository::kLoginSessionKey);
        // "lumo_login_result" stays so the next login keeps the avatar.
        _repository->endSession();
        add(InitAppAuth{});
    }
}
