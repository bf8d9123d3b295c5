/*
 * Answers the app's Appwrite requests for the demo stack by passing them to a shared double and
 * supplying what is particular to the demo: the access rules per collection, the documents a new
 * account starts with and the runner for function executions. The double receives this object as
 * its rules, and executions go through the runner to DemoFunctions. Both sides work on the stack's
 * one store, under kinds derived from the collection ids, so the documents written here are the
 * ones the functions later look up and change.
 */
#include "demo_appwrite.h"

#include <QJsonArray>

#include "demo_functions.h"
#include "dev_passwords.h"
#include "dev_stack.h"
#include "stack_log.h"

DemoAppwrite::DemoAppwrite(DevStack *stack)
    : _stack(stack),
      _double(&stack->store(),
              {.projectId = stack->deployment().projectId,
               .nowMs = [stack] { return stack->nowMs(); },
               .keepPassword = &DevPasswords::hash,
               .passwordMatches = &DevPasswords::verify,
               .newAccountPrefs = QJsonObject{{"EnableGPT4", "true"}}},
              this),
      _functions(std::make_unique<DemoFunctions>(stack)) {
    // The runner is set in the body, once _functions exists. It reaches DemoFunctions through
    // this, so the object must stay at its address for as long as the double can run functions.
    _double.setFunctionRunner([this](const AppwriteDouble::Call &call) { return _functions->run(call); });
}

// Defaulted here because the header only forward-declares DemoFunctions, and unique_ptr needs the
// complete type to delete it.
DemoAppwrite::~DemoAppwrite() = default;

bool DemoAppwrite::collectionExists(const QString &collection) const {
    return collection == kCoins || collection == kInviteCodes || collection == kAiAccounts;
}

// Invitation codes are read at registration, before any login; everything else needs one.
bool DemoAppwrite::mayList(const QString &collection, const QString &userId) const {
    return !userId.isEmpty() || collection == kInviteCodes;
}

// Coin documents are private to their owner.
bool DemoAppwrite::mayRead(const QString &collection, const QJsonObject &document, const QString &userId) const {
    if (collection == kInviteCodes) return true;
    if (userId.isEmpty()) return false;
    // Key accounts are readable by every logged-in user; only coin documents are compared with
    // their owner.
    return collection != kCoins || document.value(QLatin1String("userId")).toString() == userId;
}

bool DemoAppwrite::mayUpdate(const QString &collection, const QJsonObject &document, const QString &userId) const {
    // No client may update an invitation code. Its use counter still rises, because
    // DemoFunctions::inviteRegister writes to the store directly and does not pass through these
    // rules.
    return !userId.isEmpty() && collection != kInviteCodes && mayRead(collection, document, userId);
}

bool DemoAppwrite::mayWrite(const QString &, const QString &attribute) const {
    return attribute != QLatin1String("userId");  // a document keeps its owner
}

void DemoAppwrite::seedKeyAccounts() {
    DevStore &store = _stack->store();
    const QString kind = AppwriteDouble::documentKind(kAiAccounts);
    for (const QString &key : _stack->options().demoKeys) {
        // The first eight characters identify a key account, so seeding again leaves an existing
        // document as it is, including its state.
        if (!store.findBy(kind, QStringLiteral("name"), key.left(8)).isEmpty()) continue;
        const QString id = store.newId();
        // Only the start of the key is kept as its name; the list holds the key as the backend does.
        store.put(kind, id,
                  QJsonObject{{"$id", id},
                              {"$collectionId", kAiAccounts},
                              {"$databaseId", kDatabaseId},
                              {"name", key.left(8)},
                              {"apiKeys", QJsonArray{key}},
                              {"state", 1},
                              {"currentMoney", 0}});
    }
}

// What the real backend's triggers do for a new account: an empty coin document (the first refill
// fills it) and an invitation code of its own.
void DemoAppwrite::accountCreated(const QString &userId) {
    DevStore &store = _stack->store();
    const QString coinId = store.newId();
    store.put(AppwriteDouble::documentKind(kCoins), coinId,
              QJsonObject{{"$id", coinId},
                          {"$collectionId", kCoins},
                          {"$databaseId", kDatabaseId},
                          {"userId", userId},
                          {"lumoCoin", 0},
                          {"lumoCoinVip", 0},
                          {"lastFullDay", ""}});
    // The code is the last six characters of the user id in upper case: an id ending in a1b2c3
    // gives A1B2C3. It admits ten registrations.
    const QString codeId = store.newId();
    store.put(AppwriteDouble::documentKind(kInviteCodes), codeId,
              QJsonObject{{"$id", codeId},
                          {"$collectionId", kInviteCodes},
                          {"$databaseId", kDatabaseId},
                          {"userId", userId},
                          {"inviteCode", userId.right(6).toUpper()},
                          {"inviteMaxTimes", 10},
                          {"inviteCurrentTimes", 0}});
    qCInfo(lcDevstack).noquote() << "account created:" << userId;
}

void DemoAppwrite::addGatePassCode(const QString &code) {
    DevStore &store = _stack->store();
    const QString kind = AppwriteDouble::documentKind(kInviteCodes);
    // A code that is already stored is left alone, so calling this again does not reset its use
    // counter.
    if (code.isEmpty() || !store.findBy(kind, QStringLiteral("inviteCode"), code).isEmpty()) return;
    const QString codeId = store.newId();
    store.put(kind, codeId,
              QJsonObject{{"$id", codeId},
                          {"$collectionId", kInviteCodes},
                          {"$databaseId", kDatabaseId},
                          {"userId", ""},
                          {"inviteCode", code},
                          {"inviteMaxTimes", 1000000},
                          {"inviteCurrentTimes", 0}});
}
