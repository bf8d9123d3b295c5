/*
 * Judges object-storage PUT requests and writes the XML or JSON answers to them. judgePut runs its
 * checks in a fixed order: bucket, key, authorization, credentials, signature, date, then optional
 * headers and callback. The first failed check sets the refusal in the Verdict and ends the
 * judging. The caller supplies the credentials and the knowledge of existing objects through
 * callbacks, and does the storing itself. stringToSign is the one source of the signed text, so a
 * signature can be computed elsewhere with the same result.
 */
#include "support/object_store_rules.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <algorithm>

namespace {

// Needed for text that echoes the request, such as the string to sign, where a "<" or "&" in a
// header would break the XML.
QByteArray xmlEscape(const QByteArray &text) {
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

// The date line of the signature and the moment of the request: x-oss-date wins over Date (the
// browser and Node SDKs send only x-oss-date, as a browser may not set Date).
QByteArray requestDate(const RecordedRequest &r) {
    const QByteArray ossDate = r.header("x-oss-date");
    return ossDate.isEmpty() ? r.header("Date") : ossDate;
}

bool isAddressHost(const QByteArray &hostHeader) {
    // Cuts off the port, so "localhost:9000" is judged as "localhost". A domain name gives a null
    // QHostAddress, as the constructor only parses and looks nothing up.
    const int colon = hostHeader.lastIndexOf(':');
    const QString host = QString::fromLatin1(colon > 0 ? hostHeader.left(colon) : hostHeader);
    return host == QLatin1String("localhost") || !QHostAddress(host).isNull();
}

// Checks the optional headers; an absent or empty one passes. The exists callback is asked only
// when overwriting is forbidden.
std::optional<ObjectStoreRules::Refusal> headerRefusal(const RecordedRequest &r, const QString &key,
                                                       const std::function<bool(const QString &)> &exists) {
    // The comparison is case-sensitive, so "Private" is refused.
    static const QList<QByteArray> acls = {"default", "private", "public-read", "public-read-write"};
    static const QList<QByteArray> classes = {"Standard", "IA", "Archive", "ColdArchive", "DeepColdArchive"};
    const QByteArray acl = r.header("x-oss-object-acl");
    const QByteArray storageClass = r.header("x-oss-storage-class");
    const QByteArray forbid = r.header("x-oss-forbid-overwrite");
    if (!acl.isEmpty() && !acls.contains(acl))
        return ObjectStoreRules::Refusal{400, QStringLiteral("InvalidArgument"),
                                         QStringLiteral("The object ACL you provided is not valid.")};
    if (!storageClass.isEmpty() && !classes.contains(storageClass))
        return ObjectStoreRules::Refusal{400, QStringLiteral("InvalidArgument"),
                                         QStringLiteral("The storage class you provided is not valid.")};
    if (!forbid.isEmpty() && forbid != "true" && forbid != "false")
        return ObjectStoreRules::Refusal{400, QStringLiteral("InvalidArgument"),
                                         QStringLiteral("x-oss-forbid-overwrite must be true or false.")};
    if (forbid == "true" && exists(key))
        return ObjectStoreRules::Refusal{
            409, QStringLiteral("FileAlreadyExists"),
            QStringLiteral("The object you specified already exists and can not be overwritten.")};
    const QByteArray md5 = r.header("Content-MD5");
    // Content-MD5 is the base64 of the 16 raw digest bytes, not of their hex form, which the ETag
    // uses.
    if (!md5.isEmpty() && md5 != QCryptographicHash::hash(r.body, QCryptographicHash::Md5).toBase64())
        return ObjectStoreRules::Refusal{
            400, QStringLiteral("InvalidDigest"),
            QStringLiteral("The Content-MD5 you specified did not match what we received.")};
    return std::nullopt;
}

// Sets *withCallback only once the header has decoded to a JSON object; before that the caller's
// value stays.
std::optional<ObjectStoreRules::Refusal> callbackRefusal(const RecordedRequest &r, bool *withCallback) {
    const QByteArray callback = r.header("x-oss-callback");
    if (callback.isEmpty()) return std::nullopt;
    // By default Qt skips characters that are not base64; this option makes them an error, so a
    // plain-text header is refused.
    const auto decoded = QByteArray::fromBase64Encoding(callback, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return ObjectStoreRules::Refusal{400, QStringLiteral("InvalidArgument"),
                                         QStringLiteral("The callback configuration is not base64 encoded.")};
    const QJsonDocument doc = QJsonDocument::fromJson(decoded.decoded);
    if (!doc.isObject())
        return ObjectStoreRules::Refusal{400, QStringLiteral("InvalidArgument"),
                                         QStringLiteral("The callback configuration is not json format.")};
    // An object without callbackUrl is not refused; the upload then counts as one without a
    // callback.
    const QJsonObject description = doc.object();
    *withCallback = !description.value(QLatin1String("callbackUrl")).toString().isEmpty();
    if (*withCallback && description.value(QLatin1String("callbackBody")).toString().isEmpty())
        return ObjectStoreRules::Refusal{400, QStringLiteral("InvalidArgument"),
                                         QStringLiteral("The callback body is empty.")};
    // The variables are looked at only when a callback header came with them, since the function
    // returns early otherwise.
    if (const QByteArray vars = r.header("x-oss-callback-var"); !vars.isEmpty()) {
        const auto varJson = QByteArray::fromBase64Encoding(vars, QByteArray::AbortOnBase64DecodingErrors);
        if (!varJson || !QJsonDocument::fromJson(varJson.decoded).isObject())
            return ObjectStoreRules::Refusal{400, QStringLiteral("InvalidArgument"),
                                             QStringLiteral("The callback var is not json format.")};
    }
    return std::nullopt;
}

}  // namespace

// Finds the key in both address styles. With bucket "b", host "b.example" and path "/a/x" give
// "a/x", and so do host "localhost:9000" and path "/b/a/x". The host is tried first, so on a
// bucket host "/b/a/x" means the key "b/a/x". No match gives an empty string, which judgePut
// refuses.
QString ObjectStoreRules::keyOf(const RecordedRequest &r, const QString &bucket) {
    const QByteArray host = r.header("Host");
    if (host.startsWith(bucket.toUtf8() + '.')) return r.path.mid(1);
    const QString prefix = u'/' + bucket + u'/';
    if (isAddressHost(host) && r.path.startsWith(prefix)) return r.path.mid(prefix.size());
    return {};
}

QByteArray ObjectStoreRules::stringToSign(const RecordedRequest &r, const QString &bucket, const QString &key) {
    QList<QPair<QByteArray, QByteArray>> oss;
    for (const auto &[name, value] : r.headers) {
        const QByteArray lower = name.toLower();
        // Lowered names and trimmed values make the signed text independent of how the client
        // wrote its headers.
        if (lower.startsWith("x-oss-")) oss.append({lower, value.trimmed()});
    }
    // Both sides must sign the headers in the same order, whatever order they were sent in:
    // x-oss-date comes before x-oss-security-token.
    std::sort(oss.begin(), oss.end());
    // An absent header leaves an empty line; its line break has to stay, or the text would differ
    // from the client's.
    QByteArray out =
        r.method + '\n' + r.header("Content-MD5") + '\n' + r.header("Content-Type") + '\n' + requestDate(r) + '\n';
    for (const auto &[name, value] : oss) out += name + ':' + value + '\n';
    // The bucket is part of the resource even when the request named it in the host, and no line
    // break follows.
    out += '/' + bucket.toUtf8() + '/' + key.toUtf8();
    return out;
}

// The message is escaped here, but extra is inserted as it is, so the caller must pass finished
// XML with its content already escaped.
FakeResponse ObjectStoreRules::refuse(int status, const QString &code, const QString &message,
                                      const QByteArray &extra) {
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Code>" + code.toUtf8() +
                            "</Code>\n  <Message>" + xmlEscape(message.toUtf8()) + "</Message>\n" + extra +
                            "  <RequestId>" + kRequestId + "</RequestId>\n</Error>\n";
    return FakeResponse::text(status, body, "application/xml").header("x-oss-request-id", kRequestId);
}

FakeResponse ObjectStoreRules::Refusal::response() const {
    return refuse(status, code, message, extra);
}

QString ObjectStoreRules::Refusal::line() const {
    return QString::number(status) + u' ' + code;
}

FakeResponse ObjectStoreRules::stored(const QByteArray &body, bool withCallback) {
    // The quotes belong to the header value, and the digest is upper-case hex.
    const QByteArray etag = '"' + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toUpper() + '"';
    // A callback is never called out to (nothing leaves loopback); the app server's answer is simulated.
    FakeResponse ok = withCallback ? FakeResponse::json(200, QJsonObject{{"Status", "OK"}}) : FakeResponse(200);
    ok.header("ETag", etag).header("x-oss-request-id", kRequestId);
    return ok;
}

ObjectStoreRules::Verdict ObjectStoreRules::judgePut(const RecordedRequest &r, const QString &bucket,
                                                     const Lookup &lookup,
                                                     const std::function<bool(const QString &)> &exists) {
    Verdict v;
    v.key = keyOf(r, bucket);
    // Worked out apart from the key, because an empty key alone does not tell a missing bucket
    // from a missing object name.
    const bool named = r.header("Host").startsWith(bucket.toUtf8() + '.') || r.path.startsWith(u'/' + bucket + u'/');
    if (!named) {
        v.refusal = Refusal{400, QStringLiteral("InvalidBucketName"), QStringLiteral("The bucket is not named.")};
        return v;
    }
    // Two dots are refused anywhere in the key, so "a..b" fails as well as "../a".
    if (v.key.isEmpty() || v.key.contains(QLatin1String(".."))) {
        v.refusal = Refusal{400, QStringLiteral("InvalidObjectName"), QStringLiteral("The object name is not valid.")};
        return v;
    }
    const QByteArray auth = r.header("Authorization");
    // The form is "OSS <id>:<signature>". Base64 has no colon, so the last one is the separator:
    // in "OSS abc:xyz" it is at 7, the id is the 3 characters from 4, and the signature starts at
    // 8.
    const int colon = auth.lastIndexOf(':');
    if (!auth.startsWith("OSS ") || colon < 0) {
        v.refusal =
            Refusal{403, QStringLiteral("AccessDenied"), QStringLiteral("Authorization is missing or malformed.")};
        return v;
    }
    const std::optional<Issued> issued =
        lookup(QString::fromUtf8(auth.mid(4, colon - 4)), r.header("x-oss-security-token"));
    // The order sets which code a client sees: an expired token is reported as expired even if the
    // signature is wrong too. The signature comes last, as it needs the secret that the lookup
    // returned.
    if (!issued) {
        v.refusal = Refusal{403, QStringLiteral("InvalidAccessKeyId"),
                            QStringLiteral("The OSS Access Key Id you provided does not exist in our records.")};
    } else if (!issued->tokenMatches) {
        v.refusal = Refusal{403, QStringLiteral("InvalidSecurityToken"),
                            QStringLiteral("The security token you provided is invalid.")};
    } else if (issued->expired) {
        v.refusal = Refusal{403, QStringLiteral("SecurityTokenExpired"),
                            QStringLiteral("The security token you provided has expired.")};
    } else if (const QByteArray toSign = stringToSign(r, bucket, v.key);
               auth.mid(colon + 1) !=
               QMessageAuthenticationCode::hash(toSign, issued->secret, QCryptographicHash::Sha1).toBase64()) {
        // The answer carries the text that was signed here, so a client can compare it with its
        // own.
        v.refusal = Refusal{403, QStringLiteral("SignatureDoesNotMatch"),
                            QStringLiteral("The request signature we calculated does not match the signature you "
                                           "provided."),
                            "  <StringToSign>" + xmlEscape(toSign) + "</StringToSign>\n"};
    }
    if (v.refusal) return v;
    // The C locale reads the English day and month names whatever the machine's language. A
    // missing or differently written date gives an invalid value, refused below like a skewed one.
    QDateTime date =
        QLocale::c().toDateTime(QString::fromLatin1(requestDate(r)), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    // The parsed value counts as local time, since 'GMT' is only literal text in the format. This
    // relabels it without shifting: 12:00 stays 12:00, now in UTC. Otherwise the difference would
    // be off by the machine's time zone.
    date.setTimeSpec(Qt::UTC);
    // The request's date is the uploading machine's: compared with this machine's wall clock.
    if (!date.isValid() || qAbs(date.secsTo(QDateTime::currentDateTimeUtc())) > kMaxDateSkewSecs) {
        v.refusal =
            Refusal{403, QStringLiteral("RequestTimeTooSkewed"),
                    QStringLiteral("The difference between the request time and the current time is too large.")};
        return v;
    }
    // The assignment inside the condition is meant: it stores the refusal and tests whether there
    // is one.
    if ((v.refusal = headerRefusal(r, v.key, exists))) return v;
    // An empty result leaves the verdict accepted, and withCallback then tells the caller which
    // success answer to ask stored() for.
    v.refusal = callbackRefusal(r, &v.withCallback);
    return v;
}
