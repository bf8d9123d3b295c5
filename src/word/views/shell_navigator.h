#pragma once

#include <QUrl>

#include "word/app_wiring.h"

// The relations' moves over the window's page stack.
class ShellNavigator : public Navigator {
public:
    static QUrl homePage();
    static QUrl loginPage();

    void showHome() override;
    void showLogin() override;
    void showHomeAfterLogin() override;
    // "不登录，使用私有模式": the home screen fades in over 400 ms.
    void showHomeWithoutLogin();
};
