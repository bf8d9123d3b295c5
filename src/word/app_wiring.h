#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <functional>

#include "ai_chat/logic/send_message.h"
#include "app/config/app_state.h"
#include "authentication/model/auth_state.h"
#include "authentication/user/user_state.h"
#include "word/bloc_wrapper.h"

// Where the relations move the user. The window implements it over its page stack; the terminal
// client, which has no screens, only notes that the start is over.
class Navigator {
public:
    virtual ~Navigator() = default;
    // Splash → home, without animation.
    virtual void showHome() = 0;
    // Splash (or any stack) → the login page in its start-up form, replacing every route.
    virtual void showLogin() = 0;
    // Login → home, without animation, the stack cut down to the home screen.
    virtual void showHomeAfterLogin() = 0;
};

// The start-up order and the relations between the controllers: initialisation finished → auth
// check, visitor state, chat load; the first auth result → home or login (a stored login goes home
// at once and acts on the backend's answer when it comes); a login result while a
// login screen shows → home; a visitor's verified key → key present. Also where logout resets the
// user.
class AppRelations : public QObject {
    Q_OBJECT
public:
    enum class Screen { splash, home, login };
    Q_ENUM(Screen)

    AppRelations(BlocWrapper &wrapper, Navigator *navigator, QObject *parent = nullptr);
    ~AppRelations() override;

    // Starts initApp; the outcome arrives through the controllers and the signals below.
    void start();

    Screen screen() const { return _screen; }
    // The first screen after the splash was chosen and the work the relations started has ended.
    bool settled() const { return _screen != Screen::splash && _pending == 0; }
    // Work started by the relations (user init, chat load) that has not ended yet.
    bool busy() const { return _pending > 0; }

    // A login or registration page opened or closed over the home screen (the login page the
    // relations show counts by itself): login results act only while one shows.
    void loginScreenOpened();
    void loginScreenClosed();
    bool loginScreenShown() const { return _screen == Screen::login || _loginScreens > 0; }

    // "不登录，使用私有模式": greet, and tell a visitor without a key how to set one.
    void continueAsVisitor();
    // "退出登录" confirmed: forget the user, clear the chat, log out, visitor state, login page.
    QCoro::Task<> logout();
    // The account was deleted on the backend: log out to the visitor state and the login page.
    QCoro::Task<> accountDeleted();

signals:
    // initApp reported failure: the splash offers its repair.
    void initFailed();
    // The first screen was chosen and the user state and chat have loaded (see settled()).
    void startSettled();
    void screenChanged(AppRelations::Screen screen);
    // The relations' own work has ended (see busy()).
    void idle();

private:
    QCoro::Task<> toLoginAsVisitor();
    void onAppState(const AppState &previous, const AppState &current);
    void onAuthState(const AuthState &current);
    void onUserState(const UserState &previous, const UserState &current);
    // The backend's answer on a stored login the home screen already shows.
    void onStoredLoginChecked(const AuthState &answer);
    void endStoredLoginCheck();
    // The storage credentials of page uploads, for the user whose session was just made; fresh
    // ones after a login, else the kept ones while they last.
    void fetchStorageCredentials(bool fresh);
    void setScreen(Screen screen);
    void run(QCoro::Task<> task);
    QCoro::Task<> track(QCoro::Task<> task);
    void finished();

    BlocWrapper &_wrapper;
    Navigator *_navigator;
    Screen _screen = Screen::splash;
    int _pending = 0;
    int _loginScreens = 0;
    bool _settledSignalled = false;
    bool _checkingStoredLogin = false;  // home shows a stored login the backend has yet to confirm
};
