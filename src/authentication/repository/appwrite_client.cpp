#include "authentication/repository/appwrite_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QCoroNetworkReply>

#include "app/platform/package_info.h"

namespace {

// Session cookies are handled by hand (see the class comment); this jar keeps nothing.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // With an empty list Qt adds no cookies of its own, so the Cookie header set in call() is the
    // only source.
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    // Refusing to store cookies does not hide them: call() still reads them from the reply's
    // Set-Cookie header.
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

QString str(const QJsonObject &o, const char *key) {
    return o.value(QLatin1String(key)).toString();
}

AppwriteUser userFrom(const QJsonObject &o) {
    return {str(o, "$id"), str(o, "name"), str(o, "email"), o.value(QLatin1String("prefs")).toObject()};
}

AppwriteSession sessionFrom(const QJsonObject &o) {
    return {str(o, "$id"), str(o, "userId"), str(o, "expire")};
}

// Key and value are encoded separately and the "=" stays plain, so "queries[]" becomes
// "queries%5B%5D" and an "&" inside a value cannot start a new pair.
QString encodedPair(const QString &key, const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
}

}  // namespace

AppwriteClient::AppwriteClient(QObject *parent) : QObject(parent), _nam(new QNetworkAccessManager(this)) {
    // The jar belongs to the manager and the manager to this object, so neither is deleted by
    // hand.
    _nam->setCookieJar(new NoCookieJar(_nam));
}

AppwriteClient::~AppwriteClient() = default;

void AppwriteClient::setEndpoint(const QString &endpoint) {
    // Request paths start with a slash. An endpoint ending in "/v1/" would otherwise give
    // "/v1//account".
    _endpoint = endpoint;
    while (_endpoint.endsWith(QLatin1Char('/'))) _endpoint.chop(1);
}

void AppwriteClient::setProject(const QString &projectId) {
    _project = projectId;
}

QString AppwriteClient::queryEqual(const QString &attribute, const QString &value) {
    // The backend's query syntax has no escaping inside strings: a quote or backslash in a value
    // (an invitation code typed by the user) would change the query, so such values are refused.
    if (value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\\')))
        throw AppwriteException(QStringLiteral("Invalid query value"), 400, QStringLiteral("general_query_invalid"));
    // For userId and u1 this gives equal("userId", ["u1"]). Both values are filled in by one arg()
    // call, so a "%1" inside a value is not replaced again. Only the value is checked above; the
    // attribute must be a plain name.
    return QStringLiteral("equal(\"%1\", [\"%2\"])").arg(attribute, value);
}

QString AppwriteClient::queryLimit(int limit) {
    return QStringLiteral("limit(%1)").arg(limit);
}

QCoro::Task<AppwriteClient::Reply> AppwriteClient::_call(QByteArray method, QString path, QString encodedQuery,
                                                         QJsonObject body) {
    QUrl url(_endpoint + path);
    if (!encodedQuery.isEmpty()) url.setQuery(encodedQuery, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("X-Appwrite-Project", _project.toUtf8());
    request.setRawHeader("X-Appwrite-Response-Format", kResponseFormat);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("x-sdk-name", "cpp");
    request.setRawHeader("x-sdk-platform", "client");
    request.setRawHeader("x-sdk-language", "cpp");
    request.setRawHeader("User-Agent", (PackageInfo::appName() + QLatin1Char('/') + PackageInfo::version()).toUtf8());
    if (!_session.isEmpty()) request.setRawHeader("Cookie", (_cookieName() + QLatin1Char('=') + _session).toUtf8());
    request.setTransferTimeout(static_cast<int>(_timeout.count()));

    const QByteArray payload =
        (method == "GET" || method == "DELETE") ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = _nam->sendCustomRequest(request, method, payload);
    co_await reply;
    reply->deleteLater();

    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    if (out.status == 0) {
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError;
        throw AppwriteException(timedOut ? QStringLiteral("Request timed out") : reply->errorString(), 0,
                                timedOut ? QStringLiteral("timeout") : QStringLiteral("network_error"));
    }
    if (out.status >= 400) {
        const QJsonObject err = QJsonDocument::fromJson(out.body).object();
        if (reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("application/json")) &&
            err.contains(QLatin1String("message"))) {
            const int code = err.value(QLatin1String("code")).toInt(out.status);
            throw AppwriteException(str(err, "message"), code ? code : out.status, str(err, "type"));
        }
        throw AppwriteException(QString::fromUtf8(out.body), out.status);
    }

    const QString name = _cookieName();
    const auto cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    for (const QNetworkCookie &c : cookies) {
        if (QString::fromUtf8(c.name()) == name) out.sessionCookie = c.value();
    }
    if (out.sessionCookie.isEmpty() && reply->hasRawHeader("X-Fallback-Cookies")) {
        const QJsonObject fallback = QJsonDocument::fromJson(reply->rawHeader("X-Fallback-Cookies")).object();
        out.sessionCookie = fallback.value(name).toString().toUtf8();
    }
    co_return out;
}

QCoro::Task<QJsonObject> AppwriteClient::_callJson(QByteArray method, QString path, QString encodedQuery,
                                                   QJsonObject body) {
    const Reply r = co_await _call(std::move(method), std::move(path), std::move(encodedQuery), std::move(body));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &parseError);
    if (!r.body.isEmpty() && !doc.isObject())
        throw AppwriteException(QStringLiteral("Malformed response: ") + parseError.errorString(), r.status,
                                QStringLiteral("malformed_response"));
    co_return doc.object();
}

QCoro::Task<AppwriteExecution> AppwriteClient::createExecution(QString functionId, QString data) {
    const QJsonObject input{{"body", data}, {"async", false}};
    const QJsonObject o =
        co_await _callJson("POST", QStringLiteral("/functions/%1/executions").arg(functionId), {}, input);
    AppwriteExecution e;
    e.id = str(o, "$id");
    e.status = str(o, "status");
    // 1.4 names first; a server answering in the older format uses "statusCode"/"response".
    e.statusCode = o.value(QLatin1String("responseStatusCode")).toInt(o.value(QLatin1String("statusCode")).toInt());
    e.response = o.contains(QLatin1String("responseBody")) ? str(o, "responseBody") : str(o, "response");
    co_return e;
}

QCoro::Task<AppwriteDocumentList> AppwriteClient::listDocuments(QString databaseId, QString collectionId,
                                                                QStringList queries) {
    QStringList pairs;
    for (const QString &q : queries) pairs << encodedPair(QStringLiteral("queries[]"), q);
    const QJsonObject o = co_await _callJson(
        "GET", QStringLiteral("/databases/%1/collections/%2/documents").arg(databaseId, collectionId),
        pairs.join(QLatin1Char('&')), {});
    AppwriteDocumentList list;
    list.total = o.value(QLatin1String("total")).toInt();
    for (const QJsonValue &v : o.value(QLatin1String("documents")).toArray()) list.documents.append(v.toObject());
    co_return list;
}

QCoro::Task<QJsonObject> AppwriteClient::updateDocument(QString databaseId, QString collectionId, QString documentId,
                                                        QJsonObject data) {
    const QJsonObject input{{"data", data}};
    co_return co_await _callJson(
        "PATCH", QStringLiteral("/databases/%1/collections/%2/documents/%3").arg(databaseId, collectionId, documentId),
        {}, input);
}

QCoro::Task<AppwriteUser> AppwriteClient::createAccount(QString userId, QString email, QString password, QString name) {
    const QJsonObject input{{"userId", userId}, {"email", email}, {"password", password}, {"name", name}};
    const QJsonObject o = co_await _callJson("POST", QStringLiteral("/account"), {}, input);
    co_return userFrom(o);
}

QCoro::Task<AppwriteSession> AppwriteClient::createEmailSession(QString email, QString password) {
    const QJsonObject input{{"email", email}, {"password", password}};
    const Reply r = co_await _call("POST", QStringLiteral("/account/sessions/email"), {}, input);
    if (r.sessionCookie.isEmpty())
        throw AppwriteException(QStringLiteral("The server did not return a session cookie"), r.status,
                                QStringLiteral("session_missing"));
    _session = QString::fromUtf8(r.sessionCookie);
    co_return sessionFrom(QJsonDocument::fromJson(r.body).object());
}

QCoro::Task<AppwriteUser> AppwriteClient::getAccount() {
    co_return userFrom(co_await _callJson("GET", QStringLiteral("/account"), {}, {}));
}

QCoro::Task<AppwriteSession> AppwriteClient::getSession(QString sessionId) {
    co_return sessionFrom(co_await _callJson("GET", QStringLiteral("/account/sessions/") + sessionId, {}, {}));
}

QCoro::Task<QJsonObject> AppwriteClient::getPrefs() {
    co_return co_await _callJson("GET", QStringLiteral("/account/prefs"), {}, {});
}

QCoro::Task<AppwriteUser> AppwriteClient::updateName(QString name) {
    const QJsonObject input{{"name", name}};
    co_return userFrom(co_await _callJson("PATCH", QStringLiteral("/account/name"), {}, input));
}

QCoro::Task<> AppwriteClient::deleteSession(QString sessionId) {
    co_await _call("DELETE", QStringLiteral("/account/sessions/") + sessionId, {}, {});
    _session.clear();
}
