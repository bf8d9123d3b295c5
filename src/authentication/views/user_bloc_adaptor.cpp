/*
 * Presents the user controller's state to the views as plain values and passes their actions back
 * to it. The getters read the current state at each call, and one shared signal tells the views to
 * read again. The coin refresh alone has state here: a timer that spaces out the presses and a
 * flag that marks a running fetch.
 */
#include "authentication/views/user_bloc_adaptor.h"

#include "app/umeng/logging_uploader.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/user/user_bloc.h"
#include "utils/coro.h"

UserBlocAdaptor::UserBlocAdaptor(AppServices services, UserBloc *bloc, AuthBloc *auth, QObject *parent)
    : QObject(parent), _services(services), _bloc(bloc), _auth(auth) {
    connect(_bloc, &UserBloc::stateChanged, this, [this](const UserState &previous, const UserState &current) {
        if (!(previous == current)) emit changed();
    });
}

const UserState &UserBlocAdaptor::_userState() const {
    return _bloc->state();
}

bool UserBlocAdaptor::visitor() const {
    return isVisitor(_userState());
}
bool UserBlocAdaptor::hasKey() const {
    return common(_userState()).aiKeyState.usable();
}
bool UserBlocAdaptor::usePrivateKey() const {
    // The leading :: picks the free function; without it the name would find this method, which
    // takes no argument.
    return ::usePrivateKey(_userState());
}

QString UserBlocAdaptor::keyStatus() const {
    switch (common(_userState()).aiKeyState.status) {
        case KeyStatus::empty:
            return QStringLiteral("empty");
        case KeyStatus::exist:
            return QStringLiteral("exist");
        case KeyStatus::success:
            return QStringLiteral("success");
        case KeyStatus::checking:
            return QStringLiteral("checking");
        case KeyStatus::error:
            return QStringLiteral("error");
    }
    return {};
}

QString UserBlocAdaptor::keyText() const {
    return common(_userState()).aiKeyState.value;
}

QString UserBlocAdaptor::username() const {
    // The pointer is null for any other kind of state, so such a user reads as empty text here and
    // as 0 in the coin getters.
    const auto *user = std::get_if<UserAuthState>(&_userState());
    return user ? user->performance.username : QString();
}

QString UserBlocAdaptor::avatar() const {
    const auto *user = std::get_if<UserAuthState>(&_userState());
    return user ? user->performance.avatar : QString();
}

qint64 UserBlocAdaptor::coin() const {
    const auto *user = std::get_if<UserAuthState>(&_userState());
    return user ? user->performance.coin : 0;
}

qint64 UserBlocAdaptor::coinVip() const {
    const auto *user = std::get_if<UserAuthState>(&_userState());
    return user ? user->performance.coinVip : 0;
}

void UserBlocAdaptor::toggleUseKey() {
    _services.analytics().onEvent(QStringLiteral("change_mode"), LoggingUploader::chatPageName());
    _bloc->toggleUseKey();
}

void UserBlocAdaptor::refreshCoins() {
    // The timer is invalid until its first start, so the first press passes. After that a press at
    // 4999 ms is dropped and one at 5000 ms goes on.
    if (_lastRefresh.isValid() && _lastRefresh.elapsed() < kCoinRefreshThrottleMs) return;
    // Started before the login check, so a press without a login uses up the interval too.
    _lastRefresh.start();
    const auto *success = std::get_if<AuthSuccess>(&_auth->state());
    // A fetch may outlast the throttle; the flag keeps a second one from overlapping it.
    if (!success || _refreshingCoins) return;
    xingyu::detach(_fetchCoins(success->result.userId), "refresh-coins");
}

// The id is taken by value, as the auth state it comes from may change while the coroutine is
// suspended.
QCoro::Task<> UserBlocAdaptor::_fetchCoins(QString userId) {
    _refreshingCoins = true;
    emit refreshingCoinsChanged();
    bool ok = true;
    try {
        co_await _bloc->updateUserVipCoin(userId);
    } catch (const std::exception &) {
        ok = false;  // the backend repository has told the user already
    }
    if (ok) _services.toast().success(QStringLiteral("更新成功!"));
    _refreshingCoins = false;
    emit refreshingCoinsChanged();
}
