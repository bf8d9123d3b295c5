#include "support/fake_appwrite.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace {

QString iso(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz+00:00"));
}

QString compact(const QJsonValue &v) {
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

// The value of one cookie from a Cookie header.
QString cookieValue(const QByteArray &header, const QString &name) {
    for (const QByteArray &part : header.split(';')) {
        const QByteArray p = part.trimmed();
        const int eq = p.indexOf('=');
        if (eq > 0 && QString::fromUtf8(p.left(eq)) == name) return QString::fromUtf8(p.mid(eq + 1));
    }
    return {};
}

}  // namespace

FakeAppwrite::Execution FakeAppwrite::envelope(int code, const QString &message, const QString &member,
                                               const QJsonValue &payload) {
    QJsonObject body{{"code", code}, {"message", message}};
    if (!member.isEmpty()) body.insert(member, payload);
    return raw(body);
}

FakeAppwrite::Execution FakeAppwrite::raw(const QJsonObject &body) {
    return {QStringLiteral("completed"), 200, compact(body)};
}

FakeAppwrite::Execution FakeAppwrite::failed() {
    return {QStringLiteral("failed"), 500, QString()};
}

FakeAppwrite::FakeAppwrite(QString projectId, QObject *parent) : QObject(parent), _projectId(std::move(projectId)) {
    _server.handle("*", QStringLiteral("/v1/"), [this](const RecordedRequest &r) { return answer(r); });
}

bool FakeAppwrite::start() {
    return _server.start();
}

QString FakeAppwrite::endpoint() const {
    return _server.baseUrl().toString() + QStringLiteral("/v1");
}

QString FakeAppwrite::newId() {
    return QStringLiteral("%1").arg(++_serial, 20, 10, QLatin1Char('0'));
}

QString FakeAppwrite::addAccount(const QString &email, const QString &password, const QString &name,
                                 const QJsonObject &prefs) {
    const QString id = newId();
    _accounts.insert(id, QJsonObject{{"email", email}, {"password", password}, {"name", name}, {"prefs", prefs}});
    return id;
}

void FakeAppwrite::setPrefs(const QString &userId, const QJsonObject &prefs) {
    QJsonObject a = _accounts.value(userId);
    a.insert(QStringLiteral("prefs"), prefs);
    _accounts.insert(userId, a);
}

QJsonObject FakeAppwrite::account(const QString &userId) const {
    return _accounts.value(userId);
}

QString FakeAppwrite::userIdByEmail(const QString &email) const {
    for (auto it = _accounts.begin(); it != _accounts.end(); ++it)
        if (it.value().value(QLatin1String("email")).toString() == email) return it.key();
    return {};
}

QString FakeAppwrite::addDocument(const QString &collectionId, const QJsonObject &data) {
    QJsonObject doc = data;
    const QString id = newId();
    doc.insert(QStringLiteral("$id"), id);
    doc.insert(QStringLiteral("$collectionId"), collectionId);
    doc.insert(QStringLiteral("$databaseId"), kDatabaseId);
    _collections[collectionId].append(doc);
    return id;
}

QJsonObject FakeAppwrite::document(const QString &collectionId, const QString &documentId) const {
    for (const QJsonObject &d : _collections.value(collectionId))
        if (d.value(QLatin1String("$id")).toString() == documentId) return d;
    return {};
}

QList<QJsonObject> FakeAppwrite::documents(const QString &collectionId) const {
    return _collections.value(collectionId);
}

void FakeAppwrite::onFunction(const QString &functionId, FunctionHandler handler) {
    _functions[functionId] = std::move(handler);  // QHash::insert copies
}

QList<FakeAppwrite::Call> FakeAppwrite::calls(const QString &functionId) const {
    if (functionId.isEmpty()) return _calls;
    QList<Call> out;
    for (const Call &c : _calls)
        if (c.functionId == functionId) out.append(c);
    return out;
}

void FakeAppwrite::fault(const QByteArray &method, const QString &pathPrefix, int status, const QString &type,
                         const QString &message, int times) {
    _faults.append({method, pathPrefix, status, type, message, times});
}

FakeResponse FakeAppwrite::error(int status, const QString &type, const QString &message) const {
    if (status == 502) return FakeResponse::text(502, "<html>Bad Gateway</html>", "text/html");
    return FakeResponse::json(
        status, QJsonObject{{"message", message}, {"code", status}, {"type", type}, {"version", "1.4.13"}});
}

QString FakeAppwrite::callerSecret(const RecordedRequest &request) const {
    const QString name = QStringLiteral("a_session_") + _projectId;
    QString value = cookieValue(request.header("Cookie"), name);
    if (value.isEmpty() && !request.header("X-Fallback-Cookies").isEmpty())
        value = QJsonDocument::fromJson(request.header("X-Fallback-Cookies")).object().value(name).toString();
    if (value.isEmpty()) return {};
    const QJsonObject decoded =
        QJsonDocument::fromJson(QByteArray::fromBase64(QUrl::fromPercentEncoding(value.toUtf8()).toUtf8())).object();
    return decoded.value(QLatin1String("secret")).toString();
}

QString FakeAppwrite::callerUserId(const RecordedRequest &request) const {
    const auto it = _sessions.find(callerSecret(request));
    if (it == _sessions.end() || it->expireMs < QDateTime::currentMSecsSinceEpoch()) return {};
    return it->userId;
}

QJsonObject FakeAppwrite::userJson(const QString &userId) const {
    const QJsonObject a = _accounts.value(userId);
    return {{"$id", userId},
            {"name", a.value(QLatin1String("name"))},
            {"email", a.value(QLatin1String("email"))},
            {"phone", ""},
            {"status", true},
            {"labels", QJsonArray()},
            {"prefs", a.value(QLatin1String("prefs")).toObject()}};
}

QJsonObject FakeAppwrite::sessionJson(const Session &s, bool current) const {
    return {
        {"$id", s.id}, {"userId", s.userId}, {"expire", iso(s.expireMs)}, {"provider", "email"}, {"current", current}};
}

FakeResponse FakeAppwrite::answer(const RecordedRequest &request) {
    const QString path = request.path.mid(3);  // after "/v1"
    _trace.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + path);
    for (int i = 0; i < _faults.size(); ++i) {
        Fault &f = _faults[i];
        if ((f.method == "*" || f.method == request.method) && path.startsWith(f.prefix)) {
            const FakeResponse r = error(f.status, f.type, f.message);
            if (--f.times <= 0) _faults.removeAt(i);
            return r;
        }
    }
    if (QString::fromUtf8(request.header("X-Appwrite-Project")) != _projectId)
        return error(404, QStringLiteral("project_not_found"), QStringLiteral("Project not found"));
    if (request.header("X-Appwrite-Response-Format") != "1.4.0")
        return error(400, QStringLiteral("fake_response_format"), QStringLiteral("expected response format 1.4.0"));
    if (!request.header("Origin").isEmpty())
        return error(403, QStringLiteral("general_unknown_origin"), QStringLiteral("Invalid Origin."));

    if (path.startsWith(QLatin1String("/account"))) return accountRoute(request, path);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() >= 5 && parts[0] == QLatin1String("databases") && parts[4] == QLatin1String("documents")) {
        FakeResponse r = documentRoute(request, parts);
        if (_documentDelayMs > 0) r.headerDelay(_documentDelayMs);
        return r;
    }
    if (parts.size() == 3 && parts[0] == QLatin1String("functions") && parts[2] == QLatin1String("executions") &&
        request.method == "POST")
        return functionRoute(request, parts[1]);
    return error(404, QStringLiteral("general_route_not_found"), QStringLiteral("Route not found"));
}

FakeResponse FakeAppwrite::accountRoute(const RecordedRequest &request, const QString &path) {
    const QJsonObject body = request.json();
    if (request.method == "POST" && path == QLatin1String("/account")) {
        const QString email = body.value(QLatin1String("email")).toString();
        if (!userIdByEmail(email).isEmpty())
            return error(409, QStringLiteral("user_already_exists"),
                         QStringLiteral("A user with the same id, email, or phone already exists in this project."));
        if (body.value(QLatin1String("password")).toString().size() < 8)
            return error(400, QStringLiteral("general_argument_invalid"), QStringLiteral("Invalid password"));
        const QString id = addAccount(email, body.value(QLatin1String("password")).toString(),
                                      body.value(QLatin1String("name")).toString());
        return FakeResponse::json(201, userJson(id));
    }
    if (request.method == "POST" &&
        (path == QLatin1String("/account/sessions/email") || path == QLatin1String("/account/sessions"))) {
        const QString id = userIdByEmail(body.value(QLatin1String("email")).toString());
        if (id.isEmpty() || _accounts.value(id).value(QLatin1String("password")).toString() !=
                                body.value(QLatin1String("password")).toString())
            return error(401, QStringLiteral("user_invalid_credentials"),
                         QStringLiteral("Invalid credentials. Please check the email and password."));
        Session s{newId(), id, QDateTime::currentMSecsSinceEpoch() + _sessionLifetimeMs};
        const QString secret = QStringLiteral("secret-") + newId();
        _sessions.insert(secret, s);
        const QByteArray value =
            QJsonDocument(QJsonObject{{"id", id}, {"secret", secret}}).toJson(QJsonDocument::Compact).toBase64();
        const QByteArray name = "a_session_" + _projectId.toUtf8();
        return FakeResponse::json(201, sessionJson(s, true))
            .header("Set-Cookie", name + '=' + value + "; path=/; httponly; samesite=None")
            .header("X-Fallback-Cookies", "{\"" + name + "\":\"" + value + "\"}");
    }

    const QString secret = callerSecret(request);
    const QString userId = callerUserId(request);
    if (userId.isEmpty())
        return error(401, QStringLiteral("general_unauthorized_scope"),
                     QStringLiteral("User (role: guests) missing scope (account)"));
    if (request.method == "GET" && path == QLatin1String("/account")) return FakeResponse::json(200, userJson(userId));
    if (request.method == "GET" && path == QLatin1String("/account/prefs"))
        return FakeResponse::json(200, _accounts.value(userId).value(QLatin1String("prefs")).toObject());
    if (request.method == "PATCH" && path == QLatin1String("/account/name")) {
        QJsonObject a = _accounts.value(userId);
        a.insert(QStringLiteral("name"), body.value(QLatin1String("name")));
        _accounts.insert(userId, a);
        return FakeResponse::json(200, userJson(userId));
    }
    if (path.startsWith(QLatin1String("/account/sessions/"))) {
        const QString sessionId = path.mid(QStringLiteral("/account/sessions/").size());
        for (auto it = _sessions.begin(); it != _sessions.end(); ++it) {
            const bool current = it.key() == secret;
            if (it->userId != userId || !(it->id == sessionId || (sessionId == QLatin1String("current") && current)))
                continue;
            if (request.method == "GET") return FakeResponse::json(200, sessionJson(*it, current));
            if (request.method == "DELETE") {
                _sessions.erase(it);
                return FakeResponse(204);
            }
        }
        return error(404, QStringLiteral("user_session_not_found"),
                     QStringLiteral("The current user session could not be found."));
    }
    return error(404, QStringLiteral("general_route_not_found"), QStringLiteral("Route not found"));
}

FakeResponse FakeAppwrite::documentRoute(const RecordedRequest &request, const QStringList &parts) {
    if (parts[1] != kDatabaseId)
        return error(404, QStringLiteral("database_not_found"), QStringLiteral("Database not found"));
    QList<QJsonObject> &docs = _collections[parts[3]];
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
                limit = l.captured(1).toInt();
            else
                return error(400, QStringLiteral("general_query_invalid"),
                             QStringLiteral("Invalid query: ") + item.second);
        }
        QJsonArray out;
        int total = 0;
        for (const QJsonObject &d : docs) {
            bool match = true;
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
        for (QJsonObject &d : docs) {
            if (d.value(QLatin1String("$id")).toString() != parts[5]) continue;
            const QJsonObject data = request.json().value(QLatin1String("data")).toObject();
            if (data.isEmpty())
                return error(400, QStringLiteral("document_missing_payload"), QStringLiteral("Missing payload"));
            for (auto it = data.begin(); it != data.end(); ++it) d.insert(it.key(), it.value());
            return FakeResponse::json(200, d);
        }
        return error(404, QStringLiteral("document_not_found"), QStringLiteral("Document not found"));
    }
    return error(404, QStringLiteral("general_route_not_found"), QStringLiteral("Route not found"));
}

FakeResponse FakeAppwrite::functionRoute(const RecordedRequest &request, const QString &functionId) {
    const auto handler = _functions.find(functionId);
    if (handler == _functions.end())
        return error(404, QStringLiteral("function_not_found"), QStringLiteral("Function not found"));
    Call call;
    call.functionId = functionId;
    call.inputText = request.json().value(QLatin1String("body")).toString();
    call.input = QJsonDocument::fromJson(call.inputText.toUtf8()).object();
    call.userId = callerUserId(request);
    _calls.append(call);
    const Execution e = (*handler)(call);
    return FakeResponse::json(201, QJsonObject{{"$id", newId()},
                                               {"functionId", functionId},
                                               {"trigger", "http"},
                                               {"status", e.status},
                                               {"requestMethod", "POST"},
                                               {"requestPath", "/"},
                                               {"requestHeaders", QJsonArray()},
                                               {"responseStatusCode", e.statusCode},
                                               {"responseBody", e.body},
                                               {"responseHeaders", QJsonArray()},
                                               {"logs", ""},
                                               {"errors", ""},
                                               {"duration", 0.01}});
}
