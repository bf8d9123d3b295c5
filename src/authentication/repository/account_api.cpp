#include "authentication/repository/account_api.h"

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
#include "app/system_message/system_message.h"
#include "authentication/auth_log.h"
#include "authentication/model/json_read.h"
#include "authentication/repository/appwrite_backend.h"
#include "authentication/repository/coin_api.h"
#include "authentication/repository/pages_api.h"
#include "utils/coro.h"
#include "app/platform/secret_store.h"

namespace {

using Envelope = AppwriteBackend::Envelope;

qint64 isoToMs(const QString &text) {
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

std::optional<AuthResult> storedResult(const Preferences &sp) {
    const QString text = sp.getString(AccountApi::kLoginResultKey);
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

QCoro::Task<> endServerSession(QCoro::Task<> deletion) {
    try {
        co_await deletion;
    } catch (const std::exception &) {
        // Best effort: the server lets an abandoned session expire by itself.
        qCInfo(lcAuthRepository).noquote() << "Could not end the session on the server (it expires there):"
                                           << AppwriteBackend::failureInWords(std::current_exception());
    }
}

QString backendInForce() {
    return remoteConfig().projectServer + QLatin1Char('|') + remoteConfig().projectId;
}

}  // namespace

AccountApi::AccountApi(AppwriteBackend &backend, CoinApi &coins, PagesApi &pages)
    : _backend(backend), _coins(coins), _pages(pages) {}

void AccountApi::_storeSessionCookie() {
    SecretStore &secrets = _backend.services().secrets;
    const QString cookie = _backend.client().sessionSecret();
    if (cookie.isEmpty())
        secrets.remove(kLoginSessionCookieKey);
    else
        secrets.set(kLoginSessionCookieKey, cookie);
}

void AccountApi::_umengLogin(const QString &userId) {
    setCurrentUserId(userId);
    const AppServices &services = _backend.services();
    if (!services.platform.isMobile()) return;
    services.analyticsSink.signOff();
    services.analyticsSink.signIn(userId);
}

void AccountApi::afterLogin() {
    _pages.requestSystemMessageAndFill();
}

void AccountApi::endSession() {
    AppwriteClient &client = _backend.client();
    if (!client.sessionSecret().isEmpty()) {
        // The request is built at once with the current cookie; clearing it afterwards is safe.
        xingyu::detach(endServerSession(client.deleteSession(QStringLiteral("current"))), "endSession");
    }
    client.clearSession();
    _backend.services().secrets.remove(kLoginSessionCookieKey);
}

void AccountApi::prefetchInitAppAuth() {
    if (_prefetchedAuth) return;
    _prefetchedBackend = backendInForce();
    _prefetchedAuth = std::make_unique<QCoro::Task<AuthState>>(_checkStoredLogin());
}

std::optional<AuthResult> AccountApi::applyStoredLogin() {
    const AppServices &services = _backend.services();
    Preferences &sp = services.preferences;
    if (sp.getString(kLoginSessionKey).isEmpty()) return std::nullopt;
    std::optional<AuthResult> stored = storedResult(sp);
    if (!stored || stored->expiresIn < services.clock.nowMs()) return std::nullopt;
    setCurrentUserId(stored->userId);
    return stored;
}

QCoro::Task<AuthState> AccountApi::initAppAuth() {
    if (_prefetchedAuth) {
        std::unique_ptr<QCoro::Task<AuthState>> pending = std::move(_prefetchedAuth);
        if (_prefetchedBackend == backendInForce()) co_return co_await std::move(*pending);
        xingyu::detach(std::move(*pending), "prefetched initAppAuth");
    }
    co_return co_await _checkStoredLogin();
}

QCoro::Task<AuthState> AccountApi::_checkStoredLogin() {
    _backend.initAppWriter();
    const AppServices &services = _backend.services();
    Preferences &sp = services.preferences;
    AppwriteClient &client = _backend.client();
    const QString resultText = sp.getString(kLoginResultKey);
    const QString sessionId = sp.getString(kLoginSessionKey);
    if (!sp.contains(kLoginResultKey) || !sp.contains(kLoginSessionKey) || sessionId.isEmpty())
        co_return AuthInitial{false};
    try {
        const AuthResult stored = AuthResult::fromJson(QJsonDocument::fromJson(resultText.toUtf8()).object());
        if (stored.expiresIn < services.clock.nowMs()) co_return AuthInitial{true};

        client.setSessionSecret(services.secrets.get(kLoginSessionCookieKey));
        const AppwriteSession session = co_await client.getSession(sessionId);
        const Coin coin = co_await _coins.getCoinOrFull(session.userId);
        _umengLogin(session.userId);
        afterLogin();
        const QJsonObject prefs = co_await client.getPrefs();
        qCInfo(lcAuthRepository).noquote() << "initAppAuth restored user:" << session.userId;
        const AuthResult updated =
            stored.copyWith({.roleId = coin.coin, .coinVip = coin.coinVip, .enableGPT4 = enableGPT4From(prefs)});
        co_return AuthSuccess{updated};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        AppwriteBackend::logFailure(QStringLiteral("restore the stored login (the login page opens)"), error);
        services.analytics().onError(QStringLiteral("initAppAuth"), errorText(error));
        co_return AuthInitial{false};
    }
}

QCoro::Task<AuthState> AccountApi::authByUsername(QString password, QString email, QString registerInviteUserCode,
                                                  bool registerLogin) {
    const AppServices &services = _backend.services();
    Preferences &sp = services.preferences;
    AppwriteClient &client = _backend.client();
    const std::optional<AuthResult> previous = storedResult(sp);
    const QString avatar = previous ? previous->avatar : AuthResult::kDefaultAvatar;
    try {
        _backend.initAppWriter();
        client.clearSession();  // a new account handle: the old session is not reused
        const AppwriteSession session = co_await client.createEmailSession(email, password);
        const qint64 expiresIn = isoToMs(session.expire);
        const AppwriteUser account = co_await client.getAccount();

        QString registerMessage;
        if (registerLogin) {
            const Result<bool> r = co_await afterRegister(account.id, registerInviteUserCode);
            registerMessage = r.msg;
            if (!r.status || !r.data)
                services.toast().error(r.msg);
            else if (!registerInviteUserCode.isEmpty())
                services.toast().success(r.msg);
            xingyu::detach(_showFirstLoginHintLater(), "firstLoginHint");
        }

        const Coin coin = co_await _coins.getCoinOrFull(account.id);
        const QJsonObject prefs = co_await client.getPrefs();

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

        sp.setString(kLoginResultKey, json_read::compact(result.toJson()));
        sp.setString(kLoginSessionKey, session.id);
        _storeSessionCookie();

        _umengLogin(result.userId);
        afterLogin();
        if (registerLogin && !registerInviteUserCode.isEmpty()) {
            const QJsonObject extra{{"registerLoginMessage", registerMessage}};
            services.analytics().onEventTwo(QStringLiteral("use_invitation_code"), QStringLiteral("register"), 1,
                                            json_read::compact(extra));
        }
        qCInfo(lcAuthRepository).noquote() << "authByUsername logged in user:" << result.userId;
        co_return AuthSuccess{result};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        QString message = QStringLiteral("登录失败，请检查网络，重新启动 APP!");
        try {
            std::rethrow_exception(error);
        } catch (const AppwriteException &e) {
            if (e.hasCode()) {
                const int c = e.code();
                message = randomOneCopywritingMessage(_backend.services().platform, _backend.services().random,
                                                      QStringLiteral("kLoginErrorCKey") + QString::number(c),
                                                      c == 401   ? QStringLiteral("用户名或密码错误!")
                                                      : c == 429 ? QStringLiteral("多次登录失败，请稍后再试!")
                                                                 : QString());
            }
        } catch (...) {
        }
        AppwriteBackend::logFailure(QStringLiteral("log in"), error);
        services.analytics().onError(QStringLiteral("authByUsername"), errorText(error) + message);
        co_return AuthFailure{message};
    }
}

QCoro::Task<> AccountApi::_showFirstLoginHintLater() {
    co_await QCoro::sleepFor(_backend.delays().firstLoginHint);
    _backend.services().toast().successD(
        randomOneCopywritingMessage(_backend.services().platform, _backend.services().random,
                                    QStringLiteral("kFirstLoginCKey"),
                                    QStringLiteral("首次登录如果无法提问，可以重启应用！")),
        5);
}

QCoro::Task<AuthState> AccountApi::registerByPhone(QString inviteCode, QString phone, QString password) {
    _backend.initAppWriter();
    const AppServices &services = _backend.services();
    try {
        if (!inviteCode.isEmpty()) {
            const bool blocking = remoteConfig().funcEnable(QStringLiteral("InviteBlockRegister"), QString(),
                                                            _backend.services().platform, {.defaultValue = false});
            const Result<bool> check = co_await existUserCode(inviteCode);
            if ((!check.status || !check.data) && blocking) co_return AuthFailure{check.msg};
        }
        const QString email = phone + services.deployment.mailSuffix;
        std::optional<AuthFailure> refused;
        try {
            _backend.client().clearSession();
            const AppwriteUser user =
                co_await _backend.client().createAccount(QStringLiteral("unique()"), email, password, phone);
            qCInfo(lcAuthRepository).noquote() << "registerByPhone created user:" << user.id;
        } catch (const AppwriteException &e) {
            AppwriteBackend::logFailure(QStringLiteral("create the account"), std::current_exception());
            refused = e.hasCode() ? AuthFailure{randomOneCopywritingMessage(
                                        _backend.services().platform, _backend.services().random,
                                        QStringLiteral("kRpRegisterErrorCKey") + QString::number(e.code()),
                                        QStringLiteral("手机号已被注册，可以在忘记密码处找回密码!"))}
                                  : AuthFailure{QStringLiteral("注册失败")};
        } catch (const std::exception &) {
            AppwriteBackend::logFailure(QStringLiteral("create the account"), std::current_exception());
            refused = AuthFailure{QStringLiteral("注册失败")};
        }
        if (refused) co_return *refused;
        co_return co_await authByUsername(password, email, inviteCode, true);
    } catch (...) {
        services.analytics().onError(QStringLiteral("registerByPhone"), errorText(std::current_exception()));
        co_return AuthFailure{QStringLiteral("注册成功，请重启 APP，直接登录！")};
    }
}

QCoro::Task<Result<bool>> AccountApi::afterRegister(QString userId, QString inviteCode) {
    try {
        const QJsonObject input{{"inviteCode", inviteCode}, {"userId", userId}};
        const Envelope e = co_await _backend.executeEnvelope(QStringLiteral("Invite-User-Register"), input);
        qCInfo(lcAuthRepository).noquote()
            << "afterRegister user:" << userId << "code:" << e.code << "message:" << e.message;
        if (e.ok()) co_return Result<bool>::ok(true, e.message);
        co_return Result<bool>::error(e.message);
    } catch (...) {
        co_return _backend.mappedFailure<bool>(std::current_exception(), QStringLiteral("afterRegister"),
                                               QStringLiteral("report the registration and its invitation code"));
    }
}

QCoro::Task<Result<bool>> AccountApi::existUserCode(QString inviteCode) {
    try {
        const QJsonObject input{{"inviteCode", inviteCode}};
        const Envelope e =
            co_await _backend.executeEnvelope(_backend.services().deployment.inviteCodeCheckFunctionId, input);
        qCInfo(lcAuthRepository).noquote() << "existUserCode code:" << e.code << "message:" << e.message;
        if (e.ok()) co_return Result<bool>::ok(true, e.message);
        co_return Result<bool>::error(e.message);
    } catch (...) {
        co_return Result<bool>::error(_backend.commonErrorString(std::current_exception()));
    }
}

QCoro::Task<QString> AccountApi::updateUserName(QString name) {
    try {
        const AppwriteUser user = co_await _backend.client().updateName(name);
        qCInfo(lcAuthRepository).noquote() << "updateUserName user:" << user.id;
        co_return user.name;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (_backend.loginErrorAction(error, QStringLiteral("updateUserName"), QStringLiteral("change the user name")))
            co_return QString();
        _backend.services().toast().error(_backend.commonErrorString(error));
        co_return name;
    }
}

QCoro::Task<Result<bool>> AccountApi::changePassword(QString newPassword, QString phone) {
    const DeploymentSettings &deployment = _backend.services().deployment;
    try {
        const QJsonObject input{{"email", phone + deployment.mailSuffix}, {"password", newPassword}};
        const AppwriteExecution execution = co_await _backend.execute(deployment.changePasswordFunctionId, input);
        qCInfo(lcAuthRepository).noquote() << "changePassword status:" << execution.status;
        if (execution.status == QLatin1String("failed"))
            co_return Result<bool>::error(randomOneCopywritingMessage(
                _backend.services().platform, _backend.services().random,
                QStringLiteral("kChangePasswordErrorCKey") + QStringLiteral("failed"), QStringLiteral("修改失败!")));
        co_return Result<bool>::ok(true);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (_backend.loginErrorAction(error, QStringLiteral("changePassword"), QStringLiteral("change the password")))
            co_return Result<bool>::error(QString());
        co_return Result<bool>::error(randomOneCopywritingMessage(
            _backend.services().platform, _backend.services().random,
            QStringLiteral("kChangePasswordErrorCKey") + errorText(error), QStringLiteral("修改失败!")));
    }
}

QCoro::Task<Result<QString>> AccountApi::sendSmsCode(QString phone) {
    try {
        const QJsonObject input{{"phoneNumber", phone}};
        const AppwriteExecution execution =
            co_await _backend.execute(_backend.services().deployment.smsFunctionId, input);
        const QJsonObject response = QJsonDocument::fromJson(execution.response.toUtf8()).object();
        const QJsonValue smsCode = response.value(QLatin1String("smsCode"));
        if (!smsCode.isString())
            throw AppwriteException(
                QStringLiteral("No code in the answer (status ") + execution.status + QLatin1Char(')'), 0,
                QStringLiteral("sms_missing"));
        qCInfo(lcAuthRepository).noquote() << "sendSmsCode: code sent";
        co_return Result<QString>::ok(smsCode.toString());
    } catch (...) {
        const QString text = errorText(std::current_exception());
        _backend.services().analytics().onError(QStringLiteral("sendSmsCode"), text);
        co_return Result<QString>::error(
            randomOneCopywritingMessage(_backend.services().platform, _backend.services().random,
                                        QStringLiteral("kSmsSendErrorCKey") + text, QStringLiteral("验证码发送失败!")));
    }
}

QCoro::Task<Result<bool>> AccountApi::deleteUser(QString userId) {
    try {
        const QJsonObject input{{"userId", userId}};
        co_await _backend.execute(_backend.services().deployment.deleteUserFunctionId, input);
        qCInfo(lcAuthRepository).noquote() << "deleteUser user:" << userId;
        co_return Result<bool>::ok(true);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (_backend.loginErrorAction(error, QStringLiteral("deleteUser"), QStringLiteral("delete the account")))
            co_return Result<bool>::error(QString());
        co_return Result<bool>::error(randomOneCopywritingMessage(
            _backend.services().platform, _backend.services().random,
            QStringLiteral("kDeleteUserErrorCKey") + errorText(error), QStringLiteral("删除失败!")));
    }
}

QCoro::Task<Result<bool>> AccountApi::verifyInvitationCode(QString code) {
    AppwriteDocumentList list;
    try {
        const QStringList queries{AppwriteClient::queryEqual(QStringLiteral("inviteCode"), code)};
        list = co_await _backend.client().listDocuments(AppwriteBackend::kDatabaseId, kInviteCodeCollection, queries);
    } catch (const AppwriteException &e) {
        co_return Result<bool>::error(QStringLiteral("连接失败，请检测网络状况，或联系维护人员！错误码: ") +
                                      QString::number(e.code()) + QStringLiteral(",错误信息: ") + e.message());
    }
    if (list.documents.isEmpty()) co_return Result<bool>::error(QStringLiteral("该邀请码无效，请重新获取！"));
    const QJsonObject doc = list.documents.first();
    if (doc.value(QLatin1String("inviteCurrentTimes")).toInteger() <
        doc.value(QLatin1String("inviteMaxTimes")).toInteger())
        co_return Result<bool>::ok(true, QStringLiteral("邀请码注可用，请尽快注册！"));
    co_return Result<bool>::error(QStringLiteral("该邀请码注册数量达到上线，请重新获取！"));
}
