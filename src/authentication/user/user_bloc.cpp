/*
 * Keeps the current user state, for a visitor or a signed-in user, and replaces it as a whole on
 * each change. init builds the first full state from saved switches, stored keys and what the
 * configuration allows; after that the toggles and key methods derive the next state from _state
 * with copyWith. _emitState swaps it in and signals old and new together, and _saveAndEmit writes
 * the switches first. Some choices are mirrored in global settings, such as private key mode and
 * the page flag, which must change together with the state.
 */
#include "authentication/user/user_bloc.h"

#include <QJsonDocument>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "authentication/auth_log.h"
#include "authentication/model/json_read.h"
#include "authentication/repository/account_api.h"
#include "authentication/repository/coin_api.h"
#include "authentication/user/key_verifier.h"
#include "app/settings/deployment_settings.h"
#include "app/platform/secret_store.h"

namespace {

// A stored key counts as usable without being tested again in this run.
AiKeyState existOrEmpty(const QString &key) {
    return key.isEmpty() ? AiKeyState::emptyKey() : AiKeyState{KeyStatus::exist, key};
}

}  // namespace

// The coins pointer is used without a null test when init runs for a signed-in user and in
// updateUserVipCoin. It must outlive the coroutines that await it.
UserBloc::UserBloc(AppServices services, CoinApi *coins, QObject *parent)
    : QObject(parent), _services(services), _coins(coins) {}

// Sends the new value as a small JSON object under the given name, such as useNet with true.
void UserBloc::_switchEvent(const char *event, const char *name, bool value) const {
    const QJsonObject extra{{QLatin1String(name), value}};
    _services.analytics().onEventTwo(QString::fromLatin1(event), QStringLiteral("chatpage_online"), 1,
                                     json_read::compact(extra));
}

// The fields are filled by position, so their order must follow UserPerformance; two swapped
// strings would still compile. Switches and key states keep their defaults until init fills them.
UserAuthState UserBloc::loggedInState(const AuthResult &result) {
    UserAuthState s;
    s.performance = UserPerformance{result.username, result.userId,  result.phoneNo,   result.avatar,
                                    result.roleId,   result.coinVip, result.enableGPT4};
    return s;
}

// _state is replaced before the signal goes out, so a slot that reads the bloc already sees the
// new state. The old one is copied first because the signal carries both.
void UserBloc::_emitState(UserState next) {
    const UserState previous = _state;
    _state = std::move(next);
    emit stateChanged(previous, _state);
}

// Writes to the entry init reads back as SavedSwitches. False means the write failed.
bool UserBloc::_save(const UserState &state) {
    return _services.preferences.setString(kSaveUserConfigKey, json_read::compact(toJson(state)));
}

bool UserBloc::_saveAndEmit(UserState next) {
    // Set before the signal, so listeners that look at the global mode find it in step with the
    // new state. A visitor's state leaves the mode alone.
    if (const auto *user = std::get_if<UserAuthState>(&next)) setPrivateKeyMode(user->usePrivateKey);
    const bool kept = _save(next);
    _emitState(std::move(next));
    // In force for this run either way; the user learns it will not outlast it.
    if (!kept) _services.toast().error(_services.preferences.writeError());
    return kept;
}

// Until the final emit, _state is still the previous one, even while key requests are under way.
// The switches are read from storage, not from start, which supplies only the kind of user and the
// performance data.
QCoro::Task<> UserBloc::init(UserState start) {
    Preferences &sp = _services.preferences;
    const QString serverKey = _services.secrets.get(kServerKeyKey);
    const QString privateKey = _services.secrets.get(kPrivateKeyKey);
    SavedSwitches saved = SavedSwitches::fromJsonText(sp.getString(kSaveUserConfigKey));
    // Context and net exclude each other. If both were saved as on, context stays and net goes
    // off.
    if (saved.useContext && saved.useNet) saved.useNet = false;

    // This branch asks the server for nothing and saves nothing, so the stored switches are left
    // as they were for a later login.
    if (isVisitor(start)) {
        VisitorState v;
        v.aiKeyState = existOrEmpty(privateKey);
        v.useContext = saved.useContext;
        v.useNet = saved.useNet;
        setPrivateKeyMode(false);
        setUseAppFlag(false);  // a visitor never generates pages
        _emitState(v);
        co_return;
    }
    const UserPerformance performance = std::get<UserAuthState>(start).performance;

    // A saved private switch counts only while a key is stored; without one the run falls back to
    // the server key.
    const bool usePrivate = saved.usePrivateKey && !privateKey.isEmpty();
    setPrivateKeyMode(usePrivate);

    AiKeyState serverKeyState;
    if (!usePrivate) {
        const bool dayPassed =
            GlobalRemoteConfig::checkKeyTimeSP(kServerKeyUpdateTimeKey, sp, _services.clock, 1, 0, 0);
        if (serverKey.isEmpty() || dayPassed) {
            // The day is counted from the attempt, successful or not, because the stamp is written
            // before the request. A request made only because no key is stored leaves the stamp
            // alone.
            if (dayPassed) sp.setInt(kServerKeyUpdateTimeKey, _services.clock.nowMs());
            const Result<QString> r = co_await _coins->requestKey();
            if (r.status && r.data && !r.data->isEmpty()) {
                _services.secrets.set(kServerKeyKey, *r.data);
                serverKeyState = {KeyStatus::success, *r.data};
            }
        } else {
            serverKeyState = {KeyStatus::exist, serverKey};
        }
    }

    const QString userId = currentUserId();
    // Permissions are checked anew at each start. A switch ends up on only if it was saved as on
    // and is still allowed.
    const bool netAllowed = remoteConfig().funcEnable(QStringLiteral("EnableNet"), userId, _services.platform);
    const bool gpt4Allowed = GlobalRemoteConfig::sEnableGPT4(performance.enableGPT4, _services.platform);
    const bool appAllowed = remoteConfig().funcEnable(QStringLiteral("EnableAutoCode"), userId, _services.platform,
                                                      {.defaultValue = true, .needLogin = true});

    if (gpt4Allowed) {
        const Result<QString> r = co_await _coins->requestKey(true);
        if (r.status && r.data && !r.data->isEmpty()) setGpt4ApiKey(*r.data);
    }

    UserAuthState next;
    next.performance = performance;
    next.usePrivateKey = usePrivate;
    next.serverKeyState = serverKeyState;
    next.aiKeyState = existOrEmpty(privateKey);
    next.useApp = saved.useApp && appAllowed;
    setUseAppFlag(next.useApp);
    next.useNet = saved.useNet && netAllowed;
    // GPT-4 also needs a key in hand. The global key is tested, not the reply above, so one
    // obtained earlier in this run is enough when the request fails.
    next.useGPT4 = saved.useGPT4 && gpt4Allowed && !gpt4ApiKey().isEmpty();
    next.useContext = saved.useContext;
    _save(next);
    _emitState(next);
}

// Shows the key as being checked, tests it, and ends in success or error. The later states are
// derived from _state after the wait, so a switch changed during the test is kept. The verifier
// must stay alive until the test has finished.
QCoro::Task<> UserBloc::setKey(QString key, KeyVerifier *verifier) {
    _emitState(copyWith(_state, {.aiKeyState = AiKeyState{KeyStatus::checking, key}}));
    // The default result is invalid with no refusal text, so a null verifier or an exception ends
    // like a rejected key.
    KeyCheck check;
    try {
        if (verifier) check = co_await verifier->setToken(key);
    } catch (const std::exception &e) {
        qCWarning(lcAuthUser).noquote() << "Could not test the private key:" << QString::fromUtf8(e.what())
                                        << "; check the network connection and try again";
    }
    if (check.valid) {
        // The key first: switches saved as "private" without it would start in visitor terms.
        SecretStore &secrets = _services.secrets;
        // If the key cannot be stored, private mode is not switched on, and the state carries the
        // storage error as its value.
        if (!secrets.set(kPrivateKeyKey, key)) {
            const QString text = secrets.writeError();
            _services.toast().error(text);
            _emitState(copyWith(_state, {.aiKeyState = AiKeyState{KeyStatus::error, text}}));
            co_return;
        }
        _saveAndEmit(copyWith(_state, {.aiKeyState = AiKeyState{KeyStatus::success, key}, .usePrivateKey = true}));
        co_return;
    }
    // An empty refusal means that the key itself does not work and gets the standard text;
    // otherwise the service's own reason is shown.
    const QString text = check.refusal.isEmpty() ? kInvalidKeyText : check.refusal;
    _services.toast().error(text);
    _emitState(copyWith(_state, {.aiKeyState = AiKeyState{KeyStatus::error, text}}));
}

// Marks the key as success without a test. It awaits nothing, and a QCoro task starts at once, so
// the change is done when the call returns.
QCoro::Task<> UserBloc::updateKey(QString key) {
    _services.secrets.set(kServerKeyKey, key);
    _emitState(copyWith(_state, {.serverKeyState = AiKeyState{KeyStatus::success, key}}));
    co_return;
}

// Turning GPT-4 on turns context off; turning it off leaves context as it is. The return value
// tells whether the choice was stored, but the switch applies to this run in either case.
bool UserBloc::toggleUseGPT4() {
    const bool value = !common(_state).useGPT4;
    UserStateChanges c{.useGPT4 = value};
    if (value) c.useContext = false;
    const bool kept = _saveAndEmit(copyWith(_state, c));
    _switchEvent("switch_model", "useGPT4", value);
    return kept;
}

bool UserBloc::toggleUseNet() {
    const bool value = !common(_state).useNet;
    UserStateChanges c{.useNet = value};
    if (value) c.useContext = false;
    const bool kept = _saveAndEmit(copyWith(_state, c));
    _switchEvent("switch_net", "useNet", value);
    return kept;
}

bool UserBloc::toggleUseContext() {
    const bool value = !common(_state).useContext;
    UserStateChanges c{.useContext = value};
    // The counterpart of toggleUseNet: with net on and context off, one call gives context on and
    // net off.
    if (value) c.useNet = false;
    const bool kept = _saveAndEmit(copyWith(_state, c));
    _switchEvent("switch_context", "useContext", value);
    return kept;
}

bool UserBloc::toggleUseApp() {
    const bool value = !common(_state).useApp;
    // The global flag is set before the state goes out, so listeners see both agree.
    setUseAppFlag(value);
    return _saveAndEmit(copyWith(_state, {.useApp = value}));
}

bool UserBloc::toggleUseKey() {
    return _saveAndEmit(copyWith(_state, {.usePrivateKey = !usePrivateKey(_state)}));
}

// Changes the flag without saving it, unlike toggleUseKey. For a visitor only the state changes,
// not the global mode.
void UserBloc::updateHasKey(bool flag) {
    if (!isVisitor(_state)) setPrivateKeyMode(flag);
    _emitState(copyWith(_state, {.usePrivateKey = flag}));
}

// Puts new profile values and balances into both the stored login and the current state, so the
// two stay in step. Does nothing for a visitor.
void UserBloc::updateUser(const UserUpdate &update) {
    const auto *user = std::get_if<UserAuthState>(&_state);
    if (!user) return;
    Preferences &sp = _services.preferences;
    const QString stored = sp.getString(AccountApi::kLoginResultKey);
    if (!stored.isEmpty()) {
        try {
            // The stored login keeps the coin balance in roleId, so update.coin goes there. An
            // entry that cannot be read is only logged, and the state below is still updated.
            const AuthResult result = AuthResult::fromJson(QJsonDocument::fromJson(stored.toUtf8()).object())
                                          .copyWith({.roleId = update.coin,
                                                     .coinVip = update.coinVip,
                                                     .avatar = update.avatar,
                                                     .username = update.username});
            sp.setString(AccountApi::kLoginResultKey, json_read::compact(result.toJson()));
        } catch (const std::exception &e) {
            qCWarning(lcAuthUser).noquote() << "The stored login cannot be read (" + QString::fromUtf8(e.what()) +
                                                   "); the next login stores it again";
        }
    }
    const UserPerformance performance = user->performance.copyWith(
        {.avatar = update.avatar, .coin = update.coin, .coinVip = update.coinVip, .username = update.username});
    // user points into _state, which _emitState overwrites, so the next state is built in full
    // before the call and user must not be used afterwards.
    _emitState(user->copyWith({.performance = performance}));
}

// Only the two balances are set in the update. If the user has become a visitor by the time the
// reply comes, updateUser ignores it.
QCoro::Task<> UserBloc::updateUserVipCoin(QString userId) {
    const Coin coin = co_await _coins->getCoinOrFull(userId);
    updateUser({.coin = coin.coin, .coinVip = coin.coinVip});
}

QString UserBloc::avatar() const {
    const auto *user = std::get_if<UserAuthState>(&_state);
    return user ? user->performance.avatar : AuthResult::kDefaultAvatar;
}
