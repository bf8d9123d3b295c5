#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <stdexcept>

#include "ai_chat/logic/send_message.h"
#include "app/config/app_repository_impl.h"
#include "app/config/app_state.h"
#include "authentication/bloc/auth_state.h"
#include "authentication/user/user_state.h"

class AnalyticsSink;
class AppBloc;
class AppWriterRepository;
class AuthBloc;
class AutoCodeContext;
class AutoCodeShare;
class CountDownBloc;
class ToastSink;
class UserBloc;

// What a front end may choose at start: the data folder, the deployment file and the platform
// name (each empty for the default: XINGYU_DATA_DIR / the standard folder, XINGYU_DEPLOYMENT /
// deployment.json, XINGYU_PLATFORM / the running system).
struct WiringOptions {
    QString dataDir;
    QString deploymentFile;
    QString platform;
};

// A start-up setting that cannot be used; what() is a Chinese message naming the bad value or path.
class WiringError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process's long-lived parts, created once above every screen: platform, paths, deployment
// settings, preferences and sinks installed in the globals, the one backend repository, and the
// five controllers sharing it. Throws WiringError from the constructor when a setting is unusable.
class BlocWrapper : public QObject {
    Q_OBJECT
public:
    BlocWrapper(WiringOptions options, std::shared_ptr<ToastSink> toasts, std::shared_ptr<AnalyticsSink> analytics,
                QObject *parent = nullptr);
    ~BlocWrapper() override;

    AppBloc &appBloc() const { return *_appBloc; }
    AuthBloc &authBloc() const { return *_authBloc; }
    // Created at first use, like the SMS count-down it drives.
    CountDownBloc &countDownBloc();
    UserBloc &userBloc() const { return *_userBloc; }
    AiChatBloc &aiChatBloc() const { return *_aiChatBloc; }
    AppWriterRepository &repository() const { return *_repository; }
    AppRepositoryImpl &appRepository() { return *_appRepository; }
    // The spell procedures (share, save, previews) over the data folder's spell folders.
    AutoCodeShare &autoCodeShare() const { return *_autoCodeShare; }
    // The application-support folder in use.
    QString dataDir() const { return _dataDir; }

    // What the chat page hands to sendMessage: the controllers and the refresh pass's repository;
    // the announcement hook is left to the front end.
    ChatLogicContext chatContext();

private:
    QString _dataDir;
    std::unique_ptr<AppWriterRepository> _repository;
    std::unique_ptr<AppRepositoryImpl> _appRepository;
    std::unique_ptr<AppBloc> _appBloc;
    std::unique_ptr<AuthBloc> _authBloc;
    std::unique_ptr<CountDownBloc> _countDownBloc;
    std::unique_ptr<UserBloc> _userBloc;
    std::unique_ptr<AutoCodeContext> _autoCodeContext;
    std::unique_ptr<AutoCodeShare> _autoCodeShare;
    std::unique_ptr<AiChatBloc> _aiChatBloc;
};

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
// check, visitor state, chat load; the first auth result → home or login; a login result while a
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
};
