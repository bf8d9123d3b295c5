// The server functions of the demo stack's Appwrite backend, with the envelope {"code", "message",
// payload}.
#include "demo_functions.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cstdio>

#include "demo_appwrite.h"
#include "dev_passwords.h"
#include "dev_stack.h"
#include "object_store_double.h"

namespace {

using Execution = AppwriteDouble::Execution;

constexpr qint64 kInviteReward = DemoAppwrite::kInviteReward;
// References, so the collection ids keep a single definition in DemoAppwrite.
const QString &kCoins = DemoAppwrite::kCoins;
const QString &kInviteCodes = DemoAppwrite::kInviteCodes;

QString docKind(const QString &collection) {
    return AppwriteDouble::documentKind(collection);
}

Execution envelope(int code, const QString &message, const QString &member = {}, const QJsonValue &payload = {}) {
    return AppwriteDouble::envelope(code, message, member, payload);
}

// A refusal is a completed execution with code 0 and a message for the user. It differs from
// AppwriteDouble::failed(), which changePassword uses for a function that broke off.
Execution refusal(const QString &message) {
    return envelope(0, message);
}

QString text(const QJsonObject &o, const char *key) {
    return o.value(QLatin1String(key)).toString();
}
// Reads a member that the client sent percent-encoded: "a%20b" becomes "a b", while a plus sign
// stays a plus sign. A missing member gives an empty string.
QString decoded(const QJsonObject &o, const char *key) {
    return QUrl::fromPercentEncoding(text(o, key).toUtf8());
}

// SHA-256 as 64 lower-case hex characters; used for SMS codes and as the store id of a shared
// page.
QString digest(const QString &value) {
    return QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Demo redeem codes and the permanent coins each adds (once per account).
const QList<QPair<QString, qint64>> kRedeemCodes{{QStringLiteral("XINGYU-DEMO-1000"), 1000},
                                                 {QStringLiteral("XINGYU-DEMO-5000"), 5000},
                                                 {QStringLiteral("XINGYU-WELCOME"), 300}};
// Ten minutes: 10 * 60 * 1000 = 600000 ms, added to the stack's clock.
constexpr qint64 kSmsCodeLifetimeMs = 10 * 60 * 1000;

}  // namespace

DevStore &DemoFunctions::store() const {
    return _stack->store();
}

// Only the id is wanted here, which findBy hands back through its last argument. Callers load the
// document again with get and must check it for being empty, since a user may have no coin
// document.
QString DemoFunctions::coinDocumentId(const QString &userId) const {
    QString id;
    store().findBy(docKind(kCoins), QStringLiteral("userId"), userId, &id);
    return id;
}

// Gives each owner one lasting key: the first call creates it, later calls return the stored one.
// All the key functions in run() share it, so a user has the same key whichever of them the app
// asks.
QString DemoFunctions::issuedKey(const QString &userId) {
    const QString owner = userId.isEmpty() ? QStringLiteral("guest") : userId;
    const QJsonObject known = store().get(QStringLiteral("keyOwners"), owner);
    if (!known.isEmpty()) return text(known, "key");
    // 24 random bytes become 48 hex characters; with the 12 characters of the prefix a key is 60
    // long.
    QByteArray raw(24, '\0');
    for (char &c : raw) c = char(QRandomGenerator::global()->bounded(256));
    const QString key = QStringLiteral("sk-devstack-") + QString::fromLatin1(raw.toHex());
    // Keys are what the stack's model endpoint accepts: they live in the store like an API
    // provider's key table.
    store().put(QStringLiteral("modelKeys"), key, QJsonObject{{"owner", owner}});
    // The reverse record, from owner to key, is what the lookup at the top finds. It is written
    // second, so a key is never handed out again from here before modelKeys knows it.
    store().put(QStringLiteral("keyOwners"), owner, QJsonObject{{"key", key}});
    return key;
}

// Checks the caller first and then picks the handler by function id; the first match wins. Some
// ids are fixed names, others come from the deployment settings, so both kinds must stay distinct
// for every branch to be reachable.
std::optional<Execution> DemoFunctions::run(const Call &call) {
    const DeploymentSettings d = _stack->deployment();
    const QString &id = call.functionId;
    // Functions any visitor may run: the registration page works before a login.
    const bool guestAllowed = id == d.smsFunctionId || id == d.inviteCodeCheckFunctionId ||
                              id == d.changePasswordFunctionId || id == QLatin1String("Init-Request") ||
                              id == QLatin1String("System-Message");
    // The user id in the input is only compared with the caller, never used in its place: the
    // handlers act on call.userId. Caller u1 sending u2 is refused, while an input without the
    // member passes.
    const QString claimed = text(call.input, "userId");
    // This comes before the dispatch, so a guest asking for an unknown id gets this refusal and
    // not the empty result at the end.
    if (!guestAllowed && call.userId.isEmpty()) return refusal(QStringLiteral("请先登录"));
    // A caller acts for itself only.
    if (!call.userId.isEmpty() && !claimed.isEmpty() && claimed != call.userId && id != d.inviteCodeCheckFunctionId)
        return refusal(QStringLiteral("用户不匹配"));

    if (id == QLatin1String("Init-Request"))
        return envelope(1, QStringLiteral("ok"), QStringLiteral("data"), _stack->configDocument());
    if (id == QLatin1String("Api-Key-Request") || id == QLatin1String("GPT4-Api-Key-Request"))
        return envelope(1, QStringLiteral("ok"), QStringLiteral("apiKeys"), QJsonArray{issuedKey(call.userId)});
    // Returns the same key as the two requests above, together with the proxy addresses of the
    // deployment, so the app learns key and endpoint in one answer.
    if (id == QLatin1String("New-GPT4-Api-Key-Request"))
        return envelope(1, QStringLiteral("ok"), QStringLiteral("gpt4Data"),
                        QJsonObject{{"key", issuedKey(call.userId)},
                                    {"url", d.proxyUrl},
                                    {"securityUrl", d.securityProxyUrl},
                                    {"type", 1},
                                    {"lumoCoinTotalLimit", 0},
                                    {"lumoCoinLimit", 0},
                                    {"lumoCoinVipLimit", 0}});
    if (id == QLatin1String("Aliyun-OSS")) return ossCredentials(call);
    if (id == QLatin1String("Full-Lumo-Coin")) return fullLumoCoin(call);
    if (id == QLatin1String("Reward-Lumo-Coin-Page")) return rewardPage(call);
    if (id == QLatin1String("Auto-Code-Example-Page")) return examplePage(call);
    if (id == QLatin1String("Auto-Code-Share")) return autoCodeShare(call);
    if (id == QLatin1String("System-Message")) {
        const QJsonArray list{
            QJsonObject{{"question", QStringLiteral("这是什么环境？")},
                        {"answer", QStringLiteral("这是 xingyu-devstack 本地演示栈，所有服务都在本机模拟。")},
                        {"minAppVersionString", "0"},
                        {"maxAppVersionString", "0"},
                        {"type", "all"},
                        {"platform", "all"}}};
        return envelope(1, QStringLiteral("ok"), QStringLiteral("messageList"), list);
    }
    // Stores the input as it came plus the function id and the stack's time. insert replaces an
    // existing member, so a "function" or "at" sent by the client cannot stand in for these
    // values. Question and answer are decoded only if present, so a log without an answer gains no
    // empty one.
    if (id == QLatin1String("Request-Log") || id == QLatin1String("New-Request-Log")) {
        QJsonObject entry = call.input;
        entry.insert(QStringLiteral("function"), id);
        entry.insert(QStringLiteral("at"), _stack->nowMs());
        for (const char *key : {"question", "answer"})
            if (entry.contains(QLatin1String(key))) entry.insert(QLatin1String(key), decoded(call.input, key));
        store().put(QStringLiteral("requestLogs"), store().newId(), entry);
        return envelope(1, QStringLiteral("ok"), QStringLiteral("data"), QStringLiteral("ok"));
    }
    if (id == QLatin1String("Invite-User-Register")) return inviteRegister(call);
    if (id == d.redeemFunctionId) return redeem(call);
    if (id == d.changePasswordFunctionId) return changePassword(call);
    if (id == d.smsFunctionId) return smsCode(call);
    if (id == d.deleteUserFunctionId) return deleteUser(call);
    // Only looks at the code and changes nothing. The place is taken later by inviteRegister,
    // which repeats both tests because other registrations may have used up the code in between.
    if (id == d.inviteCodeCheckFunctionId) {
        const QJsonObject doc =
            store().findBy(docKind(kInviteCodes), QStringLiteral("inviteCode"), text(call.input, "inviteCode"));
        if (doc.isEmpty()) return refusal(QStringLiteral("该邀请码无效，请重新获取！"));
        // The counter holds the registrations already made. With a maximum of 10, a counter of 9
        // still passes and 10 is refused.
        if (doc.value(QLatin1String("inviteCurrentTimes")).toInteger() >=
            doc.value(QLatin1String("inviteMaxTimes")).toInteger())
            return refusal(QStringLiteral("该邀请码注册数量达到上线，请重新获取！"));
        return envelope(1, QStringLiteral("邀请码可用"));
    }
    // An empty optional tells the double that no such function exists, which is different from a
    // refusal.
    return std::nullopt;
}

// Refills the free balance at most once per calendar day of the stack's clock and reports both
// balances either way. The permanent coins in lumoCoinVip are read but never changed here.
Execution DemoFunctions::fullLumoCoin(const Call &call) {
    const QString docId = text(call.input, "lumoCoinDocumentId");
    QJsonObject doc = store().get(docKind(kCoins), docId);
    // The document id comes from the client, so the owner is checked against the caller. A missing
    // document and someone else's get the same message.
    if (doc.isEmpty() || text(doc, "userId") != call.userId) return refusal(QStringLiteral("屿值记录不存在"));
    // An ISO date such as 2024-05-01, compared as text with the day stored at the last refill. Any
    // different day counts as a new one, also if the stack's clock was moved back.
    const QString today = _stack->now().date().toString(Qt::ISODate);
    const qint64 daily = _stack->options().dailyFreeCoins;
    bool filled = false;
    if (text(doc, "lastFullDay") != today) {
        // Once a day the free balance goes back up to the daily amount; a larger balance stays.
        if (doc.value(QLatin1String("lumoCoin")).toInteger() < daily) {
            // With a daily amount of 100, a balance of 30 becomes 100 and not 130; a balance of
            // 250 is kept and filled stays false.
            doc.insert(QStringLiteral("lumoCoin"), daily);
            filled = true;
        }
        // The day is recorded even when nothing was added. A balance that was high enough in the
        // morning and is spent during the day is therefore not refilled until the next day.
        doc.insert(QStringLiteral("lastFullDay"), today);
        store().put(docKind(kCoins), docId, doc);
    }
    return envelope(1, filled ? QStringLiteral("今日的免费屿值已到账！") : QStringLiteral("今日已领取"),
                    QStringLiteral("lumoCoinData"),
                    QJsonObject{{"documentId", docId},
                                {"dayLumoCoin", doc.value(QLatin1String("lumoCoin")).toInteger()},
                                {"vipLumoCoin", doc.value(QLatin1String("lumoCoinVip")).toInteger()},
                                {"isFull", filled}});
}

// Settles an invitation: all checks come first, and only then are the counter, the coins and the
// invitation record written. A refusal therefore leaves the store as it was.
Execution DemoFunctions::inviteRegister(const Call &call) {
    const QString code = text(call.input, "inviteCode").trimmed();
    // Registering without a code is the usual case and no refusal.
    if (code.isEmpty()) return envelope(1, QStringLiteral("注册成功"));
    QString codeDocId;
    QJsonObject codeDoc = store().findBy(docKind(kInviteCodes), QStringLiteral("inviteCode"), code, &codeDocId);
    if (codeDoc.isEmpty()) return refusal(QStringLiteral("该邀请码无效，请重新获取！"));
    const QString inviter = text(codeDoc, "userId");
    if (inviter == call.userId) return refusal(QStringLiteral("不能使用自己的邀请码"));
    // Invitations are stored under the invited user's id, so an account can be invited once,
    // whichever code it used.
    if (store().contains(QStringLiteral("invitations"), call.userId))
        return refusal(QStringLiteral("已经使用过邀请码"));
    if (codeDoc.value(QLatin1String("inviteCurrentTimes")).toInteger() >=
        codeDoc.value(QLatin1String("inviteMaxTimes")).toInteger())
        return refusal(QStringLiteral("该邀请码注册数量达到上线，请重新获取！"));
    // Takes one place of the code: 9 becomes 10, after which a code with a maximum of 10 is
    // refused.
    codeDoc.insert(QStringLiteral("inviteCurrentTimes"),
                   codeDoc.value(QLatin1String("inviteCurrentTimes")).toInteger() + 1);
    store().put(docKind(kInviteCodes), codeDocId, codeDoc);
    for (const QString &user : {inviter, call.userId}) {
        // Each side's document is loaded within the loop just before it is changed: 500 permanent
        // coins become 2500. A side without a coin document is skipped and the other still gets
        // its reward.
        const QString coinId = coinDocumentId(user);
        QJsonObject coin = store().get(docKind(kCoins), coinId);
        if (coin.isEmpty()) continue;
        coin.insert(QStringLiteral("lumoCoinVip"),
                    coin.value(QLatin1String("lumoCoinVip")).toInteger() + kInviteReward);
        store().put(docKind(kCoins), coinId, coin);
    }
    // The account's e-mail carries the phone number at its front. Cutting at the first $ and then
    // at the first @ leaves the text before whichever comes first; changePassword uses the same
    // rule.
    const QString email = text(store().get(QStringLiteral("accounts"), call.userId), "email");
    store().put(QStringLiteral("invitations"), call.userId,
                QJsonObject{{"inviter", inviter},
                            {"inviteeUserId", call.userId},
                            {"inviteePhoneNumber", email.section(u'$', 0, 0).section(u'@', 0, 0)},
                            {"inviteTime", _stack->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
    return envelope(1, QStringLiteral("邀请成功，双方各获得 %1 永久屿值").arg(kInviteReward));
}

// Builds the invitation page from the caller's own code and the invitations naming the caller as
// inviter. Texts and lumoCoinVipAdd use the constant that inviteRegister pays out, so page and
// payment agree.
Execution DemoFunctions::rewardPage(const Call &call) {
    const QJsonObject codeDoc = store().findBy(docKind(kInviteCodes), QStringLiteral("userId"), call.userId);
    QJsonArray users;
    for (const QJsonObject &inv : store().all(QStringLiteral("invitations"))) {
        if (text(inv, "inviter") != call.userId) continue;
        // The size test keeps the first three and last four characters from overlapping:
        // 12345678901 is shown as 123****8901.
        const QString phone = text(inv, "inviteePhoneNumber");
        // Other people's numbers are shown masked.
        users.append(
            QJsonObject{{"inviteeUserId", inv.value(QLatin1String("inviteeUserId"))},
                        {"inviteTime", inv.value(QLatin1String("inviteTime"))},
                        {"inviteePhoneNumber",
                         phone.size() >= 7 ? phone.left(3) + QStringLiteral("****") + phone.right(4) : phone}});
    }
    return envelope(
        1, QStringLiteral("ok"), QStringLiteral("pageData"),
        QJsonObject{
            {"descript", QStringLiteral("邀请好友注册，双方各得 %1 永久屿值。").arg(kInviteReward)},
            {"inviteDescript", QStringLiteral("好友注册时填写你的邀请码即可。")},
            {"myInviteCode", text(codeDoc, "inviteCode")},
            {"copyDescript",
             QStringLiteral("我在用星屿，注册时填写邀请码 %1，我们都能获得屿值！").arg(text(codeDoc, "inviteCode"))},
            {"inviteUserList", users},
            {"lumoCoinVipAdd", kInviteReward}});
}

Execution DemoFunctions::redeem(const Call &call) {
    // Spaces around the code and its case don't matter: " xingyu-welcome " matches XINGYU-WELCOME
    // and adds 300. Codes in the table must therefore be in upper case.
    const QString code = text(call.input, "lumoCoinCode").trimmed().toUpper();
    // Zero also means that no code matched, so an entry worth 0 coins would be refused as invalid.
    qint64 amount = 0;
    for (const auto &[known, value] : kRedeemCodes)
        if (known == code) amount = value;
    if (amount == 0) return refusal(QStringLiteral("兑换码无效"));
    // User and code together form the key, such as u1/XINGYU-WELCOME. Another account can use the
    // same code, and the same account can use another code.
    const QString usedKey = call.userId + u'/' + code;
    if (store().contains(QStringLiteral("redeemed"), usedKey)) return refusal(QStringLiteral("兑换码已使用"));
    const QString coinId = coinDocumentId(call.userId);
    QJsonObject coin = store().get(docKind(kCoins), coinId);
    // Refused before the code is marked as used, so it can still be redeemed once the account has
    // a coin document.
    if (coin.isEmpty()) return refusal(QStringLiteral("屿值记录不存在"));
    coin.insert(QStringLiteral("lumoCoinVip"), coin.value(QLatin1String("lumoCoinVip")).toInteger() + amount);
    store().put(docKind(kCoins), coinId, coin);
    store().put(QStringLiteral("redeemed"), usedKey, QJsonObject{{"amount", amount}});
    return envelope(1, QStringLiteral("兑换成功，获得 %1 永久屿值").arg(amount));
}

Execution DemoFunctions::smsCode(const Call &call) {
    const QString phone = text(call.input, "phoneNumber").trimmed();
    // Eleven digits beginning with 1, with no country prefix, spaces or dashes inside. Anything
    // else is answered with an error object in place of the envelope, and no code is created.
    static const QRegularExpression digits(QStringLiteral("^1\\d{10}$"));
    if (!digits.match(phone).hasMatch()) return AppwriteDouble::raw(QJsonObject{{"error", "invalid phone number"}});
    // The upper bound is exclusive, so codes run from 100000 to 999999 and have six digits. The
    // record below is stored under the phone number, so a new code replaces the earlier one and
    // starts its ten minutes afresh.
    const QString code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
    // Kept as a digest: the change-password function accepts a recent code as proof of the number.
    store().put(
        QStringLiteral("smsCodes"), phone,
        QJsonObject{{"digest", digest(phone + u':' + code)}, {"expireMs", _stack->nowMs() + kSmsCodeLifetimeMs}});
    // No text message leaves the demo: the code goes to the stack's output, where whoever runs it
    // reads it (scripts/run shows these lines on its terminal).
    std::fprintf(stdout, "短信验证码 (SMS code) %s: %s\n", qPrintable(phone), qPrintable(code));
    // Output to a pipe or file is buffered in blocks; without the flush the code could stay unseen
    // until much later.
    std::fflush(stdout);
    return AppwriteDouble::raw(QJsonObject{{"smsCode", code}});
}

// Finds the account by e-mail, since guests may call this after forgetting a password, and findBy
// also yields the account's id for the comparison with the caller.
Execution DemoFunctions::changePassword(const Call &call) {
    const QString email = text(call.input, "email");
    const QString password = text(call.input, "password");
    QString userId;
    QJsonObject account = store().findBy(QStringLiteral("accounts"), QStringLiteral("email"), email, &userId);
    // An unknown e-mail and a password under eight characters both end as a failed execution, with
    // no message saying which it was.
    if (account.isEmpty() || password.size() < 8) return AppwriteDouble::failed();
    // The logged-in owner may change it; otherwise only a number that just received a code.
    const QString phone = email.section(u'$', 0, 0).section(u'@', 0, 0);
    const QJsonObject sms = store().get(QStringLiteral("smsCodes"), phone);
    // The record must expire strictly later than now: at the exact millisecond of expireMs it no
    // longer counts.
    const bool recentCode = !sms.isEmpty() && sms.value(QLatin1String("expireMs")).toInteger() > _stack->nowMs();
    if (call.userId != userId && !recentCode) return AppwriteDouble::failed();
    // Only the hash is replaced in the loaded account; its other members are written back
    // unchanged.
    account.insert(QStringLiteral("passwordHash"), DevPasswords::hash(password));
    store().put(QStringLiteral("accounts"), userId, account);
    // Removing the record makes it good for one change only. It goes as well when the logged-in
    // owner made the change.
    store().remove(QStringLiteral("smsCodes"), phone);
    return envelope(1, QStringLiteral("修改成功"));
}

Execution DemoFunctions::deleteUser(const Call &call) {
    store().remove(QStringLiteral("accounts"), call.userId);
    // The coin document is found by its userId member and not through the account, so this works
    // although the account is already gone.
    store().remove(docKind(kCoins), coinDocumentId(call.userId));
    return envelope(1, QStringLiteral("删除成功"));
}

// Adds, renews or removes one shared page. The md5 is required because it is part of the record's
// id.
Execution DemoFunctions::autoCodeShare(const Call &call) {
    const QString md5 = text(call.input, "md5");
    if (md5.isEmpty()) return refusal(QStringLiteral("缺少页面摘要"));
    // The same user sharing the same page reaches the same record, so a repeat overwrites it and a
    // deletion finds it. Two users sharing one page have separate records.
    const QString id = digest(call.userId + u'/' + md5);
    if (call.input.value(QLatin1String("deleted")).toBool()) {
        store().remove(QStringLiteral("shares"), id);
        return envelope(1, QStringLiteral("已删除"));
    }
    // Registering a spell again is how the gallery pins it: the latest registration lists first.
    QJsonObject counter = store().get(QStringLiteral("config"), QStringLiteral("shareSequence"));
    // Despite its name, "next" holds the last number given out. A missing counter reads as 0, so
    // the first share gets 1. If A gets 1, B gets 2 and A is shared again, A moves to 3 and leads
    // the list.
    const qint64 sequence = counter.value(QLatin1String("next")).toInteger() + 1;
    counter.insert(QStringLiteral("next"), sequence);
    store().put(QStringLiteral("config"), QStringLiteral("shareSequence"), counter);
    const QJsonObject share{{"userId", call.userId},
                            {"title", decoded(call.input, "title")},
                            {"contentUrl", decoded(call.input, "contentUrl")},
                            {"mainPrompt", decoded(call.input, "mainPrompt")},
                            {"useModel", text(call.input, "useModel")},
                            {"md5", md5},
                            {"sequence", sequence}};
    store().put(QStringLiteral("shares"), id, share);
    return envelope(1, QStringLiteral("分享成功"));
}

Execution DemoFunctions::examplePage(const Call &call) {
    // A missing flag reads as false and gives the caller's own list.
    const bool recommend = call.input.value(QLatin1String("isRecommend")).toBool();
    QJsonArray list;
    // Copies just the members the gallery shows, so the internal sequence number stays out of the
    // answer. Shares and the stack's examples pass through it and come out in the same shape.
    const auto add = [&list](const QJsonObject &s) {
        list.append(QJsonObject{{"userId", s.value(QLatin1String("userId"))},
                                {"title", s.value(QLatin1String("title"))},
                                {"contentUrl", s.value(QLatin1String("contentUrl"))},
                                {"mainPrompt", s.value(QLatin1String("mainPrompt"))},
                                {"md5", s.value(QLatin1String("md5"))},
                                {"useModel", s.value(QLatin1String("useModel"))}});
    };
    // Latest registration first, so a pinned (registered again) spell leads the list.
    QList<QJsonObject> shares = store().all(QStringLiteral("shares"));
    // Matters only for equal sequence numbers: the stable sort keeps their order, so after the
    // reversal the one the store listed later comes first. Sequences 1, 3, 2 become 3, 2, 1 in any
    // case.
    std::reverse(shares.begin(), shares.end());
    std::stable_sort(shares.begin(), shares.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QLatin1String("sequence")).toInteger() > b.value(QLatin1String("sequence")).toInteger();
    });
    // The own list holds the caller's spells; the recommended one everybody's shared spells, then
    // the stack's example apps.
    for (const QJsonObject &s : shares)
        if (recommend || s.value(QLatin1String("userId")).toString() == call.userId) add(s);
    if (recommend)
        for (const QJsonObject &e : _stack->objectStore().examples()) add(e);
    // The whole list goes out as page 0, and size is the number of entries in it, examples
    // included.
    return envelope(1, QStringLiteral("ok"), QStringLiteral("pageData"),
                    QJsonObject{{"autoCodeExampleList", list}, {"size", list.size()}, {"page", 0}});
}

// The object store issues the credentials for the caller's id; here they are only wrapped in the
// envelope.
Execution DemoFunctions::ossCredentials(const Call &call) {
    return envelope(1, QStringLiteral("ok"), QStringLiteral("data"),
                    _stack->objectStore().issueCredentials(call.userId));
}
