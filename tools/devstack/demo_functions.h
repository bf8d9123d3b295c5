#pragma once

#include <QString>
#include <optional>

#include "support/appwrite_double.h"

class DevStack;
class DevStore;

// Every server function the app's client executes on the demo stack's Appwrite backend: the
// configuration, keys, coins and their daily refill, redeem codes, invitations, SMS codes and
// password changes, account deletion, the spell gallery and the object store's credentials.
class DemoFunctions {
public:
    using Call = AppwriteDouble::Call;
    using Execution = AppwriteDouble::Execution;

    explicit DemoFunctions(DevStack *stack) : _stack(stack) {}

    // The execution of the function, or nothing for an id no function has.
    std::optional<Execution> run(const Call &call);

private:
    Execution fullLumoCoin(const Call &call);
    Execution inviteRegister(const Call &call);
    Execution redeem(const Call &call);
    Execution changePassword(const Call &call);
    Execution smsCode(const Call &call);
    Execution deleteUser(const Call &call);
    Execution autoCodeShare(const Call &call);
    Execution examplePage(const Call &call);
    Execution rewardPage(const Call &call);
    Execution ossCredentials(const Call &call);
    QString issuedKey(const QString &userId);
    QString coinDocumentId(const QString &userId) const;
    DevStore &store() const;

    DevStack *_stack;
};
