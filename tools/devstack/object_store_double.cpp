/*
 * Answers the HTTP requests of an object store, with credentials and objects kept in the stack's
 * store. issueCredentials() saves a digest of the token and an expiry time but not the secret; a
 * later PUT finds that record by access key id, derives the secret again and lets ObjectStoreRules
 * judge the request. Accepted bodies become blobs, which GET and HEAD read back by key.
 * seedExamples() writes the demo pages as blobs of the same kind, and has to run before the links
 * that examples() builds lead anywhere.
 */
#include "object_store_double.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

#include "demo_model.h"
#include "dev_stack.h"
#include "stack_log.h"
#include "support/object_store_rules.h"

namespace {

const QString kCredentials = QStringLiteral("ossCredentials");

// Each byte becomes two hex digits, so randomHex(10) is 20 characters long.
QString randomHex(int bytes) {
    QByteArray b(bytes, '\0');
    for (char &c : b) c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(b.toHex());
}

QString digest(const QByteArray &value) {
    return QString::fromLatin1(QCryptographicHash::hash(value, QCryptographicHash::Sha256).toHex());
}

// Goes by the ending alone and respects case: a.png is an image, while a.PNG falls through to the
// generic binary type.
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
// Both seedExamples() and examples() walk this table, which keeps the stored folders and the
// gallery links in step. The prompt also selects the page that DemoModel supplies.
const Example kExamples[] = {{"calculator", "计算器", "做一个简单的计算器"},
                             {"clock", "时钟", "做一个显示当前时间的时钟"},
                             {"todo", "待办清单", "做一个可以保存的待办清单"}};

}  // namespace

// Created on first use and then read from the config record. Replacing that record would change
// the secrets derived from it, and clients holding credentials would no longer match. The key is
// used as its 64 hex characters, not as the 32 bytes they spell.
QByteArray ObjectStoreDouble::masterKey() const {
    DevStore &store = _stack->store();
    QJsonObject k = store.get(QStringLiteral("config"), QStringLiteral("ossMasterKey"));
    if (k.isEmpty()) {
        k = QJsonObject{{"key", randomHex(32)}};
        store.put(QStringLiteral("config"), QStringLiteral("ossMasterKey"), k);
    }
    return k.value(QLatin1String("key")).toString().toLatin1();
}

// An HMAC-SHA256 of the access key id under the master key, in Base64. The same id gives the same
// secret each time, so there is no need to store it.
QByteArray ObjectStoreDouble::secretFor(const QString &accessKeyId) const {
    return QMessageAuthenticationCode::hash(accessKeyId.toUtf8(), masterKey(), QCryptographicHash::Sha256).toBase64();
}

QJsonObject ObjectStoreDouble::issueCredentials(const QString &userId) {
    const QString accessKeyId = QStringLiteral("STS.devstack") + randomHex(10);
    const QString token = QStringLiteral("CAIS") + randomHex(32);
    // Counted on the stack's clock, as the check in put() is, so moving that clock forward makes
    // issued credentials run out early.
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
    return ObjectStoreRules::refuse(status, code, message);
}

FakeResponse ObjectStoreDouble::answer(const RecordedRequest &r) {
    if (r.method == "PUT") return put(r);
    // mid(1) drops the leading slash: /examples/clock/ asks for the key examples/clock/.
    if (r.method == "GET" || r.method == "HEAD") return serve(r.path.mid(1));
    return refuse(405, QStringLiteral("MethodNotAllowed"), QStringLiteral("The specified method is not allowed."));
}

FakeResponse ObjectStoreDouble::put(const RecordedRequest &r) {
    // judgePut() gets the store's knowledge through these two callbacks. An unknown access key id
    // gives nullopt; for a known one the result holds the derived secret, whether the token fits
    // its digest, and whether the time is up. The test is strict, so a credential still counts in
    // the exact millisecond of its expiry.
    const auto lookup = [this](const QString &accessKeyId,
                               const QByteArray &token) -> std::optional<ObjectStoreRules::Issued> {
        const QJsonObject issued = _stack->store().get(kCredentials, accessKeyId);
        if (issued.isEmpty()) return std::nullopt;
        return ObjectStoreRules::Issued{secretFor(accessKeyId),
                                        digest(token) == issued.value(QLatin1String("tokenDigest")).toString(),
                                        issued.value(QLatin1String("expireMs")).toInteger() < _stack->nowMs()};
    };
    const auto exists = [this](const QString &key) {
        QByteArray bytes, type;
        return _stack->store().blob(key, &bytes, &type);
    };
    const ObjectStoreRules::Verdict verdict = ObjectStoreRules::judgePut(r, kBucket, lookup, exists);
    // Returns before putBlob(), so a refused upload leaves the store as it was.
    if (verdict.refusal) return verdict.refusal->response();
    // The type sent by the client wins; the key's ending decides only when the header is absent or
    // empty.
    const QByteArray type = r.header("Content-Type").isEmpty() ? contentTypeFor(verdict.key) : r.header("Content-Type");
    _stack->store().putBlob(verdict.key, r.body, type);
    qCInfo(lcDevstack).noquote() << "object stored:" << verdict.key << r.body.size() << "bytes";
    return ObjectStoreRules::stored(r.body, verdict.withCallback);
}

FakeResponse ObjectStoreDouble::serve(const QString &key) const {
    QByteArray bytes, type;
    QString k = key;
    // Folder addresses get their start page: an empty key becomes index.html and examples/clock/
    // becomes examples/clock/index.html.
    if (k.isEmpty() || k.endsWith(u'/')) k += QStringLiteral("index.html");
    if (k.contains(QLatin1String("..")) || !_stack->store().blob(k, &bytes, &type))
        return refuse(404, QStringLiteral("NoSuchKey"), QStringLiteral("The specified key does not exist."));
    return FakeResponse::text(200, bytes, type.isEmpty() ? contentTypeFor(k) : type);
}

void ObjectStoreDouble::seedExamples() {
    // Matches a file name alone on its line, followed by a fenced block with a language word. From
    // "index.html", "```html", the page and "```" it captures index.html and the page. The lazy
    // .*? ends at the first closing fence that fills a line, so several files in one answer stay
    // apart.
    static const QRegularExpression block(
        QStringLiteral("^(\\S+)\\n```\\w+\\n(.*?)\\n```$"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    for (const Example &e : kExamples) {
        const QString folder = QStringLiteral("examples/") + QLatin1String(e.folder) + u'/';
        QByteArray existing, type;
        // The start page stands for the whole folder: if it is there, the example is skipped, and
        // a restart on a kept store does not overwrite it.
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
        // The md5 member is filled with the first 32 characters of the URL's SHA-256. It has the
        // length of an MD5 in hex and stays the same as long as the URL does.
        out.append(QJsonObject{{"userId", "devstack"},
                               {"title", QString::fromUtf8(e.title)},
                               {"contentUrl", url},
                               {"mainPrompt", QString::fromUtf8(e.prompt)},
                               {"md5", digest(url.toUtf8()).left(32)},
                               {"useModel", "gpt-5.6-terra"}});
    }
    return out;
}
