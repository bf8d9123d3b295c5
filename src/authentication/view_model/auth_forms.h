#pragma once

#include <QString>
#include <optional>

// The checks of the login, registration and password-reset forms, in the order the user meets
// them: the first failing field gives the only message; nothing is sent while one fails.
struct FormProblem {
    enum class Kind { warning, error };
    Kind kind = Kind::warning;
    QString text;
    bool operator==(const FormProblem &) const = default;
};
using FormCheck = std::optional<FormProblem>;

struct LoginForm {
    QString phone;
    QString password;
    bool accepted = false;  // the agreement checkbox
};

struct RegisterForm {
    QString phone;
    QString code;  // the typed SMS code
    QString password;
    QString repeated;
    bool accepted = false;
    bool smsEnabled = true;
    QString expectedCode;  // phone + code at the time the code was sent; "" before
};

struct ResetForm {
    QString phone;
    QString code;
    QString password;
    QString repeated;
    QString expectedCode;
};

namespace AuthForms {
FormCheck checkLogin(const LoginForm &form);
FormCheck checkRegister(const RegisterForm &form);
FormCheck checkReset(const ResetForm &form);
// The SMS button: a phone number in the wrong format is refused before anything is sent.
FormCheck checkSmsPhone(const QString &phone);
}  // namespace AuthForms
