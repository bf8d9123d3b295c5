/*
 * Emulates an object store over HTTP, holding the uploaded objects in a hash in memory. A PUT goes
 * through ObjectStoreRules::judgePut first, then the scripted failures, and is stored only when
 * neither refuses it. A GET reads the same hash without looking at credentials or failures. Both
 * kinds of refusal add a line to the same log, which a test can read afterwards.
 */
#include "support/fake_object_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageAuthenticationCode>

#include "support/object_store_rules.h"

namespace {

// Used for GET only, where the path is "/" plus the key: "/folder/a.html" gives "folder/a.html". A
// PUT names the bucket too, so its key comes from ObjectStoreRules::keyOf.
QString keyOf(const RecordedRequest &request) {
    return request.path.mid(1);
}  // path is decoded

}  // namespace

FakeObjectStore::FakeObjectStore() {
    _server.handle("PUT", QStringLiteral("/"), [this](const RecordedRequest &r) { return handlePut(r); });
    _server.handle("GET", QStringLiteral("/"), [this](const RecordedRequest &r) { return handleGet(r); });
}

bool FakeObjectStore::start() {
    return _server.start();
}

QString FakeObjectStore::endpoint() const {
    return _server.baseUrl().toString();
}

QString FakeObjectStore::publicBaseUrl() const {
    return _server.baseUrl().toString() + u'/';
}

QStringList FakeObjectStore::keys() const {
    QStringList out = _objects.keys();
    // QHash keeps no order, so sorting gives tests a list they can compare.
    out.sort();
    return out;
}

QList<RecordedRequest> FakeObjectStore::puts() const {
    QList<RecordedRequest> out;
    // Filters by method alone, so refused PUTs are listed too, unlike the count in acceptedPuts().
    for (const auto &r : _server.requests())
        if (r.method == "PUT") out.append(r);
    return out;
}

void FakeObjectStore::failKeysContaining(QString keyPart, int status, QString code) {
    // Rules add up and are tried in the order added; the first whose part occurs in the key
    // decides.
    _keyFailures.append(qMakePair(std::move(keyPart), qMakePair(status, std::move(code))));
}

void FakeObjectStore::failNextPuts(int n, int status, QString code) {
    // A second call replaces the count left from the first instead of adding to it.
    _failNext = n;
    _failNextStatus = status;
    _failNextCode = std::move(code);
}

void FakeObjectStore::clearFailures() {
    _keyFailures.clear();
    _failNext = 0;
}

QByteArray FakeObjectStore::expectedSignature(const RecordedRequest &request) const {
    // Both steps match those in judgePut, so the result equals the signature that a PUT has to
    // carry.
    const QByteArray toSign =
        ObjectStoreRules::stringToSign(request, _bucket, ObjectStoreRules::keyOf(request, _bucket));
    return QMessageAuthenticationCode::hash(toSign, _accessKeySecret.toUtf8(), QCryptographicHash::Sha1).toBase64();
}

FakeResponse FakeObjectStore::refuse(int status, const QString &code, const QString &message) {
    _refusals.append(QString::number(status) + u' ' + code);
    return ObjectStoreRules::refuse(status, code, message);
}

FakeResponse FakeObjectStore::handlePut(const RecordedRequest &r) {
    const auto lookup = [this](const QString &accessKeyId,
                               const QByteArray &token) -> std::optional<ObjectStoreRules::Issued> {
        // An unknown id gives no value, while a wrong token is passed on as a flag, so judgePut
        // can answer the two with different codes.
        if (accessKeyId != _accessKeyId) return std::nullopt;
        return ObjectStoreRules::Issued{_accessKeySecret.toUtf8(), token == _securityToken.toUtf8(), _tokenExpired};
    };
    const ObjectStoreRules::Verdict verdict =
        ObjectStoreRules::judgePut(r, _bucket, lookup, [this](const QString &key) { return _objects.contains(key); });
    if (verdict.refusal) {
        _refusals.append(verdict.refusal->line());
        return verdict.refusal->response();
    }
    // Key rules come before the countdown, so a PUT refused here does not use up one of the
    // failNextPuts.
    for (const auto &[part, failure] : _keyFailures)
        if (verdict.key.contains(part))
            return refuse(failure.first, failure.second, QStringLiteral("Scripted failure."));
    if (_failNext > 0) {
        --_failNext;
        return refuse(_failNextStatus, _failNextCode, QStringLiteral("Scripted failure."));
    }
    // A repeated key overwrites the object but still counts as accepted, so acceptedPuts() can
    // exceed the number of keys.
    _objects.insert(verdict.key, Stored{r.body, r.header("Content-Type")});
    ++_acceptedPuts;
    return ObjectStoreRules::stored(r.body, verdict.withCallback);
}

FakeResponse FakeObjectStore::handleGet(const RecordedRequest &r) const {
    const auto it = _objects.find(keyOf(r));
    if (it == _objects.end()) return FakeResponse::text(404, "NoSuchKey", "application/xml");
    return FakeResponse::text(200, it->bytes,
                              it->contentType.isEmpty() ? QByteArray("application/octet-stream") : it->contentType);
}
