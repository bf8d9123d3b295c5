#include "authentication/user/user_bloc.h"

#include <QJsonDocument>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/auth_log.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/key_verifier.h"
#include "utils/salsa20_util.h"

namespace {

// The stored key decrypted; "" when none is stored or it cannot be read.
QString storedKey(const Preferences &sp, const QString &prefKey) {
    const QString text = sp.getString(prefKey);
    if (text.isEmpty()) return {};
    try {
        return Salsa20Util::decrypt(text);
    } catch (const std::exception &) {
        qCWarning(lcAuth).noquote() << "unreadable stored key under" << prefKey;
        return {};
    }
}

AiKeyState existOrEmpty(const QString &key) {
    return key.isEmpty() ? AiKeyState::emptyKey() : AiKeyState{KeyStatus::exist, key};
}

void switchEvent(const char *event, const char *name, bool value) {
    const QJsonObject extra{{QLatin1String(name), value}};
    LegacyLoggingUploader::onEventTwo(QString::fromLatin1(event), QStringLiteral("chatpage_online"), 1,
                                      QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact)));
}

}  // namespace

UserBloc::UserBloc(AppWriterRepository *repository, QObject *parent) : QObject(parent), _repository(repository) {}

UserAuthState UserBloc::loggedInState(const AuthResult &result) {
    UserAuthState s;
    s.performance = UserPerformance{result.username, result.userId,  result.phoneNo,   result.avatar,
                                    result.roleId,   result.coinVip, result.enableGPT4};
    return s;
}

void UserBloc::emitState(UserState next) {
    const UserState previous = _state;
    _state = std::move(next);
    emit stateChanged(previous, _state);
}

void UserBloc::save(const UserState &state) {
    appPreferences().setString(kSaveUserConfigKey,
                               QString::fromUtf8(QJsonDocument(toJson(state)).toJson(QJsonDocument::Compact)));
}

void UserBloc::saveAndEmit(UserState next) {
    if (const auto *user = std::get_if<UserAuthState>(&next)) setPrivateKeyMode(user->usePrivateKey);
    save(next);
    emitState(std::move(next));
}

QCoro::Task<> UserBloc::init(UserState start) {
    Preferences &sp = appPreferences();
    const QString serverKey = storedKey(sp, kServerKeyKey);
    const QString privateKey = storedKey(sp, kPrivateKeyKey);
    SavedSwitches saved = SavedSwitches::fromJsonText(sp.getString(kSaveUserConfigKey));
    if (saved.useContext && saved.useNet) saved.useNet = false;

    if (isVisitor(start)) {
        VisitorState v;
        v.aiKeyState = existOrEmpty(privateKey);
        v.useContext = saved.useContext;
        v.useNet = saved.useNet;
        setPrivateKeyMode(false);
        setUseAppFlag(false);  // a visitor never generates pages
        emitState(v);
        co_return;
    }
    const UserPerformance performance = std::get<UserAuthState>(start).performance;

    const bool usePrivate = saved.usePrivateKey && !privateKey.isEmpty();
    setPrivateKeyMode(usePrivate);

    AiKeyState serverKeyState;
    if (!usePrivate) {
        const bool dayPassed = co_await GlobalRemoteConfig::checkKeyTime(
            &appPreferences(), &appClock(), kServerKeyUpdateTimeKey, KeyTimeWindow{1, 0, 0});
        if (serverKey.isEmpty() || dayPassed) {
            if (dayPassed) sp.setInt(kServerKeyUpdateTimeKey, appClock().nowMs());
            const Result<QString> r = co_await _repository->requestKey();
            if (r.status && r.data && !r.data->isEmpty()) {
                sp.setString(kServerKeyKey, Salsa20Util::encrypt(*r.data));
                serverKeyState = {KeyStatus::success, *r.data};
            }
        } else {
            serverKeyState = {KeyStatus::exist, serverKey};
        }
    }

    const QString userId = currentUserId();
    const bool netAllowed = remoteConfig().funcEnable(QStringLiteral("EnableNet"), userId, appPlatform());
    const bool gpt4Allowed = GlobalRemoteConfig::sEnableGPT4(performance.enableGPT4, appPlatform());
    const bool appAllowed = remoteConfig().funcEnable(QStringLiteral("EnableAutoCode"), userId, appPlatform(),
                                                      {.defaultValue = true, .needLogin = true});

    if (gpt4Allowed) {
        const Result<QString> r = co_await _repository->requestKey(true);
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
    next.useGPT4 = saved.useGPT4 && gpt4Allowed && !gpt4ApiKey().isEmpty();
    next.useContext = saved.useContext;
    save(next);
    emitState(next);
}

QCoro::Task<> UserBloc::setKey(QString key, KeyVerifier *verifier) {
    emitState(copyWith(_state, {.aiKeyState = AiKeyState{KeyStatus::checking, key}}));
    bool valid = false;
    try {
        valid = verifier && co_await verifier->setToken(key);
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "setKey: verification failed:" << e.what();
    }
    if (valid) {
        saveAndEmit(copyWith(_state, {.aiKeyState = AiKeyState{KeyStatus::success, key}, .usePrivateKey = true}));
        appPreferences().setString(kPrivateKeyKey, Salsa20Util::encrypt(key));
        co_return;
    }
    LegacyToast::error(kInvalidKeyText);
    emitState(copyWith(_state, {.aiKeyState = AiKeyState{KeyStatus::error, kInvalidKeyText}}));
}

QCoro::Task<> UserBloc::updateKey(QString key) {
    appPreferences().setString(kServerKeyKey, Salsa20Util::encrypt(key));
    emitState(copyWith(_state, {.serverKeyState = AiKeyState{KeyStatus::success, key}}));
    co_return;
}

void UserBloc::toggleUseGPT4() {
    const bool value = !common(_state).useGPT4;
    UserStateChanges c{.useGPT4 = value};
    if (value) c.useContext = false;
    saveAndEmit(copyWith(_state, c));
    switchEvent("switch_model", "useGPT4", value);
}

void UserBloc::toggleUseNet() {
    const bool value = !common(_state).useNet;
    UserStateChanges c{.useNet = value};
    if (value) c.useContext = false;
    saveAndEmit(copyWith(_state, c));
    switchEvent("switch_net", "useNet", value);
}

void UserBloc::toggleUseContext() {
    const bool value = !common(_state).useContext;
    UserStateChanges c{.useContext = value};
    if (value) c.useNet = false;
    saveAndEmit(copyWith(_state, c));
    switchEvent("switch_context", "useContext", value);
}

void UserBloc::toggleUseApp() {
    const bool value = !common(_state).useApp;
    setUseAppFlag(value);
    saveAndEmit(copyWith(_state, {.useApp = value}));
}

void UserBloc::toggleUseKey() {
    saveAndEmit(copyWith(_state, {.usePrivateKey = !usePrivateKey(_state)}));
}

void UserBloc::updateHasKey(bool flag) {
    if (!isVisitor(_state)) setPrivateKeyMode(flag);
    emitState(copyWith(_state, {.usePrivateKey = flag}));
}

void UserBloc::updateUser(const UserUpdate &update) {
    const auto *user = std::get_if<UserAuthState>(&_state);
    if (!user) return;
    Preferences &sp = appPreferences();
    const QString stored = sp.getString(AppWriterRepository::kLoginResultKey);
    if (!stored.isEmpty()) {
        try {
            const AuthResult result = AuthResult::fromJson(QJsonDocument::fromJson(stored.toUtf8()).object())
                                          .copyWith({.roleId = update.coin,
                                                     .coinVip = update.coinVip,
                                                     .avatar = update.avatar,
                                                     .username = update.username});
            sp.setString(AppWriterRepository::kLoginResultKey,
                         QString::fromUtf8(QJsonDocument(result.toJson()).toJson(QJsonDocument::Compact)));
        } catch (const std::exception &e) {
            qCWarning(lcAuth) << "updateUser: stored login result unreadable:" << e.what();
        }
    }
    const UserPerformance performance = user->performance.copyWith(
        {.avatar = update.avatar, .coin = update.coin, .coinVip = update.coinVip, .username = update.username});
    emitState(user->copyWith({.performance = performance}));
}

QCoro::Task<> UserBloc::updateUserVipCoin(QString userId) {
    const Coin coin = co_await _repository->getCoinOrFull(userId);
    updateUser({.coin = coin.coin, .coinVip = coin.coinVip});
}

QString UserBloc::avatar() const {
    const auto *user = std::get_if<UserAuthState>(&_state);
    return user ? user->performance.avatar : AuthResult::kDefaultAvatar;
}
