#include "object_store_double.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

#include "demo_model.h"
#include "dev_stack.h"
#include "stack_log.h"

namespace {

const QString kCredentials = QStringLiteral("ossCredentials");
constexpr qint64 kMaxDateSkewSecs = 15 * 60;

QString randomHex(int bytes) {
    QByteArray b(bytes, '\0');
    for (char &c : b) c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(b.toHex());
}

QString digest(const QByteArray &value) {
    return QString::fromLatin1(QCryptographicHash::hash(value, QCryptographicHash::Sha256).toHex());
}

QByteArray contentTypeFor(const QString &key) {
    if (key.endsWith(QLatin1String(".html"))) return "text/html; charset=utf-8";
    if (key.endsWith(QLatin1String(".css"))) return "text/css; charset=utf-8";
    if (key.endsWith(QLatin1String(".js"))) return "application/javascript; charset=utf-8";
    if (key.endsWith(QLatin1String(".png"))) return "image/png";
    if (key.endsWith(QLatin1String(".json"))) return "application/json";
    return "application/octet-stream";
}

struct Example {
    const char *folder;
    const char *title;
    const char *prompt;
};
const Example kExamples[] = {{"calculator", "计算器", "做一个简单的计算器"},
                             {"clock", "时钟", "做一个显示当前时间的时钟"},
                             {"todo", "待办清单", "做一个可以保存的待办清单"}};

}  // namespace

QByteArray ObjectStoreDouble::masterKey() const {
    DevStore &store = _stack->store();
    QJsonObject k = store.get(QStringLiteral("config"), QStringLiteral("ossMasterKey"));
    if (k.isEmpty()) {
        k = QJsonObject{{"key", randomHex(32)}};
        store.put(QStringLiteral("config"), QStringLiteral("ossMasterKey"), k);
    }
    return k.value(QLatin1String("key")).toString().toLatin1();
}

QByteArray ObjectStoreDouble::secretFor(const QString &accessKeyId) const {
    return QMessageAuthenticationCode::hash(accessKeyId.toUtf8(), masterKey(), QCryptographicHash::Sha256).toBase64();
}

QJsonObject ObjectStoreDouble::issueCredentials(const QString &userId) {
    const QString accessKeyId = QStringLiteral("STS.devstack") + randomHex(10);
    const QString token = QStringLiteral("CAIS") + randomHex(32);
    const qint64 expire = _stack->nowMs() + kCredentialLifetimeMs;
    _stack->store().put(kCredentials, accessKeyId,
                        QJsonObject{{"userId", userId}, {"tokenDigest", digest(token.toUtf8())}, {"expireMs", expire}});
    return {{"accessKeyId", accessKeyId},
            {"accessKeySecret", QString::fromLatin1(secretFor(accessKeyId))},
            {"securityToken", token},
            {"expiration",
             QDateTime::fromMSecsSinceEpoch(expire, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))},
            {"ossEndpoint", _stack->baseUrl(DevStack::ObjectStore)},
            {"bucketName", kBucket}};
}

FakeResponse ObjectStoreDouble::refuse(int status, const QString &code, const QString &message) const {
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Code>" + code.toUtf8() +
                            "</Code>\n  <Message>" + message.toUtf8() +
                            "</Message>\n  <RequestId>DEVSTACK0000000000000</RequestId>\n</Error>\n";
    return FakeResponse::text(status, body, "application/xml");
}

FakeResponse ObjectStoreDouble::answer(const RecordedRequest &r) {
    if (r.method == "PUT") return put(r);
    if (r.method == "GET" || r.method == "HEAD") return serve(r.path.mid(1));
    return refuse(405, QStringLiteral("MethodNotAllowed"), QStringLiteral("The specified method is not allowed."));
}

FakeResponse ObjectStoreDouble::put(const RecordedRequest &r) {
    const QString key = r.path.mid(1);
    if (key.isEmpty() || key.contains(QLatin1String("..")))
        return refuse(400, QStringLiteral("InvalidObjectName"), QStringLiteral("The object name is not valid."));
    if (!r.header("Host").startsWith(kBucket.toUtf8() + '.'))
        return refuse(400, QStringLiteral("InvalidBucketName"),
                      QStringLiteral("The bucket is not in the Host header."));
    const QByteArray auth = r.header("Authorization");
    const int colon = auth.lastIndexOf(':');
    if (!auth.startsWith("OSS ") || colon < 0)
        return refuse(403, QStringLiteral("AccessDenied"), QStringLiteral("Authorization is missing or malformed."));
    const QString accessKeyId = QString::fromUtf8(auth.mid(4, colon - 4));
    const QJsonObject issued = _stack->store().get(kCredentials, accessKeyId);
    if (issued.isEmpty())
        return refuse(403, QStringLiteral("InvalidAccessKeyId"),
                      QStringLiteral("The OSS Access Key Id you provided does not exist in our records."));
    if (digest(r.header("x-oss-security-token")) != issued.value(QLatin1String("tokenDigest")).toString())
        return refuse(403, QStringLiteral("InvalidSecurityToken"),
                      QStringLiteral("The security token you provided is invalid."));
    if (issued.value(QLatin1String("expireMs")).toInteger() < _stack->nowMs())
        return refuse(403, QStringLiteral("SecurityTokenExpired"),
                      QStringLiteral("The security token you provided has expired."));

    QList<QPair<QByteArray, QByteArray>> oss;
    for (const auto &[name, value] : r.headers) {
        const QByteArray lower = name.toLower();
        if (lower.startsWith("x-oss-")) oss.append({lower, value.trimmed()});
    }
    std::sort(oss.begin(), oss.end());
    QByteArray toSign =
        r.method + '\n' + r.header("Content-MD5") + '\n' + r.header("Content-Type") + '\n' + r.header("Date") + '\n';
    for (const auto &[name, value] : oss) toSign += name + ':' + value + '\n';
    toSign += '/' + kBucket.toUtf8() + '/' + key.toUtf8();
    const QByteArray expected =
        QMessageAuthenticationCode::hash(toSign, secretFor(accessKeyId), QCryptographicHash::Sha1).toBase64();
    if (auth.mid(colon + 1) != expected)
        return refuse(403, QStringLiteral("SignatureDoesNotMatch"),
                      QStringLiteral("The request signature we calculated does not match the signature you provided."));
    QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(r.header("Date")),
                                             QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    date.setTimeSpec(Qt::UTC);
    // The request's date is the uploading machine's: compared with this machine's wall clock, not
    // the stack's shifted one.
    if (!date.isValid() || qAbs(date.secsTo(QDateTime::currentDateTimeUtc())) > kMaxDateSkewSecs)
        return refuse(403, QStringLiteral("RequestTimeTooSkewed"),
                      QStringLiteral("The difference between the request time and the current time is too large."));
    const QByteArray md5 = r.header("Content-MD5");
    if (!md5.isEmpty() && md5 != QCryptographicHash::hash(r.body, QCryptographicHash::Md5).toBase64())
        return refuse(400, QStringLiteral("InvalidDigest"),
                      QStringLiteral("The Content-MD5 you specified did not match what we received."));

    const QByteArray type = r.header("Content-Type").isEmpty() ? contentTypeFor(key) : r.header("Content-Type");
    _stack->store().putBlob(key, r.body, type);
    qCInfo(lcDevstack).noquote() << "object stored:" << key << r.body.size() << "bytes";
    FakeResponse ok(200);
    if (!r.header("x-oss-callback").isEmpty()) ok.jsonBody(QJsonObject{{"Status", "OK"}});
    ok.header("ETag", '"' + QCryptographicHash::hash(r.body, QCryptographicHash::Md5).toHex().toUpper() + '"');
    return ok;
}

FakeResponse ObjectStoreDouble::serve(const QString &key) const {
    QByteArray bytes, type;
    QString k = key;
    if (k.isEmpty() || k.endsWith(u'/')) k += QStringLiteral("index.html");
    if (k.contains(QLatin1String("..")) || !_stack->store().blob(k, &bytes, &type))
        return refuse(404, QStringLiteral("NoSuchKey"), QStringLiteral("The specified key does not exist."));
    return FakeResponse::text(200, bytes, type.isEmpty() ? contentTypeFor(k) : type);
}

void ObjectStoreDouble::seedExamples() {
    static const QRegularExpression block(
        QStringLiteral("^(\\S+)\\n```\\w+\\n(.*?)\\n```$"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    for (const Example &e : kExamples) {
        const QString folder = QStringLiteral("examples/") + QLatin1String(e.folder) + u'/';
        QByteArray existing, type;
        if (_stack->store().blob(folder + QStringLiteral("index.html"), &existing, &type)) continue;
        auto it = block.globalMatch(DemoModel::pageFor(QString::fromUtf8(e.prompt)));
        while (it.hasNext()) {
            const auto m = it.next();
            _stack->store().putBlob(folder + m.captured(1), m.captured(2).toUtf8(), contentTypeFor(m.captured(1)));
        }
    }
}

QList<QJsonObject> ObjectStoreDouble::examples() const {
    QList<QJsonObject> out;
    for (const Example &e : kExamples) {
        const QString url = _stack->baseUrl(DevStack::ObjectStore) + QStringLiteral("/examples/") +
                            QLatin1String(e.folder) + QStringLiteral("/index.html");
        out.append(QJsonObject{{"userId", "devstack"},
                               {"title", QString::fromUtf8(e.title)},
                               {"contentUrl", url},
                               {"mainPrompt", QString::fromUtf8(e.prompt)},
                               {"md5", digest(url.toUtf8()).left(32)},
                               {"useModel", "gpt-3.5-turbo"}});
    }
    return out;
}
