#pragma once

#include <QString>
#include <QCoroTask>
#include <memory>
#include <optional>

#include "authentication/model/auth_state.h"
#include "zhttp/result.h"

class AppwriteBackend;
class CoinApi;
class PagesApi;

// The account: restoring the stored login, logging in, registering (with an inviter's code),
// logging out, and changing the account (name, password by SMS code, deletion); also checking the
// invitation codes of the invitation gate.
class AccountApi {
public:
    static inline const QString kInviteCodeCollection = QStringLiteral("TEST_COLLECTION_ID_INVITE_CODE");
    // Preference keys.
    static inline const QString kLoginResultKey = QStringLiteral("lumo_login_result");
    static inline const QString kLoginSessionKey = QStringLiteral("lumo_login_session");
    // The session cookie of the backend client, encrypted; restored with the session id.
    static inline const QString kLoginSessionCookieKey = QStringLiteral("lumo_login_session_cookie");

    // A login reads the balances and, once done, the help messages.
    AccountApi(AppwriteBackend &backend, CoinApi &coins, PagesApi &pages);
    AccountApi(const AccountApi &) = delete;
    AccountApi &operator=(const AccountApi &) = delete;

    // Login and registration.
    QCoro::Task<AuthState> initAppAuth();
    // Starts the stored-login check at once, so that it runs while the configuration loads; the
    // next initAppAuth() answers with its result, unless the loaded configuration moved the backend
    // (then it asks the new one).
    void prefetchInitAppAuth();
    // The stored login when one is there and unexpired, its user made current, so the first screen
    // need not wait for the backend's check; nothing when initAppAuth() would refuse it at once.
    std::optional<AuthResult> applyStoredLogin();
    QCoro::Task<AuthState> authByUsername(QString password, QString email, QString registerInviteUserCode = {},
                                          bool registerLogin = false);
    QCoro::Task<AuthState> registerByPhone(QString inviteCode, QString phone, QString password);
    QCoro::Task<Result<bool>> afterRegister(QString userId, QString inviteCode);
    QCoro::Task<Result<bool>> existUserCode(QString inviteCode);
    void afterLogin();
    // Forgets the login session: ends it on the server (best effort) and drops the stored cookie.
    void endSession();

    // Account changes.
    QCoro::Task<QString> updateUserName(QString name);
    QCoro::Task<Result<bool>> changePassword(QString newPassword, QString phone);
    // The backend returns the code so the registration page can compare it; it is never logged.
    QCoro::Task<Result<QString>> sendSmsCode(QString phone);
    QCoro::Task<Result<bool>> deleteUser(QString userId);

    // The invitation gate's code. Lets failures other than backend errors escape.
    QCoro::Task<Result<bool>> verifyInvitationCode(QString code);

private:
    QCoro::Task<AuthState> _checkStoredLogin();
    QCoro::Task<> _showFirstLoginHintLater();
    void _umengLogin(const QString &userId);
    void _storeSessionCookie();

    AppwriteBackend &_backend;
    CoinApi &_coins;
    PagesApi &_pages;
    std::unique_ptr<QCoro::Task<AuthState>> _prefetchedAuth;
    QString _prefetchedBackend;  // endpoint and project the prefetched check asked
};
