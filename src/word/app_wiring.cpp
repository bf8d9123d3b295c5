#include "word/app_wiring.h"

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/config/app_bloc.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/bloc/count_down_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "utils/coro.h"

// The wrapper is kept by reference and must outlive this object. The connections name this object
// as receiver, so they end with it.
AppRelations::AppRelations(BlocWrapper &wrapper, Navigator *navigator, QObject *parent)
    : QObject(parent), _wrapper(wrapper), _navigator(navigator) {
    connect(&wrapper.appBloc(), &AppBloc::stateChanged, this, &AppRelations::onAppState);
    connect(&wrapper.authBloc(), &AuthBloc::stateChanged, this,
            [this](const AuthState &, const AuthState &current) { onAuthState(current); });
    connect(&wrapper.userBloc(), &UserBloc::stateChanged, this, &AppRelations::onUserState);
}

AppRelations::~AppRelations() = default;

void AppRelations::start() {
    // The stored-login check asks the backend while the configuration loads, so the two waits
    // overlap instead of adding up; its answer still arrives after initialisation, as below. It
    // starts only once the database opened: a start that fails never reaches the backend.
    run(_wrapper.appBloc().initApp([this] { _wrapper.repository().prefetchInitAppAuth(); }));
}

// initialized is empty, false or true, and only a change that starts from empty counts. Empty to
// true starts the login check and the blocs, empty to false emits initFailed, and changes after
// that first answer are ignored, so a later configuration update cannot start the login check
// again.
void AppRelations::onAppState(const AppState &previous, const AppState &current) {
    // AppStartRelation: only the step from "not yet known" to "initialised".
    if (previous.initialized.has_value()) return;
    if (current.initialized != true) {
        if (current.initialized == false) emit initFailed();
        return;
    }
    _wrapper.authBloc().add(InitAppAuth{});
    UserState visitor = VisitorState{};
    run(_wrapper.userBloc().init(std::move(visitor)));
    run(_wrapper.aiChatBloc().init());
}

void AppRelations::onAuthState(const AuthState &current) {
    if (_checkingStoredLogin) {
        if (!std::holds_alternative<AuthLoading>(current)) {
            onStoredLoginChecked(current);
            return;
        }
        // A login started over the home screen: the check's answer will not come.
        endStoredLoginCheck();
    }
    if (_screen == Screen::splash) {
        // First authentication result while the splash shows.
        if (const auto *success = std::get_if<AuthSuccess>(&current)) {
            UserState loggedIn = UserBloc::loggedInState(success->result);
            run(_wrapper.userBloc().init(std::move(loggedIn)));
            if (success->checking) {
                // Counted as the relations' work, so settled() still means "the user is known".
                _checkingStoredLogin = true;
                ++_pending;
            } else {
                fetchStorageCredentials(false);
            }
            _wrapper.aiChatBloc().sayHello();
            setScreen(Screen::home);
            if (_navigator) _navigator->showHome();
        } else {
            setScreen(Screen::login);
            if (_navigator) _navigator->showLogin();
        }
        finished();
        return;
    }
    if (!loginScreenShown()) return;
    // Login result while a login screen shows.
    if (const auto *failure = std::get_if<AuthFailure>(&current)) {
        _wrapper.services().toast().error(failure->message);
    } else if (const auto *success = std::get_if<AuthSuccess>(&current)) {
        _wrapper.countDownBloc().add(ResetCountDown{});
        UserState loggedIn = UserBloc::loggedInState(success->result);
        run(_wrapper.userBloc().init(std::move(loggedIn)));
        fetchStorageCredentials(true);  // another user may have held the kept ones
        _wrapper.aiChatBloc().sayHello();
        _loginScreens = 0;
        setScreen(Screen::home);
        if (_navigator) _navigator->showHomeAfterLogin();
    }
}

void AppRelations::onStoredLoginChecked(const AuthState &answer) {
    if (const auto *success = std::get_if<AuthSuccess>(&answer)) {
        // The balances and switches as the backend has them now.
        UserState loggedIn = UserBloc::loggedInState(success->result);
        run(_wrapper.userBloc().init(std::move(loggedIn)));
        fetchStorageCredentials(false);
    } else {
        // Refused or out of reach: as a start that waited for the answer would have, the login page.
        setCurrentUserId(QString());
        setGpt4ApiKey(QString());
        _wrapper.services().toast().warning(QStringLiteral("无法确认登录状态，请重新登录"));
        UserState visitor = VisitorState{};
        run(_wrapper.userBloc().init(std::move(visitor)));
        _loginScreens = 0;
        setScreen(Screen::login);
        if (_navigator) _navigator->showLogin();
    }
    endStoredLoginCheck();
}

void AppRelations::endStoredLoginCheck() {
    if (!_checkingStoredLogin) return;
    _checkingStoredLogin = false;
    --_pending;
    finished();
}

void AppRelations::fetchStorageCredentials(bool fresh) {
    // They belong to the session's user, so they are asked once it exists; they serve only page
    // uploads, so the start never waits for them.
    xingyu::detach(_wrapper.aiChatBloc().fetchAliOSSData(fresh), "fetchAliOSSData");
}

void AppRelations::onUserState(const UserState &previous, const UserState &current) {
    // KeySetRelation: a visitor whose own key was just verified now has a key.
    const UserStateBase &before = common(previous);
    const UserStateBase &now = common(current);
    const bool statusChanged =
        before.aiKeyState.status != now.aiKeyState.status || before.serverKeyState.status != now.serverKeyState.status;
    if (statusChanged && isVisitor(current) && now.aiKeyState.status == KeyStatus::success)
        _wrapper.userBloc().updateHasKey(true);
}

void AppRelations::setScreen(Screen screen) {
    if (_screen == screen) return;
    _screen = screen;
    emit screenChanged(screen);
}

void AppRelations::loginScreenOpened() {
    ++_loginScreens;
}

void AppRelations::loginScreenClosed() {
    if (_loginScreens > 0) --_loginScreens;
}

// _pending is raised before track is called: a QCoro task runs at once, so track may reach its
// decrement before detach returns.
void AppRelations::run(QCoro::Task<> task) {
    ++_pending;
    xingyu::detach(track(std::move(task)), "app-relations");
}

QCoro::Task<> AppRelations::track(QCoro::Task<> task) {
    try {
        co_await task;
    } catch (...) {
        // The count has to fall on failure too, or idle would never be emitted again. The
        // exception is passed on so that detach logs it.
        --_pending;
        finished();
        throw;
    }
    --_pending;
    finished();
}

// With two tasks running, the end of the first leaves _pending at 1 and returns; the end of the
// second brings it to 0 and emits idle. idle can repeat, startSettled cannot: its flag is set
// before the signal, so a slot that leads back here does not emit it twice.
void AppRelations::finished() {
    if (_pending > 0) return;
    emit idle();
    if (settled() && !_settledSignalled) {
        _settledSignalled = true;
        emit startSettled();
    }
}

void AppRelations::continueAsVisitor() {
    AiChatBloc &chat = _wrapper.aiChatBloc();
    chat.sayHello();
    if (!common(_wrapper.userBloc().state()).aiKeyState.usable()) chat.sayNoKey();
}

QCoro::Task<> AppRelations::logout() {
    setCurrentUserId(QString());
    setGpt4ApiKey(QString());
    _wrapper.services().analytics().onEvent(QStringLiteral("log_out"), QStringLiteral("my"));
    co_await _wrapper.aiChatBloc().clear();
    co_await toLoginAsVisitor();
}

QCoro::Task<> AppRelations::accountDeleted() {
    // A deleted account's id must not keep switching on functions that need a login.
    setCurrentUserId(QString());
    setGpt4ApiKey(QString());
    co_await toLoginAsVisitor();
}

QCoro::Task<> AppRelations::toLoginAsVisitor() {
    endStoredLoginCheck();  // its answer no longer concerns anyone
    _wrapper.authBloc().add(Logout{});
    UserState visitor = VisitorState{};
    co_await _wrapper.userBloc().init(std::move(visitor));
    _loginScreens = 0;
    setScreen(Screen::login);
    if (_navigator) _navigator->showLogin();
}
