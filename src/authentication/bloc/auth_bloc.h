#pragma once

#include <QObject>
#include <QCoroTask>

#include "authentication/bloc/auth_state.h"

class AppWriterRepository;

// Owns the login state: restore at start, login, registration, logout.
class AuthBloc : public QObject {
    Q_OBJECT
public:
    explicit AuthBloc(AppWriterRepository *repository, QObject *parent = nullptr);

    const AuthState &state() const { return _state; }
    // Handles the event on the event loop; the outcome arrives through stateChanged.
    void add(AuthEvent event);

signals:
    void stateChanged(const AuthState &previous, const AuthState &current);

private:
    QCoro::Task<> handle(AuthEvent event);
    void emitState(AuthState next);

    AppWriterRepository *_repository;
    AuthState _state = AuthInitial{false};
};
