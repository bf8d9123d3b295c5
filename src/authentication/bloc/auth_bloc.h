#pragma once

#include <QObject>
#include <QCoroTask>

#include "app/services.h"
#include "authentication/model/auth_state.h"

class AccountApi;

// Owns the login state: restore at start, login, registration, logout.
class AuthBloc : public QObject {
    Q_OBJECT
public:
    AuthBloc(AppServices services, AccountApi *account, QObject *parent = nullptr);

    const AuthState &state() const { return _state; }
    // Handles the event on the event loop; the outcome arrives through stateChanged.
    void add(AuthEvent event);

signals:
    void stateChanged(const AuthState &previous, const AuthState &current);

private:
    QCoro::Task<> _handle(AuthEvent event);
    void _emitState(AuthState next);

    AppServices _services;
    AccountApi *_account;
    AuthState _state = AuthInitial{false};
    // Counts the events: a stored-login check whose event was overtaken by a later one (a login,
    // a logout) keeps its answer to itself.
    quint64 _events = 0;
};
