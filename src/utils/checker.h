#pragma once

#include <QString>

// Input checks of the login and registration forms.
class Checker {
public:
    // An 11-digit mainland China mobile number with a known carrier prefix.
    static bool isPhone(const QString &text);
    // At least one ASCII letter and one digit; only letters, digits and !@#$%^&*.
    static bool isPwd(const QString &text);
};
