#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "authentication/model/auth_result.h"

// What a running attempt is: a login or a registration ("register" is a C++ keyword).
enum class AuthTag { login, register_ };

struct AuthInitial {
    bool sessionExpired = false;  // a stored session was found expired
    bool operator==(const AuthInitial &) const = default;
};
struct AuthLoading {
    AuthTag tag = AuthTag::login;
    bool operator==(const AuthLoading &) const = default;
};
struct AuthSuccess {
    AuthResult result;
    // Restored from the device at start while the backend has yet to confirm the session; the
    // check's own answer follows.
    bool checking = false;
    bool operator==(const AuthSuccess &) const = default;
};
struct AuthFailure {
    QString message;
    bool operator==(const AuthFailure &) const = default;
};

using AuthState = std::variant<AuthInitial, AuthLoading, AuthSuccess, AuthFailure>;

// Events of AuthBloc.
struct InitAppAuth {
    bool operator==(const InitAppAuth &) const = default;
};
struct AuthByUsername {
    QString username;  // the account e-mail
    QString rawPassword;
    QString sessionId;
    std::optional<QString> did;
    bool operator==(const AuthByUsername &) const = default;
};
struct AuthRegisterByPhone {
    QString username;  // the phone number
    QString rawPassword;
    QString smsCode;     // carried only; the page compared it already
    QString inviteCode;  // upper case, "" when none
    bool operator==(const AuthRegisterByPhone &) const = default;
};
struct Logout {
    bool operator==(const Logout &) const = default;
};

using AuthEvent = std::variant<InitAppAuth, AuthByUsername, AuthRegisterByPhone, Logout>;
