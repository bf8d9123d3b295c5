/*
 * Plays the part of an Appwrite 1.4 server over an AppwriteStore: it takes recorded HTTP requests
 * and returns ready responses for accounts, sessions, documents and function executions. answer()
 * checks the path prefix and the project, then hands the request to one route method. Logging in
 * stores a session under the digest of a random secret and sends the secret to the client; later
 * requests are traced back from that secret to a user id, which is empty for a guest. What a user
 * may list, read or change is decided by the rules object, and what a function returns by the
 * installed handler.
 */
#include "support/appwrite_double.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace {

// The "+00:00" is literal text in the format, true only because the time is built in UTC. iso(0)
// gives 1970-01-01T00:00:00.000+00:00.
QString iso(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz+00:00"));
}

// The value of one cookie from a Cookie header.
QString cookieValue(const QByteArray &header, const QString &name) {
    for (const QByteArray &part : header.split(';')) {
        const QByteArray p = part.trimmed();
        // Cuts at the first "=" only, because a base64 value may end in more of them: in "a=1;
        // b=eA==" the value of b is "eA==". A part without a name is skipped.
        const int eq = p.indexOf('=');
        if (eq > 0 && QString::fromUtf8(p.left(eq)) == name) return QString::fromUtf8(p.mid(eq + 1));
    }
    return {};
}

// Sessions are stored under this hex digest, so the store never holds the secret that the client
// presents.
QString digest(const QString &secret) {
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Each byte becomes two hex digits, so randomHex(32) is 64 characters long.
QString randomHex(int bytes) {
    QByteArray b(bytes, '\0');
    for (char &c : b) c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(b.toHex());
}

// The query of a request target as a form decodes it: "+" is a space, then percent escapes.
QList<QPair<QString, QString>> formItems(const QByteArray &target) {
    QList<QPair<QString, QString>> out;
    const int mark = target.indexOf('?');
    if (mark < 0) return out;
    // The pairs are split before anything is decoded, so an escaped "&" or "=" inside a query
    // stays part of its value.
    for (QByteArray pair : target.mid(mark + 1).split('&')) {
        if (pair.isEmpty()) continue;
        // Must come before the percent decoding, or a real plus would be lost: "a+b%2Bc" becomes
        // "a b+c".
        pair.replace('+', ' ');
        const int eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        out.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    return out;
}

FakeResponse routeNotFound() {
    return AppwriteDouble::error(404, QStringLiteral("general_route_not_found"), QStringLiteral("Route not found"));
}

FakeResponse unauthorized() {
    return AppwriteDouble::error(401, QStringLiteral("user_unauthorized"),
                                 QStringLiteral("The current user is not authorized to perform the requested action."));
}

}  // namespace

// The function's own result code travels inside the body while the execution itself counts as
// completed with status 200. An empty member name leaves the payload out: envelope(1, "x", "", {})
// has the body {"code":1,"message":"x"}.
AppwriteDouble::Execution AppwriteDouble::envelope(int code, const QString &message, const QString &member,
                                                   const QJsonValue &payload) {
    QJsonObject body{{"code", code}, {"message", message}};
    if (!member.isEmpty()) body.insert(member, payload);
    return raw(body);
}

AppwriteDouble::Execution AppwriteDouble::raw(const QJsonObject &body) {
    return {QStringLiteral("completed"), 200, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))};
}

// A function that ran and broke. It still reaches the client as an execution, unlike a handler
// that returns no value, which functionRoute turns into a 404.
AppwriteDouble::Execution AppwriteDouble::failed() {
    return {QStringLiteral("failed"), 500, QString()};
}

// The store is used without a check, so it must not be null. Null rules are replaced by the
// object's own _openRules, so _rules can be used without a check.
AppwriteDouble::AppwriteDouble(AppwriteStore *store, Options options, AppwriteRules *rules)
    : _store(store), _options(std::move(options)), _rules(rules ? rules : &_openRules) {}

// The HTTP status is repeated as "code" in the body, so a client can read it from either place.
FakeResponse AppwriteDouble::error(int status, const QString &type, const QString &message) {
    return FakeResponse::json(
        status, QJsonObject{{"message", message}, {"code", status}, {"type", type}, {"version", "1.4.13"}});
}

// Creation times, session expiry and execution times all come from here, so a clock set in the
// options moves them together.
qint64 AppwriteDouble::nowMs() const {
    return _options.nowMs ? _options.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

// Checks nothing itself: the address, its uniqueness and the password length are tested in
// accountRoute, so a direct caller must bring sound values. The rules are told of the account
// after it is stored, so they can already look it up.
QString AppwriteDouble::createAccount(const QString &email, const QString &password, const QString &name,
                                      const QJsonObject &prefs) {
    const QString id = _store->newId();
    _store->put(kAccounts, id,
                QJsonObject{{"email", email},
                            {"passwordHash", _options.keepPassword ? _options.keepPassword(password) : password},
                            {"name", name},
                            {"createdAt", iso(nowMs())},
                            {"prefs", prefs}});
    _rules->accountCreated(id);
    return id;
}

// Callers read an empty id as "no account with this address".
QString AppwriteDouble::userIdByEmail(const QString &email) const {
    QString id;
    _store->findBy(kAccounts, QStringLiteral("email"), email, &id);
    return id;
}

// The session value is looked for in the cookie, then in the fallback header's JSON object, then
// in the session header; the first that is not empty is used. If that one can't be decoded the
// caller counts as a guest, and the later places are not tried.
QString AppwriteDouble::callerSecretDigest(const RecordedRequest &request) const {
    const QString name = QStringLiteral("a_session_") + _options.projectId;
    QString value = cookieValue(request.header("Cookie"), name);
    if (value.isEmpty() && !request.header("X-Fallback-Cookies").isEmpty())
        value = QJsonDocument::fromJson(request.header("X-Fallback-Cookies")).object().value(name).toString();
    // Server SDKs acting for a user send the session's cookie value in a header of its own.
    if (value.isEmpty()) value = QString::fromUtf8(request.header("X-Appwrite-Session"));
    if (value.isEmpty()) return {};
    // Undoes what createSession built: percent escapes first, since the base64 padding may arrive
    // as "%3D", then base64, then the JSON object that holds the secret.
    const QJsonObject decoded =
        QJsonDocument::fromJson(QByteArray::fromBase64(QUrl::fromPercentEncoding(value.toUtf8()).toUtf8())).object();
    const QString secret = decoded.value(QLatin1String("secret")).toString();
    return secret.isEmpty() ? QString() : digest(secret);
}

QString AppwriteDouble::callerUserId(const RecordedRequest &request) const {
    const QString d = callerSecretDigest(request);
    if (d.isEmpty()) return {};
    const QJsonObject s = _store->get(kSessions, d);
    // A session is still good in the very millisecond it expires: with expireMs 1000 it holds at
    // 1000 and is refused at 1001. An expired record is ignored here, not removed.
    if (s.isEmpty() || s.value(QLatin1String("expireMs")).toInteger() < nowMs()) return {};
    const QString userId = s.value(QLatin1String("userId")).toString();
    // A session whose account is gone from the store makes the caller a guest.
    return _store->contains(kAccounts, userId) ? userId : QString();
}

// Picks the public fields one by one instead of returning the stored record, which also holds the
// password entry.
QJsonObject AppwriteDouble::userJson(const QString &userId) const {
    const QJsonObject a = _store->get(kAccounts, userId);
    return {{"$id", userId},
            {"$createdAt", a.value(QLatin1String("createdAt"))},
            {"name", a.value(QLatin1String("name"))},
            {"email", a.value(QLatin1String("email"))},
            {"phone", ""},
            {"status", true},
            {"labels", QJsonArray()},
            {"prefs", a.value(QLatin1String("prefs")).toObject()}};
}

FakeResponse AppwriteDouble::answer(const RecordedRequest &request) {
    if (!request.path.startsWith(QLatin1String("/v1/"))) return routeNotFound();
    // Keeps the slash, so "/v1/account" becomes "/account".
    const QString path = request.path.mid(3);  // after "/v1"
    if (QString::fromUtf8(request.header("X-Appwrite-Project")) != _options.projectId)
        return error(404, QStringLiteral("project_not_found"), QStringLiteral("Project not found"));
    // A strict server accepts the 1.4.0 format alone, so clients of the 1.3 format, which
    // functionRoute and getExecution can serve, need strictClient off.
    if (_options.strictClient && request.header("X-Appwrite-Response-Format") != "1.4.0")
        return error(400, QStringLiteral("fake_response_format"), QStringLiteral("expected response format 1.4.0"));
    if (_options.strictClient && !request.header("Origin").isEmpty())
        return error(403, QStringLiteral("general_unknown_origin"), QStringLiteral("Invalid Origin."));

    if (path.startsWith(QLatin1String("/account"))) return accountRoute(request, path);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "/databases/d/collections/c/documents/42" splits into six parts: the database is parts[1],
    // the collection parts[3] and the document id parts[5]. Without an id there are five, which
    // means a list.
    if (parts.size() >= 5 && parts[0] == QLatin1String("databases") && parts[4] == QLatin1String("documents"))
        return documentRoute(request, parts);
    if (parts.size() == 3 && parts[0] == QLatin1String("functions") && parts[2] == QLatin1String("executions") &&
        request.method == "POST")
        return functionRoute(request, parts[1]);
    if (parts.size() == 4 && parts[0] == QLatin1String("functions") && parts[2] == QLatin1String("executions") &&
        request.method == "GET")
        return getExecution(request, parts[1], parts[3]);
    return routeNotFound();
}

FakeResponse AppwriteDouble::accountRoute(const RecordedRequest &request, const QString &path) {
    const QJsonObject body = request.json();
    // Signing up and logging in are handled before the session check below, because a guest has to
    // be able to reach them.
    if (request.method == "POST" && path == QLatin1String("/account")) {
        const QString email = body.value(QLatin1String("email")).toString().trimmed();
        const QString password = body.value(QLatin1String("password")).toString();
        if (email.isEmpty() || !email.contains(u'@'))
            return error(400, QStringLiteral("general_argument_invalid"), QStringLiteral("Invalid email"));
        // Tested before the password, so an address already in use gives 409 even when the
        // password is too short.
        if (!userIdByEmail(email).isEmpty())
            return error(409, QStringLiteral("user_already_exists"),
                         QStringLiteral("A user with the same id, email, or phone already exists in this project."));
        if (password.size() < 8)
            return error(400, QStringLiteral("general_argument_invalid"),
                         QStringLiteral("Invalid password: Password must be at least 8 characters"));
        // Signing up opens no session: the answer carries no cookie, and the client has to log in
        // next.
        const QString id =
            createAccount(email, password, body.value(QLatin1String("name")).toString(), _options.newAccountPrefs);
        return FakeResponse::json(201, userJson(id));
    }
    if (request.method == "POST" &&
        (path == QLatin1String("/account/sessions/email") || path == QLatin1String("/account/sessions")))
        return createSession(body);

    // Everything below needs a session. A guest asking for an unknown account path therefore gets
    // 401, and only a logged-in user gets the 404 at the end.
    const QString userId = callerUserId(request);
    if (userId.isEmpty())
        return error(401, QStringLiteral("general_unauthorized_scope"),
                     QStringLiteral("User (role: guests) missing scope (account)"));
    if (request.method == "GET" && path == QLatin1String("/account")) return FakeResponse::json(200, userJson(userId));
    if (request.method == "GET" && path == QLatin1String("/account/prefs"))
        return FakeResponse::json(200, _store->get(kAccounts, userId).value(QLatin1String("prefs")).toObject());
    if (request.method == "PATCH" && path == QLatin1String("/account/name")) {
        // The whole record is read, changed and put back, so that the address, password and
        // preferences survive. A long name is cut to 128 characters, not refused.
        QJsonObject a = _store->get(kAccounts, userId);
        a.insert(QStringLiteral("name"), body.value(QLatin1String("name")).toString().left(128));
        _store->put(kAccounts, userId, a);
        return FakeResponse::json(200, userJson(userId));
    }
    if (path.startsWith(QLatin1String("/account/sessions/"))) return sessionRoute(request, path, userId);
    return routeNotFound();
}

// Logs in by address and password, stores the session and hands its secret to the client in two
// forms.
FakeResponse AppwriteDouble::createSession(const QJsonObject &body) {
    QString id;
    const QJsonObject account =
        _store->findBy(kAccounts, QStringLiteral("email"), body.value(QLatin1String("email")).toString(), &id);
    const QString kept = account.value(QLatin1String("passwordHash")).toString();
    const QString given = body.value(QLatin1String("password")).toString();
    // keepPassword and passwordMatches belong together: whatever form the first one stores, the
    // second must be able to compare with a typed password. With neither set, the two strings are
    // compared directly.
    const bool matches = _options.passwordMatches ? _options.passwordMatches(kept, given) : kept == given;
    // The empty-account test is needed by itself: for an unknown address the kept password is
    // empty and would equal an empty given one. Both failures get the same answer, so it doesn't
    // tell which part was wrong.
    if (account.isEmpty() || !matches)
        return error(401, QStringLiteral("user_invalid_credentials"),
                     QStringLiteral("Invalid credentials. Please check the email and password."));
    const QString secret = randomHex(32);
    const QString sessionId = _store->newId();
    const qint64 expire = nowMs() + _options.sessionLifetimeMs;
    // Keyed by the digest, so a request's session is found with one lookup. The session id is kept
    // inside the record, for sessionRoute to compare with.
    _store->put(kSessions, digest(secret), QJsonObject{{"sessionId", sessionId}, {"userId", id}, {"expireMs", expire}});
    const QByteArray value =
        QJsonDocument(QJsonObject{{"id", id}, {"secret", secret}}).toJson(QJsonDocument::Compact).toBase64();
    const QByteArray name = "a_session_" + _options.projectId.toUtf8();
    const QJsonObject session{
        {"$id", sessionId}, {"userId", id}, {"expire", iso(expire)}, {"provider", "email"}, {"current", true}};
    // The same value goes out as a cookie and as a JSON object of cookie name to value, for
    // clients that keep no cookies. callerSecretDigest reads both forms back.
    return FakeResponse::json(201, session)
        .header("Set-Cookie", name + '=' + value + "; path=/; httponly; samesite=None")
        .header("X-Fallback-Cookies", "{\"" + name + "\":\"" + value + "\"}");
}

// Reached only after callerUserId has accepted the request, so the caller's digest leads to an
// existing session that has not expired.
FakeResponse AppwriteDouble::sessionRoute(const RecordedRequest &request, const QString &path, const QString &userId) {
    const QString wanted = path.mid(QStringLiteral("/account/sessions/").size());
    const QString secretDigest = callerSecretDigest(request);
    const QJsonObject current = _store->get(kSessions, secretDigest);
    // Only the caller's own current session is looked at; other sessions of the user are not listed.
    if (wanted == QLatin1String("current") || wanted == current.value(QLatin1String("sessionId")).toString()) {
        if (request.method == "DELETE") {
            // Logs the client out at once: its cookie still decodes, but callerUserId no longer
            // finds a record for the digest.
            _store->remove(kSessions, secretDigest);
            return FakeResponse(204);
        }
        if (request.method == "GET")
            return FakeResponse::json(200,
                                      QJsonObject{{"$id", current.value(QLatin1String("sessionId"))},
                                                  {"userId", userId},
                                                  {"expire", iso(current.value(QLatin1String("expireMs")).toInteger())},
                                                  {"provider", "email"},
                                                  {"current", true}});
    }
    return error(404, QStringLiteral("user_session_not_found"),
                 QStringLiteral("The current user session could not be found."));
}

FakeResponse AppwriteDouble::documentRoute(const RecordedRequest &request, const QStringList &parts) {
    if (parts[1] != kDatabaseId)
        return error(404, QStringLiteral("database_not_found"), QStringLiteral("Database not found"));
    const QString collection = parts[3];
    // An unknown collection is reported before the caller is looked at, so guests and users get
    // the same 404.
    if (!_rules->collectionExists(collection))
        return error(404, QStringLiteral("collection_not_found"), QStringLiteral("Collection not found"));
    // An empty user id is not refused here; it is passed on, and the rules decide what a guest may
    // do.
    const QString userId = callerUserId(request);
    if (request.method == "GET" && parts.size() == 5) return listDocuments(request, collection, userId);
    if (request.method == "PATCH" && parts.size() == 6) return updateDocument(request, collection, parts[5], userId);
    return routeNotFound();
}

FakeResponse AppwriteDouble::listDocuments(const RecordedRequest &request, const QString &collection,
                                           const QString &userId) {
    // Conditions from several equal() queries must all hold, while the values inside one are
    // alternatives. equal("a",[1,2]) with equal("b",["x"]) wants a to be 1 or 2, and b to be "x".
    QList<QPair<QString, QJsonArray>> equals;
    int limit = 25;
    int offset = 0;
    QString orderBy;
    bool descending = false;
    // The three patterns are anchored at both ends, so a query with anything before or after the
    // known form matches none of them and is answered with 400 instead of being half understood.
    static const QRegularExpression equalRe(QStringLiteral(R"re(^equal\("([^"]+)",\s*(\[.*\])\)$)re"));
    static const QRegularExpression numberRe(QStringLiteral(R"(^(limit|offset)\((\d+)\)$)"));
    static const QRegularExpression orderRe(QStringLiteral(R"re(^order(Asc|Desc)\("([^"]+)"\)$)re"));
    for (const auto &[name, value] : formItems(request.target)) {
        // A prefix test, so "queries[]" and "queries[0]" both count; other parameters are ignored.
        if (!name.startsWith(QLatin1String("queries"))) continue;
        if (const auto m = equalRe.match(value); m.hasMatch()) {
            // The values are a JSON array: strings quoted, numbers and booleans bare; any one matches.
            const QJsonDocument values = QJsonDocument::fromJson(m.captured(2).toUtf8());
            if (!values.isArray() || values.array().isEmpty())
                return error(400, QStringLiteral("general_query_invalid"), QStringLiteral("Invalid query: ") + value);
            equals.append({m.captured(1), values.array()});
        } else if (const auto n = numberRe.match(value); n.hasMatch()) {
            const int number = n.captured(2).toInt();
            if (n.captured(1) == QLatin1String("limit"))
                limit = std::clamp(number, 0, 5000);
            else
                offset = std::max(0, number);
        } else if (const auto o = orderRe.match(value); o.hasMatch()) {
            // One sort key is kept: a later order query replaces an earlier one.
            orderBy = o.captured(2);
            descending = o.captured(1) == QLatin1String("Desc");
        } else {
            return error(400, QStringLiteral("general_query_invalid"), QStringLiteral("Invalid query: ") + value);
        }
    }
    // Comes after the parsing, so a malformed query gives 400 even to a caller who may not list
    // the collection.
    if (!_rules->mayList(collection, userId)) return unauthorized();
    QList<QJsonObject> matches;
    for (const QJsonObject &d : _store->all(documentKind(collection))) {
        bool match = _rules->mayRead(collection, d, userId);
        // Values are compared as JSON, type included: the string "1" does not match the number 1,
        // and a document lacking the attribute matches nothing.
        for (const auto &[attr, values] : equals) match = match && values.contains(d.value(attr));
        if (match) matches.append(d);
    }
    // The sort is stable, and descending order asks for "greater" instead of reversing the list,
    // so documents with equal keys stay in the store's order both ways.
    if (!orderBy.isEmpty())
        std::stable_sort(matches.begin(), matches.end(), [&](const QJsonObject &a, const QJsonObject &b) {
            const QVariant x = a.value(orderBy).toVariant(), y = b.value(orderBy).toVariant();
            const auto order = QVariant::compare(x, y);
            return descending ? order == QPartialOrdering::Greater : order == QPartialOrdering::Less;
        });
    QJsonArray out;
    // Paging comes last, and the total counts the matches before it: 30 matches with offset(25)
    // and the default limit give 5 documents and a total of 30. An offset past the end gives an
    // empty list.
    for (qsizetype i = offset; i < matches.size() && out.size() < limit; ++i) out.append(matches.at(i));
    return FakeResponse::json(200, QJsonObject{{"total", int(matches.size())}, {"documents", out}});
}

FakeResponse AppwriteDouble::updateDocument(const RecordedRequest &request, const QString &collection,
                                            const QString &id, const QString &userId) {
    QJsonObject d = _store->get(documentKind(collection), id);
    // A missing document is reported before the permission is checked, since the rules need the
    // document to judge.
    if (d.isEmpty()) return error(404, QStringLiteral("document_not_found"), QStringLiteral("Document not found"));
    if (!_rules->mayUpdate(collection, d, userId)) return unauthorized();
    const QJsonObject data = request.json().value(QLatin1String("data")).toObject();
    // Also catches a body that is not JSON or has no "data" object, because both read as an empty
    // object.
    if (data.isEmpty())
        return error(400, QStringLiteral("document_missing_payload"), QStringLiteral("Missing payload"));
    // Fields that are sent replace the stored ones and the rest stay. Names starting with "$" and
    // fields the rules don't let be written are dropped without an error, so the client must look
    // at the returned document to see what was taken.
    for (auto it = data.begin(); it != data.end(); ++it)
        if (!it.key().startsWith(u'$') && _rules->mayWrite(collection, it.key())) d.insert(it.key(), it.value());
    _store->put(documentKind(collection), id, d);
    return FakeResponse::json(200, d);
}

FakeResponse AppwriteDouble::functionRoute(const RecordedRequest &request, const QString &functionId) {
    // A client of the 1.3 wire format (a response format below 1.4.0) names the input "data" and
    // reads 1.3 field names; the server maps both ways, as Appwrite's compatibility filter does.
    const bool format13 = olderFormat(request, 1, 4);
    Call call;
    call.functionId = functionId;
    const QJsonObject req = request.json();
    call.inputText = req.value(QLatin1String(format13 ? "data" : "body")).toString();
    // Text that is not a JSON object leaves this empty; the handler still finds what was sent in
    // inputText.
    call.input = QJsonDocument::fromJson(call.inputText.toUtf8()).object();
    call.userId = callerUserId(request);
    // The handler runs here, before the answer is built, even for an asynchronous request. No
    // handler, or one that returns no value, means the function doesn't exist.
    const std::optional<Execution> e = _functions ? _functions(call) : std::nullopt;
    if (!e)
        return error(404, QStringLiteral("function_not_found"),
                     QStringLiteral("Function with the requested ID could not be found."));
    const QString id = _store->newId();
    const QString now = iso(nowMs());
    // Built and stored with the 1.4 names whatever the client speaks. The 1.3 names are put in
    // only when answering, so one stored record serves both kinds of client.
    QJsonObject execution{{"$id", id},
                          {"$createdAt", now},
                          {"$updatedAt", now},
                          {"$permissions", QJsonArray()},
                          {"functionId", functionId},
                          {"trigger", "http"},
                          {"status", e->status},
                          {"requestMethod", req.value(QLatin1String("method")).toString(QStringLiteral("POST"))},
                          {"requestPath", req.value(QLatin1String("path")).toString(QStringLiteral("/"))},
                          {"requestHeaders", QJsonArray()},
                          {"responseStatusCode", e->statusCode},
                          {"responseBody", e->body},
                          {"responseHeaders", QJsonArray()},
                          {"logs", ""},
                          {"errors", ""},
                          {"duration", 0.01}};
    // An asynchronous execution is only queued in the answer; it has run by the time it is polled,
    // and (1.4) never keeps a response body.
    const bool async = req.value(QLatin1String("async")).toBool();
    if (async) execution.insert(QStringLiteral("responseBody"), QString());
    // The place of this step matters: after the body is blanked, so that polling can't return it,
    // and before the "waiting" values are set, so that polling shows the handler's final status
    // and code.
    _store->put(kExecutions, id, execution);
    if (async) {
        execution.insert(QStringLiteral("status"), QStringLiteral("waiting"));
        execution.insert(QStringLiteral("responseStatusCode"), 0);
        execution.insert(QStringLiteral("duration"), 0);
    }
    // 202 tells the client that the execution is queued, 201 that the result is already in the
    // answer.
    return FakeResponse::json(async ? 202 : 201, format13 ? asFormat13(execution) : execution);
}

FakeResponse AppwriteDouble::getExecution(const RecordedRequest &request, const QString &functionId,
                                          const QString &executionId) {
    const QJsonObject execution = _store->get(kExecutions, executionId);
    // The function in the path must be the one that ran: an execution id asked for under another
    // function is answered like an unknown one.
    if (execution.isEmpty() || execution.value(QLatin1String("functionId")).toString() != functionId)
        return error(404, QStringLiteral("execution_not_found"),
                     QStringLiteral("Execution with the requested ID could not be found."));
    return FakeResponse::json(200, olderFormat(request, 1, 4) ? asFormat13(execution) : execution);
}

// Takes the execution by value, so the renaming works on a copy and the caller's object keeps its
// 1.4 names.
QJsonObject AppwriteDouble::asFormat13(QJsonObject execution) {
    for (const auto &[from, to] : {std::pair{"responseStatusCode", "statusCode"}, std::pair{"responseBody", "response"},
                                   std::pair{"logs", "stdout"}, std::pair{"errors", "stderr"}}) {
        // take() removes the old name while handing over its value, so no field is left under both
        // names: "responseStatusCode": 200 becomes "statusCode": 200.
        execution.insert(QLatin1String(to), execution.take(QLatin1String(from)));
    }
    // These have no counterpart in the older format, so they are left out instead of renamed.
    for (const char *gone : {"requestMethod", "requestPath", "requestHeaders", "responseHeaders"})
        execution.remove(QLatin1String(gone));
    return execution;
}

bool AppwriteDouble::olderFormat(const RecordedRequest &request, int major, int minor) {
    // No header: the server's own (1.4) format.
    const QList<QByteArray> parts = request.header("X-Appwrite-Response-Format").split('.');
    // A missing header splits into a single empty part, and so ends here too, as does a version
    // without a dot.
    if (parts.size() < 2) return false;
    const int a = parts[0].toInt(), b = parts[1].toInt();
    // Compared as numbers, major first. Against 1.4, "1.3.0" and "0.15.0" are older and "1.4.0" is
    // not; nor is "1.10.0", which a comparison as text would put before 1.4.
    return a < major || (a == major && b < minor);
}
