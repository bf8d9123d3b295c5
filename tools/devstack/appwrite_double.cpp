#include "appwrite_double.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <sodium.h>

#include "dev_stack.h"
#include "stack_log.h"

namespace {

const QString kAccounts = QStringLiteral("accounts");
const QString kSessions = QStringLiteral("sessions");
// The LL on the first factor makes the whole product 64-bit. The result, 31,536,000,000, does not
// fit in 32 bits.
constexpr qint64 kSessionLifetimeMs = 365LL * 24 * 3600 * 1000;

// The offset is fixed text in the format, so the time has to be converted as UTC for it to be
// true. For example, 0 gives 1970-01-01T00:00:00.000+00:00.
QString iso(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz+00:00"));
}

QString docKind(const QString &collection) {
    return QStringLiteral("doc:") + collection;
}

// Only the first equals sign ends the name, so the padding at the end of a base64 value stays part
// of the value. Pieces without a name or without an equals sign are skipped. A cookie that is not
// there gives an empty string, the same as one with an empty value.
QString cookieValue(const QByteArray &header, const QString &name) {
    for (const QByteArray &part : header.split(';')) {
        const QByteArray p = part.trimmed();
        const int eq = p.indexOf('=');
        if (eq > 0 && QString::fromUtf8(p.left(eq)) == name) return QString::fromUtf8(p.mid(eq + 1));
    }
    return {};
}

// Sessions are stored under this digest, so a lookup hashes the secret the client presents and the
// store does not hold the secret itself.
QString digest(const QString &secret) {
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Two characters per byte: randomHex(32) gives 64 characters.
QString randomHex(int bytes) {
    QByteArray b(bytes, '\0');
    randombytes_buf(b.data(), size_t(b.size()));
    return QString::fromLatin1(b.toHex());
}

}  // namespace

namespace DevPasswords {

// The text libsodium writes holds its own salt and cost settings. Hashing one password twice
// therefore gives different results, and verify needs nothing but this text and the password. If
// hashing fails, for instance for want of memory, the result is empty, which verify turns down for
// every password.
QString hash(const QString &password) {
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verify(const QString &hash, const QString &password) {
    const QByteArray h = hash.toLatin1();
    const QByteArray p = password.toUtf8();
    return !h.isEmpty() && crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
}

}  // namespace DevPasswords

// sodium_init returns 1 when the library is already initialised, so only a negative value is a
// failure and a second object in the process logs nothing. The stack is used on every request and
// must outlive this object.
AppwriteDouble::AppwriteDouble(DevStack *stack) : _stack(stack) {
    if (sodium_init() < 0) qCCritical(lcDevstack) << "libsodium failed to initialise";
}

DevStore &AppwriteDouble::store() const {
    return _stack->store();
}

FakeResponse AppwriteDouble::error(int status, const QString &type, const QString &message) const {
    return FakeResponse::json(
        status, QJsonObject{{"message", message}, {"code", status}, {"type", type}, {"version", "1.4.13"}});
}

// The cookie comes first; the X-Fallback-Cookies header, a JSON object from cookie name to value,
// is read only when the cookie is missing or empty. The value is percent-decoded before base64,
// since a client may have escaped characters such as the equals sign. Text that cannot be decoded
// ends as an empty object and so as an empty result.
QString AppwriteDouble::callerSecretDigest(const RecordedRequest &request) const {
    const QString name = QStringLiteral("a_session_") + _stack->deployment().projectId;
    QString value = cookieValue(request.header("Cookie"), name);
    if (value.isEmpty() && !request.header("X-Fallback-Cookies").isEmpty())
        value = QJsonDocument::fromJson(request.header("X-Fallback-Cookies")).object().value(name).toString();
    if (value.isEmpty()) return {};
    const QJsonObject decoded =
        QJsonDocument::fromJson(QByteArray::fromBase64(QUrl::fromPercentEncoding(value.toUtf8()).toUtf8())).object();
    const QString secret = decoded.value(QLatin1String("secret")).toString();
    // The empty secret is caught before hashing. Its digest would be 64 ordinary characters, and
    // the isEmpty tests of the callers would no longer recognise a guest.
    return secret.isEmpty() ? QString() : digest(secret);
}

// An empty result means a guest: no session value, an unknown or expired session, or an account
// that is gone. A session whose expiry equals the present time still counts.
QString AppwriteDouble::callerUserId(const RecordedRequest &request) const {
    const QString d = callerSecretDigest(request);
    if (d.isEmpty()) return {};
    const QJsonObject s = store().get(kSessions, d);
    if (s.isEmpty() || s.value(QLatin1String("expireMs")).toInteger() < _stack->nowMs()) return {};
    const QString userId = s.value(QLatin1String("userId")).toString();
    return store().contains(kAccounts, userId) ? userId : QString();
}

// The fields are picked one by one, which keeps passwordHash out of the answers. A new field of
// the account record reaches clients only when it is added here.
QJsonObject AppwriteDouble::userJson(const QString &userId) const {
    const QJsonObject a = store().get(kAccounts, userId);
    return {{"$id", userId},
            {"$createdAt", a.value(QLatin1String("createdAt"))},
            {"name", a.value(QLatin1String("name"))},
            {"email", a.value(QLatin1String("email"))},
            {"phone", ""},
            {"status", true},
            {"labels", QJsonArray()},
            {"prefs", a.value(QLatin1String("prefs")).toObject()}};
}

QString AppwriteDouble::createUser(const QString &email, const QString &password, const QString &name) {
    const QString id = store().newId();
    const qint64 now = _stack->nowMs();
    store().put(kAccounts, id,
                QJsonObject{{"email", email},
                            {"passwordHash", DevPasswords::hash(password)},
                            {"name", name},
                            {"createdAt", iso(now)},
                            {"prefs", QJsonObject{{"EnableGPT4", "true"}}}});
    // What the real backend's triggers do for a new account: an empty coin document (the first
    // refill fills it) and an invitation code of its own.
    const QString coinId = store().newId();
    store().put(docKind(kCoins), coinId,
                QJsonObject{{"$id", coinId},
                            {"$collectionId", kCoins},
                            {"$databaseId", kDatabaseId},
                            {"userId", id},
                            {"lumoCoin", 0},
                            {"lumoCoinVip", 0},
                            {"lastFullDay", ""}});
    const QString codeId = store().newId();
    const QString code = id.right(6).toUpper();
    store().put(docKind(kInviteCodes), codeId,
                QJsonObject{{"$id", codeId},
                            {"$collectionId", kInviteCodes},
                            {"$databaseId", kDatabaseId},
                            {"userId", id},
                            {"inviteCode", code},
                            {"inviteMaxTimes", 10},
                            {"inviteCurrentTimes", 0}});
    return id;
}

// The prefix and the project are checked before any route is chosen, so the route methods can take
// both for granted.
FakeResponse AppwriteDouble::answer(const RecordedRequest &request) {
    if (!request.path.startsWith(QLatin1String("/v1/")))
        return error(404, QStringLiteral("general_route_not_found"), QStringLiteral("Route not found"));
    // Drops the version but keeps the slash after it: /v1/account becomes /account.
    const QString path = request.path.mid(3);
    if (QString::fromUtf8(request.header("X-Appwrite-Project")) != _stack->deployment().projectId)
        return error(404, QStringLiteral("project_not_found"), QStringLiteral("Project not found"));
    if (path.startsWith(QLatin1String("/account"))) return accountRoute(request, path);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A list path such as /databases/D/collections/C/documents gives five parts, with the database
    // at 1 and the collection at 3. A sixth part is the document id. The size is tested first so
    // that the indexes exist.
    if (parts.size() >= 5 && parts[0] == QLatin1String("databases") && parts[4] == QLatin1String("documents"))
        return documentRoute(request, parts);
    if (parts.size() == 3 && parts[0] == QLatin1String("functions") && parts[2] == QLatin1String("executions") &&
        request.method == "POST")
        return functionRoute(request, parts[1]);
    return error(404, QStringLiteral("general_route_not_found"), QStringLiteral("Route not found"));
}

FakeResponse AppwriteDouble::accountRoute(const RecordedRequest &request, const QString &path) {
    const QJsonObject body = request.json();
    if (request.method == "POST" && path == QLatin1String("/account")) {
        const QString email = body.value(QLatin1String("email")).toString().trimmed();
        const QString password = body.value(QLatin1String("password")).toString();
        if (email.isEmpty() || !email.contains(u'@'))
            return error(400, QStringLiteral("general_argument_invalid"), QStringLiteral("Invalid email"));
        if (!store().findBy(kAccounts, QStringLiteral("email"), email).isEmpty())
            return error(409, QStringLiteral("user_already_exists"),
                         QStringLiteral("A user with the same id, email, or phone already exists in this project."));
        if (password.size() < 8)
            return error(400, QStringLiteral("general_argument_invalid"),
                         QStringLiteral("Invalid password: Password must be at least 8 characters"));
        const QString id = createUser(email, password, body.value(QLatin1String("name")).toString());
        qCInfo(lcDevstack).noquote() << "account created:" << id;
        return FakeResponse::json(201, userJson(id));
    }
    if (request.method == "POST" &&
        (path == QLatin1String("/account/sessions/email") || path == QLatin1String("/account/sessions"))) {
        QString id;
        const QJsonObject account =
            store().findBy(kAccounts, QStringLiteral("email"), body.value(QLatin1String("email")).toString(), &id);
        if (account.isEmpty() || !DevPasswords::verify(account.value(QLatin1String("passwordHash")).toString(),
                                                       body.value(QLatin1String("password")).toString()))
            return error(401, QStringLiteral("user_invalid_credentials"),
                         QStringLiteral("Invalid credentials. Please check the email and password."));
        const QString secret = randomHex(32);
        const QString sessionId = store().newId();
        const qint64 expire = _stack->nowMs() + kSessionLifetimeMs;
        store().put(kSessions, digest(secret),
                    QJsonObject{{"sessionId", sessionId}, {"userId", id}, {"expireMs", expire}});
        const QByteArray value =
            QJsonDocument(QJsonObject{{"id", id}, {"secret", secret}}).toJson(QJsonDocument::Compact).toBase64();
        const QByteArray name = "a_session_" + _stack->deployment().projectId.toUtf8();
        const QJsonObject session{
            {"$id", sessionId}, {"userId", id}, {"expire", iso(expire)}, {"provider", "email"}, {"current", true}};
        return FakeResponse::json(201, session)
            .header("Set-Cookie", name + '=' + value + "; path=/; httponly; samesite=None")
            .header("X-Fallback-Cookies", "{\"" + name + "\":\"" + value + "\"}");
    }

    const QString secretDigest = callerSecretDigest(request);
    const QString userId = callerUserId(request);
    if (userId.isEmpty())
        return error(401, QStringLiteral("general_unauthorized_scope"),
                     QStringLiteral("User (role: guests) missing scope (account)"));
    if (request.method == "GET" && path == QLatin1String("/account")) return FakeResponse::json(200, userJson(userId));
    if (request.method == "GET" && path == QLatin1String("/account/prefs"))
        return FakeResponse::json(200, store().get(kAccounts, userId).value(QLatin1String("prefs")).toObject());
    if (request.method == "PATCH" && path == QLatin1String("/account/name")) {
        QJsonObject a = store().get(kAccounts, userId);
        a.insert(QStringLiteral("name"), body.value(QLatin1String("name")).toString().left(128));
        store().put(kAccounts, userId, a);
        return FakeResponse::json(200, userJson(userId));
    }
    if (path.startsWith(QLatin1String("/account/sessions/"))) {
        const QString wanted = path.mid(QStringLiteral("/account/sessions/").size());
        const QJsonObject current = store().get(kSessions, secretDigest);
        // Only the caller's own current session is looked at; other sessions of the user are not listed.
        if (wanted == QLatin1String("current") || wanted == current.value(QLatin1String("sessionId")).toString()) {
            if (request.method == "DELETE") {
                store().remove(kSessions, secretDigest);
                return FakeResponse(204);
            }
            if (request.method == "GET")
                return FakeResponse::json(
                    200, QJsonObject{{"$id", current.value(QLatin1String("sessionId"))},
                                     {"userId", userId},
                                     {"expire", iso(current.value(QLatin1String("expireMs")).toInteger())},
                                     {"provider", "email"},
                                     {"current", true}});
        }
        return error(404, QStringLiteral("user_session_not_found"),
                     QStringLiteral("The current user session could not be found."));
    }
    return error(404, QStringLiteral("general_route_not_found"), QStringLiteral("Route not found"));
}

FakeResponse AppwriteDouble::documentRoute(const RecordedRequest &request, const QStringList &parts) {
    if (parts[1] != kDatabaseId)
        return error(404, QStringLiteral("database_not_found"), QStringLiteral("Database not found"));
    const QString collection = parts[3];
    if (collection != kCoins && collection != kInviteCodes && collection != kAiAccounts)
        return error(404, QStringLiteral("collection_not_found"), QStringLiteral("Collection not found"));
    const QString userId = callerUserId(request);
    // Coin documents are private to their owner; invitation codes are read at registration, before
    // any login.
    const auto readable = [&](const QJsonObject &d) {
        if (collection == kInviteCodes) return true;
        if (userId.isEmpty()) return false;
        return collection != kCoins || d.value(QLatin1String("userId")).toString() == userId;
    };
    if (request.method == "GET" && parts.size() == 5) {
        QList<QPair<QString, QString>> equals;
        int limit = 25;
        static const QRegularExpression equalRe(QStringLiteral(R"re(^equal\("([^"]*)",\s*\["([^"]*)"\]\)$)re"));
        static const QRegularExpression limitRe(QStringLiteral(R"(^limit\((\d+)\)$)"));
        for (const auto &item : request.query.queryItems(QUrl::FullyDecoded)) {
            if (!item.first.startsWith(QLatin1String("queries"))) continue;
            if (const auto m = equalRe.match(item.second); m.hasMatch())
                equals.append({m.captured(1), m.captured(2)});
            else if (const auto l = limitRe.match(item.second); l.hasMatch())
                limit = std::clamp(l.captured(1).toInt(), 0, 100);
            else
                return error(400, QStringLiteral("general_query_invalid"),
                             QStringLiteral("Invalid query: ") + item.second);
        }
        if (userId.isEmpty() && collection != kInviteCodes)
            return error(401, QStringLiteral("user_unauthorized"),
                         QStringLiteral("The current user is not authorized to perform the requested action."));
        QJsonArray out;
        int total = 0;
        for (const QJsonObject &d : store().all(docKind(collection))) {
            bool match = readable(d);
            for (const auto &[attr, value] : equals) {
                const QJsonValue v = d.value(attr);
                match = match && (v.isString() ? v.toString() == value : v.toVariant().toString() == value);
            }
            if (!match) continue;
            ++total;
            if (out.size() < limit) out.append(d);
        }
        return FakeResponse::json(200, QJsonObject{{"total", total}, {"documents", out}});
    }
    if (request.method == "PATCH" && parts.size() == 6) {
        QJsonObject d = store().get(docKind(collection), parts[5]);
        if (d.isEmpty()) return error(404, QStringLiteral("document_not_found"), QStringLiteral("Document not found"));
        if (userId.isEmpty() || collection == kInviteCodes || !readable(d))
            return error(401, QStringLiteral("user_unauthorized"),
                         QStringLiteral("The current user is not authorized to perform the requested action."));
        const QJsonObject data = request.json().value(QLatin1String("data")).toObject();
        if (data.isEmpty())
            return error(400, QStringLiteral("document_missing_payload"), QStringLiteral("Missing payload"));
        for (auto it = data.begin(); it != data.end(); ++it)
            if (!it.key().startsWith(u'$') && it.key() != QLatin1String("userId")) d.insert(it.key(), it.value());
        store().put(docKind(collection), parts[5], d);
        return FakeResponse::json(200, d);
    }
    return error(404, QStringLiteral("general_route_not_found"), QStringLiteral("Route not found"));
}

FakeResponse AppwriteDouble::functionRoute(const RecordedRequest &request, const QString &functionId) {
    Call call;
    call.functionId = functionId;
    // 1.4 sends the input as "body"; older servers named it "data".
    const QJsonObject req = request.json();
    const QString text = req.value(QLatin1String("body")).toString(req.value(QLatin1String("data")).toString());
    call.input = QJsonDocument::fromJson(text.toUtf8()).object();
    call.userId = callerUserId(request);
    const Result r = runFunction(call);
    if (r.body.isEmpty() && !r.failed)
        return error(404, QStringLiteral("function_not_found"),
                     QStringLiteral("Function with the requested ID could not be found."));
    return FakeResponse::json(
        201,
        QJsonObject{{"$id", store().newId()},
                    {"functionId", functionId},
                    {"trigger", "http"},
                    {"status", r.failed ? "failed" : "completed"},
                    {"requestMethod", "POST"},
                    {"requestPath", "/"},
                    {"requestHeaders", QJsonArray()},
                    {"responseStatusCode", r.failed ? 500 : 200},
                    {"responseBody",
                     r.failed ? QString() : QString::fromUtf8(QJsonDocument(r.body).toJson(QJsonDocument::Compact))},
                    {"responseHeaders", QJsonArray()},
                    {"logs", ""},
                    {"errors", ""},
                    {"duration", 0.01}});
}
