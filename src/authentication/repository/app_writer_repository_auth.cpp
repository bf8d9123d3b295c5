// Session restore, login, registration and the steps around them.
#include <QDateTime>
#include <QJsonDocument>
#include <QCoroTimer>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/settings/deployment_settings.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/auth_log.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"
#include "utils/salsa20_util.h"

namespace {

// Tries the format with milliseconds first and then the one without. Text that fits neither gives
// 0, and checkStoredLogin treats a stored expiry of 0 as long past, so an unreadable date leads to
// a new login.
qint64 isoToMs(const QString &text) {
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

// Reads back the result that authByUsername saved. A missing text and one that makes fromJson
// throw both give nullopt, so the caller needs no handling of its own for damaged preferences.
std::optional<AuthResult> storedResult(const Preferences &sp) {
    const QString text = sp.getString(AppWriterRepository::kLoginResultKey);
    if (text.isEmpty()) return std::nullopt;
    try {
        return AuthResult::fromJson(QJsonDocument::fromJson(text.toUtf8()).object());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Absent counts as "false"; only the text "true" enables it.
bool enableGPT4From(const QJsonObject &prefs) {
    const QJsonValue v = prefs.value(QLatin1String("EnableGPT4"));
    return v.isString() && v.toString() == QLatin1String("true");
}

}  // namespace

// Must run after the client holds the new session. An empty secret removes the stored key, so a
// cookie from an earlier login can't outlive the login that replaced it. Otherwise the text is
// stored encrypted, and checkStoredLogin decrypts it.
void AppWriterRepository::storeSessionCookie() {
    const QString cookie = _client->sessionSecret();
    if (cookie.isEmpty())
        appPreferences().remove(kLoginSessionCookieKey);
    else
        appPreferences().setString(kLoginSessionCookieKey, Salsa20Util::encrypt(cookie));
}

// The current user id is set on every platform, ahead of the mobile check, because afterLogin and
// later balance reads depend on it. Only the analytics part is limited to mobile.
void AppWriterRepository::umengLogin(const QString &userId) {
    setCurrentUserId(userId);
    if (!appPlatform().isMobile()) return;
    AnalyticsSink &analytics = appAnalyticsSink();
    // The earlier analytics user is signed off first, so that events after this point count for
    // the new id alone.
    analytics.signOff();
    analytics.signIn(userId);
}

// Call it after umengLogin: the system message request reads currentUserId. The request runs
// detached, so a login doesn't wait for it.
void AppWriterRepository::afterLogin() {
    requestSystemMessageAndFill();
}

namespace {
// Takes the running deletion by value, so the task lives in this coroutine's frame until it
// finishes. A failure is only logged, because the local session is dropped whatever the server
// answers.
QCoro::Task<> endServerSession(QCoro::Task<> deletion) {
    try {
        co_await deletion;
    } catch (const std::exception &e) {
        qCInfo(lcAuth) << "endSession: server session not ended:" << e.what();
    }
}
}  // namespace

// Ends the session locally without waiting for the server. With no session secret there is nothing
// to delete remotely, and only the local clearing runs. The stored login result isn't touched
// here, so storedResult can still find it afterwards.
void AppWriterRepository::endSession() {
    if (!_client->sessionSecret().isEmpty()) {
        // The request is built at once with the current cookie; clearing it afterwards is safe.
        xingyu::detach(endServerSession(_client->deleteSession(QStringLiteral("current"))), "endSession");
    }
    _client->clearSession();
    appPreferences().remove(kLoginSessionCookieKey);
}

namespace {

// Joins server and project into one comparable text: server S with project P gives "S|P". A change
// of either makes a prefetched check stale.
QString backendInForce() {
    return remoteConfig().projectServer + QLatin1Char('|') + remoteConfig().projectId;
}

}  // namespace

// Starts the stored login check early, so that initAppAuth can pick up its answer. While an
// unclaimed check is held, further calls do nothing.
void AppWriterRepository::prefetchInitAppAuth() {
    if (_prefetchedAuth) return;
    // Noted before the check starts, so it names the backend that the check runs against.
    _prefetchedBackend = backendInForce();
    _prefetchedAuth = std::make_unique<QCoro::Task<AuthState>>(checkStoredLogin());
}

QCoro::Task<AuthState> AppWriterRepository::initAppAuth() {
    if (_prefetchedAuth) {
        // Moving the task out makes the prefetch single use: a second initAppAuth finds no task
        // and checks anew. The local pointer keeps the task alive while it is awaited.
        std::unique_ptr<QCoro::Task<AuthState>> pending = std::move(_prefetchedAuth);
        if (_prefetchedBackend == backendInForce()) co_return co_await std::move(*pending);
        // The backend changed since the prefetch, so its answer no longer counts. The task is left
        // to run out on its own, and a fresh check follows below.
        xingyu::detach(std::move(*pending), "prefetched initAppAuth");
    }
    co_return co_await checkStoredLogin();
}

// Restores a login from three preferences: the result, the session id and the cookie.
// AuthInitial{true} is returned only for a login whose expiry has passed. Missing data and
// failures give AuthInitial{false}.
QCoro::Task<AuthState> AppWriterRepository::checkStoredLogin() {
    initAppWriter();
    Preferences &sp = appPreferences();
    const QString resultText = sp.getString(kLoginResultKey);
    const QString sessionId = sp.getString(kLoginSessionKey);
    if (!sp.contains(kLoginResultKey) || !sp.contains(kLoginSessionKey) || sessionId.isEmpty())
        co_return AuthInitial{false};
    try {
        const AuthResult stored = AuthResult::fromJson(QJsonDocument::fromJson(resultText.toUtf8()).object());
        // Checked against the local clock before any request, so an expired login costs no network
        // call.
        if (stored.expiresIn < appClock().nowMs()) co_return AuthInitial{true};

        const QString cookie = sp.getString(kLoginSessionCookieKey);
        // The secret has to be on the client before getSession, which is sent in its name. An
        // empty stored text is passed on as an empty secret and never reaches decrypt.
        _client->setSessionSecret(cookie.isEmpty() ? QString() : Salsa20Util::decrypt(cookie));
        const AppwriteSession session = co_await _client->getSession(sessionId);
        const Coin coin = co_await getCoinOrFull(session.userId);
        umengLogin(session.userId);
        afterLogin();
        const QJsonObject prefs = co_await _client->getPrefs();
        qCInfo(lcAuth).noquote() << "initAppAuth restored user:" << session.userId;
        // Balances and the GPT-4 flag are refreshed from the server, while the other fields,
        // expiry included, stay as stored. The refreshed result goes to the caller and isn't
        // written back to preferences.
        const AuthResult updated =
            stored.copyWith({.roleId = coin.coin, .coinVip = coin.coinVip, .enableGPT4 = enableGPT4From(prefs)});
        co_return AuthSuccess{updated};
    } catch (...) {
        // The stored keys are left in place, so after a passing failure such as a lost connection
        // the next start can try the same login again.
        const QString text = errorText(std::current_exception());
        qCDebug(lcAuth).noquote() << "initAppAuth failed:" << text;
        LegacyLoggingUploader::onError(QStringLiteral("initAppAuth"), text);
        co_return AuthInitial{false};
    }
}

QCoro::Task<AuthState> AppWriterRepository::authByUsername(QString password, QString email,
                                                           QString registerInviteUserCode, bool registerLogin) {
    Preferences &sp = appPreferences();
    // Read before the new result overwrites the stored one further down. The avatar is carried
    // over from it, or the default is used when nothing readable is stored.
    const std::optional<AuthResult> previous = storedResult(sp);
    const QString avatar = previous ? previous->avatar : AuthResult::kDefaultAvatar;
    try {
        initAppWriter();
        _client->clearSession();  // a new account handle: the old session is not reused
        const AppwriteSession session = co_await _client->createEmailSession(email, password);
        const qint64 expiresIn = isoToMs(session.expire);
        const AppwriteUser account = co_await _client->getAccount();

        QString registerMessage;
        if (registerLogin) {
            // Needs the account id, so it runs after the session is opened. A refused invitation
            // only shows a toast and the login goes on. It comes before the balance read, so a
            // balance changed by this call is already seen there.
            const Result<bool> r = co_await afterRegister(account.id, registerInviteUserCode);
            registerMessage = r.msg;
            if (!r.status || !r.data)
                LegacyToast::error(r.msg);
            else if (!registerInviteUserCode.isEmpty())
                LegacyToast::success(r.msg);
            xingyu::detach(showFirstLoginHintLater(), "firstLoginHint");
        }

        // A failed balance read doesn't stop the login: getCoinOrFull reports it and answers with
        // a default Coin.
        const Coin coin = co_await getCoinOrFull(account.id);
        const QJsonObject prefs = co_await _client->getPrefs();

        AuthResult result;
        result.userId = session.userId;
        result.username = account.name;
        result.roleId = coin.coin;
        result.coinVip = coin.coinVip;
        result.avatar = avatar;
        result.nickName = email;
        result.email = account.email;
        result.phoneNo = QString();
        result.expiresIn = expiresIn;
        result.enableGPT4 = enableGPT4From(prefs);

        // The login keys are written only after the requests above have succeeded. Result, session
        // id and cookie belong together, because checkStoredLogin restores from all three.
        sp.setString(kLoginResultKey, QString::fromUtf8(QJsonDocument(result.toJson()).toJson(QJsonDocument::Compact)));
        sp.setString(kLoginSessionKey, session.id);
        storeSessionCookie();

        umengLogin(result.userId);
        afterLogin();
        // Sent whether or not the invitation was accepted; registerMessage carries the text of the
        // answer.
        if (registerLogin && !registerInviteUserCode.isEmpty()) {
            const QJsonObject extra{{"registerLoginMessage", registerMessage}};
            LegacyLoggingUploader::onEventTwo(QStringLiteral("use_invitation_code"), QStringLiteral("register"), 1,
                                              QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact)));
        }
        qCInfo(lcAuth).noquote() << "authByUsername logged in user:" << result.userId;
        co_return AuthSuccess{result};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        QString message = QStringLiteral("登录失败，请检查网络，重新启动 APP!");
        try {
            // Rethrown only to find out its type. With a 401 the key becomes kLoginErrorCKey401
            // and the wrong-password text is handed along. 429 has its own text, and other codes
            // pass an empty one. Errors without a code keep the general message set above.
            std::rethrow_exception(error);
        } catch (const AppwriteException &e) {
            if (e.hasCode()) {
                const int c = e.code();
                message = randomOneCopywritingMessage(QStringLiteral("kLoginErrorCKey") + QString::number(c),
                                                      c == 401   ? QStringLiteral("用户名或密码错误!")
                                                      : c == 429 ? QStringLiteral("多次登录失败，请稍后再试!")
                                                                 : QString());
            }
        } catch (...) {
        }
        const QString text = errorText(error);
        qCDebug(lcAuth).noquote() << "authByUsername failed:" << text;
        LegacyLoggingUploader::onError(QStringLiteral("authByUsername"), text + message);
        co_return AuthFailure{message};
    }
}

// Started detached by authByUsername, so the wait doesn't hold up the login answer. The delay
// comes from _delays and can be changed through setDelays.
QCoro::Task<> AppWriterRepository::showFirstLoginHintLater() {
    co_await QCoro::sleepFor(_delays.firstLoginHint);
    LegacyToast::successD(randomOneCopywritingMessage(QStringLiteral("kFirstLoginCKey"),
                                                      QStringLiteral("首次登录如果无法提问，可以重启应用！")),
                          5);
}

// Creates the account and then logs in through authByUsername with registerLogin set, which also
// redeems the invitation code. An empty code skips the check.
QCoro::Task<AuthState> AppWriterRepository::registerByPhone(QString inviteCode, QString phone, QString password) {
    initAppWriter();
    try {
        if (!inviteCode.isEmpty()) {
            // The switch decides whether a failed check stops the registration. It is off by
            // default, and then a bad code is let through here. No user exists yet, so the user id
            // passed is empty.
            const bool blocking =
                remoteConfig().funcEnable(QStringLiteral("InviteBlockRegister"), QString(), {.defaultValue = false});
            const Result<bool> check = co_await existUserCode(inviteCode);
            if ((!check.status || !check.data) && blocking) co_return AuthFailure{check.msg};
        }
        // Accounts are keyed by an address made from the phone number: phone 100 with suffix @x
        // gives 100@x. changePassword builds the same text, so the two must stay alike.
        const QString email = phone + DeploymentSettings::current().mailSuffix;
        // Keeps a refused account creation apart from failures after it, which fall to the outer
        // catch with a different message.
        std::optional<AuthFailure> refused;
        try {
            _client->clearSession();
            const AppwriteUser user =
                co_await _client->createAccount(QStringLiteral("unique()"), email, password, phone);
            qCInfo(lcAuth).noquote() << "registerByPhone created user:" << user.id;
        } catch (const AppwriteException &e) {
            qCDebug(lcAuth).noquote() << "registerByPhone failed:" << e.toString();
            refused = e.hasCode() ? AuthFailure{randomOneCopywritingMessage(
                                        QStringLiteral("kRpRegisterErrorCKey") + QString::number(e.code()),
                                        QStringLiteral("手机号已被注册，可以在忘记密码处找回密码!"))}
                                  : AuthFailure{QStringLiteral("注册失败")};
        } catch (const std::exception &e) {
            qCDebug(lcAuth) << "registerByPhone failed:" << e.what();
            refused = AuthFailure{QStringLiteral("注册失败")};
        }
        if (refused) co_return *refused;
        co_return co_await authByUsername(password, email, inviteCode, true);
    } catch (...) {
        LegacyLoggingUploader::onError(QStringLiteral("registerByPhone"), errorText(std::current_exception()));
        co_return AuthFailure{QStringLiteral("注册成功，请重启 APP，直接登录！")};
    }
}

QCoro::Task<Result<bool>> AppWriterRepository::afterRegister(QString userId, QString inviteCode) {
    try {
        const QJsonObject input{{"inviteCode", inviteCode}, {"userId", userId}};
        const Envelope e = co_await executeEnvelope(QStringLiteral("Invite-User-Register"), input);
        qCInfo(lcAuth).noquote() << "afterRegister user:" << userId << "code:" << e.code << "message:" << e.message;
        if (e.ok()) co_return Result<bool>::ok(true, e.message);
        co_return Result<bool>::error(e.message);
    } catch (...) {
        co_return mappedFailure<bool>(std::current_exception(), QStringLiteral("afterRegister"));
    }
}

// Used before an account exists. An invalid code and a failed call both come back with a false
// status, so with InviteBlockRegister on, a network error stops the registration as well.
QCoro::Task<Result<bool>> AppWriterRepository::existUserCode(QString inviteCode) {
    try {
        const QJsonObject input{{"inviteCode", inviteCode}};
        const Envelope e = co_await executeEnvelope(DeploymentSettings::current().inviteCodeCheckFunctionId, input);
        qCInfo(lcAuth).noquote() << "existUserCode code:" << e.code << "message:" << e.message;
        if (e.ok()) co_return Result<bool>::ok(true, e.message);
        co_return Result<bool>::error(e.message);
    } catch (...) {
        co_return Result<bool>::error(commonErrorString(std::current_exception()));
    }
}
