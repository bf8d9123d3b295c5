#pragma once

#include <QJsonObject>
#include <QString>

#include "support/fake_http_server.h"

class DevStack;
class DevStore;

// The Appwrite backend as the app's client speaks to it (1.4 wire format): the account service
// with e-mail sessions in a cookie, the coin/invitation/key-account collections and every function
// the client executes. State lives in the stack's store; passwords only as libsodium hashes,
// session secrets only as their digests.
class AppwriteDouble {
public:
    static inline const QString kDatabaseId = QStringLiteral("TEST_DATABASE_ID");
    static inline const QString kCoins = QStringLiteral("TEST_COLLECTION_ID_LUMO_COIN");
    static inline const QString kInviteCodes = QStringLiteral("TEST_COLLECTION_ID_INVITE_CODE");
    static inline const QString kAiAccounts = QStringLiteral("TEST_COLLECTION_ID_AI_ACCOUNT");
    static constexpr qint64 kInviteReward = 2000;  // permanent coins for each side of an invitation

    explicit AppwriteDouble(DevStack *stack);

    FakeResponse answer(const RecordedRequest &request);

    struct Call {
        QString functionId;
        QJsonObject input;
        QString userId;  // the caller, "" for a guest
    };
    // A function's answer: the envelope, or a raw body; failed = the function threw.
    struct Result {
        QJsonObject body;
        bool failed = false;
    };

private:
    FakeResponse error(int status, const QString &type, const QString &message) const;
    QString callerUserId(const RecordedRequest &request) const;
    QString callerSecretDigest(const RecordedRequest &request) const;
    FakeResponse accountRoute(const RecordedRequest &request, const QString &path);
    FakeResponse documentRoute(const RecordedRequest &request, const QStringList &parts);
    FakeResponse functionRoute(const RecordedRequest &request, const QString &functionId);
    QJsonObject userJson(const QString &userId) const;
    QString createUser(const QString &email, const QString &password, const QString &name);
    DevStore &store() const;

    // appwrite_functions.cpp
    Result runFunction(const Call &call);
    Result fullLumoCoin(const Call &call);
    Result inviteRegister(const Call &call);
    Result redeem(const Call &call);
    Result changePassword(const Call &call);
    Result smsCode(const Call &call);
    Result deleteUser(const Call &call);
    Result autoCodeShare(const Call &call);
    Result examplePage(const Call &call);
    Result rewardPage(const Call &call);
    Result ossCredentials(const Call &call);
    QString issuedKey(const QString &userId);
    QString coinDocumentId(const QString &userId) const;

    DevStack *_stack;
};

// Password hashing of the double (libsodium's crypto_pwhash_str).
namespace DevPasswords {
QString hash(const QString &password);
bool verify(const QString &hash, const QString &password);
}  // namespace DevPasswords
