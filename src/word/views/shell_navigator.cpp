/*
 * Carries out each move by resetting the shared PageNavigator to the home or login page instead of
 * pushing another page on it.
 */
#include "word/views/shell_navigator.h"

#include "components/page_route.h"
#include "components/views/page_navigator.h"

QUrl ShellNavigator::homePage() {
    return QUrl(QStringLiteral("qrc:/Xingyu/Word/HomePage.qml"));
}
QUrl ShellNavigator::loginPage() {
    return QUrl(QStringLiteral("qrc:/Xingyu/Authentication/LoginPage.qml"));
}

void ShellNavigator::showHome() {
    PageNavigator::instance()->resetTo(homePage(), QStringLiteral("none"));
}
void ShellNavigator::showLogin() {
    PageNavigator::instance()->resetTo(loginPage(), QStringLiteral("none"));
}
void ShellNavigator::showHomeAfterLogin() {
    PageNavigator::instance()->resetTo(homePage(), QStringLiteral("none"));
}

// The one move with a transition and a duration; the others pass "none" and switch without one.
void ShellNavigator::showHomeWithoutLogin() {
    PageNavigator::instance()->resetTo(homePage(), QStringLiteral("fade"), PageRoute::kFadeHomeWithoutLoginMs);
}
