#include "support/fake_object_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QTimeZone>
#include <algorithm>

namespace {

QString keyOf(const RecordedRequest &request) {
    return request.path.mid(1);
}  // path is decoded

QByteArray xmlEscape(const QByteArray &text) {
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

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
    out.sort();
    return out;
}

QList<RecordedRequest> FakeObjectStore::puts() const {
    QList<RecordedRequest> out;
    for (const auto &r : _server.requests())
        if (r.method == "PUT") out.append(r);
    return out;
}

void FakeObjectStore::failKeysContaining(QString keyPart, int status, QString code) {
    _keyFailures.append(qMakePair(std::move(keyPart), qMakePair(status, std::move(code))));
}

void FakeObjectStore::failNextPuts(int n, int status, QString code) {
    _failNext = n;
    _failNextStatus = status;
    _failNextCode = std::move(code);
}

void FakeObjectStore::clearFailures() {
    _keyFailures.clear();
    _failNext = 0;
}

QByteArray FakeObjectStore::expectedSignature(const RecordedRequest &request) const {
    QList<QPair<QByteArray, QByteArray>> oss;
    for (const auto &[name, value] : request.headers) {
        const QByteArray lower = name.toLower();
        if (lower.startsWith("x-oss-")) oss.append({lower, value.trimmed()});
    }
    std::sort(oss.begin(), oss.end());
    QByteArray toSign = request.method + '\n' + request.header("Content-MD5") + '\n' + request.header("Content-Type") +
                        '\n' + request.header("Date") + '\n';
    for (const auto &[name, value] : oss) toSign += name + ':' + value + '\n';
    toSign += '/' + _bucket.toUtf8() + '/' + keyOf(request).toUtf8();
    return QMessageAuthenticationCode::hash(toSign, _accessKeySecret.toUtf8(), QCryptographicHash::Sha1).toBase64();
}

FakeResponse FakeObjectStore::refuse(int status, const QString &code, const QString &message, const QByteArray &extra) {
    _refusals.append(QString::number(status) + u' ' + code);
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Code>" + code.toUtf8() +
                            "</Code>\n  <Message>" + xmlEscape(message.toUtf8()) + "</Message>\n" + extra +
                            "  <RequestId>FAKE0000000000000000</RequestId>\n</Error>\n";
    return FakeResponse::text(status, body, "application/xml").header("x-oss-request-id", "FAKE0000000000000000");
}

FakeResponse FakeObjectStore::handlePut(const RecordedRequest &r) {
    const QString key = keyOf(r);
    const QByteArray host = r.header("Host");
    if (!host.startsWith(_bucket.toUtf8() + '.'))
        return refuse(400, QStringLiteral("InvalidBucketName"),
                      QStringLiteral("The bucket is not in the Host header."));

    const QByteArray auth = r.header("Authorization");
    const QByteArray prefix = "OSS " + _accessKeyId.toUtf8() + ':';
    if (!auth.startsWith("OSS ") || !auth.startsWith(prefix))
        return refuse(403, QStringLiteral("InvalidAccessKeyId"),
                      QStringLiteral("The OSS Access Key Id you provided does not exist in our records."));
    if (r.header("x-oss-security-token") != _securityToken.toUtf8())
        return refuse(403, QStringLiteral("InvalidSecurityToken"),
                      QStringLiteral("The security token you provided is invalid."));
    if (_tokenExpired)
        return refuse(403, QStringLiteral("SecurityTokenExpired"),
                      QStringLiteral("The security token you provided has expired."));
    if (auth.mid(prefix.size()) != expectedSignature(r))
        return refuse(403, QStringLiteral("SignatureDoesNotMatch"),
                      QStringLiteral("The request signature we calculated does not match the signature you provided."));

    const QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(r.header("Date")),
                                                   QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    QDateTime utc = date;
    utc.setTimeSpec(Qt::UTC);
    if (!date.isValid() || qAbs(utc.secsTo(QDateTime::currentDateTimeUtc())) > 15 * 60)
        return refuse(403, QStringLiteral("RequestTimeTooSkewed"),
                      QStringLiteral("The difference between the request time and the current time is too large."));

    static const QList<QByteArray> acls = {"default", "private", "public-read", "public-read-write"};
    static const QList<QByteArray> classes = {"Standard", "IA", "Archive", "ColdArchive", "DeepColdArchive"};
    const QByteArray acl = r.header("x-oss-object-acl");
    const QByteArray storageClass = r.header("x-oss-storage-class");
    const QByteArray forbid = r.header("x-oss-forbid-overwrite");
    if ((!acl.isEmpty() && !acls.contains(acl)) || (!storageClass.isEmpty() && !classes.contains(storageClass)) ||
        (!forbid.isEmpty() && forbid != "true" && forbid != "false"))
        return refuse(400, QStringLiteral("InvalidArgument"), QStringLiteral("Invalid object header value."));
    if (forbid == "true" && _objects.contains(key))
        return refuse(409, QStringLiteral("FileAlreadyExists"),
                      QStringLiteral("The object you specified already exists and can not be overwritten."));

    const QByteArray md5 = r.header("Content-MD5");
    if (!md5.isEmpty() && md5 != QCryptographicHash::hash(r.body, QCryptographicHash::Md5).toBase64())
        return refuse(400, QStringLiteral("InvalidDigest"),
                      QStringLiteral("The Content-MD5 you specified did not match what we received."));

    bool withCallback = false;
    if (const QByteArray callback = r.header("x-oss-callback"); !callback.isEmpty()) {
        const QByteArray json = QByteArray::fromBase64(callback, QByteArray::AbortOnBase64DecodingErrors);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        if (json.isEmpty())
            return refuse(400, QStringLiteral("InvalidArgument"),
                          QStringLiteral("The callback configuration is not base64 encoded."));
        if (!doc.isObject())
            return refuse(400, QStringLiteral("InvalidArgument"),
                          QStringLiteral("The callback configuration is not json format."));
        const QJsonObject description = doc.object();
        withCallback = !description.value("callbackUrl").toString().isEmpty();
        if (withCallback && description.value("callbackBody").toString().isEmpty())
            return refuse(400, QStringLiteral("InvalidArgument"), QStringLiteral("The callback body is empty."));
    }

    for (const auto &[part, failure] : _keyFailures)
        if (key.contains(part)) return refuse(failure.first, failure.second, QStringLiteral("Scripted failure."));
    if (_failNext > 0) {
        --_failNext;
        return refuse(_failNextStatus, _failNextCode, QStringLiteral("Scripted failure."));
    }

    _objects.insert(key, Stored{r.body, r.header("Content-Type")});
    ++_acceptedPuts;
    const QByteArray etag = '"' + QCryptographicHash::hash(r.body, QCryptographicHash::Md5).toHex().toUpper() + '"';
    // A callback is never called out to (nothing leaves loopback); the app server's answer is simulated.
    FakeResponse ok = withCallback ? FakeResponse::json(200, QJsonObject{{"Status", "OK"}}) : FakeResponse(200);
    ok.header("ETag", etag).header("x-oss-request-id", "FAKE0000000000000000");
    return ok;
}

FakeResponse FakeObjectStore::handleGet(const RecordedRequest &r) const {
    const auto it = _objects.find(keyOf(r));
    if (it == _objects.end()) return FakeResponse::text(404, "NoSuchKey", "application/xml");
    return FakeResponse::text(200, it->bytes,
                              it->contentType.isEmpty() ? QByteArray("application/octet-stream") : it->contentType);
}
