#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "support/appwrite_double.h"
#include "support/appwrite_store.h"
#include "support/fake_http_server.h"

class DevStack;
class DemoFunctions;

// The demo stack's Appwrite backend: the shared AppwriteDouble over the stack's SQLite store, with
// the permissions of the coin, invitation and key-account collections, what the real backend's
// triggers do for a new account, and every function the client executes (DemoFunctions).
// Passwords are kept only as libsodium hashes.
class DemoAppwrite : public AppwriteRules {
public:
    static inline const QString kDatabaseId = AppwriteDouble::kDatabaseId;
    static inline const QString kCoins = QStringLiteral("TEST_COLLECTION_ID_LUMO_COIN");
    static inline const QString kInviteCodes = QStringLiteral("TEST_COLLECTION_ID_INVITE_CODE");
    static inline const QString kAiAccounts = QStringLiteral("TEST_COLLECTION_ID_AI_ACCOUNT");
    static constexpr qint64 kInviteReward = 2000;  // permanent coins for each side of an invitation

    explicit DemoAppwrite(DevStack *stack);
    ~DemoAppwrite() override;

    FakeResponse answer(const RecordedRequest &request) { return _double.answer(request); }

    bool collectionExists(const QString &collection) const override;
    bool mayList(const QString &collection, const QString &userId) const override;
    bool mayRead(const QString &collection, const QJsonObject &document, const QString &userId) const override;
    bool mayUpdate(const QString &collection, const QJsonObject &document, const QString &userId) const override;
    bool mayWrite(const QString &collection, const QString &attribute) const override;
    void accountCreated(const QString &userId) override;
    // The model-key accounts of the demo keys, once: what the app marks when a key is refused.
    void seedKeyAccounts();
    // The invitation gate's code of the deployment, known to the stack as an invitation code of
    // nobody's, so the gate's pre-filled code lets a new user through.
    void addGatePassCode(const QString &code);

private:
    DevStack *_stack;
    AppwriteDouble _double;
    std::unique_ptr<DemoFunctions> _functions;
};
