#include "ai_chat/repository/auto_code/oss_client.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QCoroNetworkReply>
#include <algorithm>

#include "ai_chat/repository/repository_log.h"

namespace {

struct ErrorBody {
    QString code;
    QString message;
};

// Picks the Code and Message elements out of the answer at whatever depth they stand. A body that
// is not XML puts the reader into an error state, which also makes atEnd() true, so the loop ends
// and fields not found stay empty.
ErrorBody parseErrorBody(const QByteArray &xml) {
    ErrorBody out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (reader.name() == u"Code")
            out.code = reader.readElementText();
        else if (reader.name() == u"Message")
            out.message = reader.readElementText();
    }
    return out;
}

// Where the request goes and which Host it names. A loopback or IP endpoint (local stacks, tests)
// cannot carry the bucket as a DNS label, so it is connected to directly and the bucket host is
// sent as the Host header.
struct Target {
    QUrl url;
    QByteArray hostHeader;
};

Target targetFor(const OssCredentials &c, const QString &key) {
    const QString endpointText =
        c.ossEndpoint.contains(u"://") ? c.ossEndpoint : QStringLiteral("https://") + c.ossEndpoint;
    const QUrl endpoint(endpointText);
    const QString host = endpoint.host();
    const int port = endpoint.port();
    const bool direct = !QHostAddress(host).isNull() || host == u"localhost";
    const QString portPart = port > 0 ? u':' + QString::number(port) : QString();
    const QString bucketHost = c.bucketName + u'.' + host;
    const QByteArray path = QUrl::toPercentEncoding(key, "/");
    const QString base = endpoint.scheme() + QStringLiteral("://") + (direct ? host : bucketHost) + portPart + u'/';
    return Target{QUrl::fromEncoded(base.toUtf8() + path, QUrl::StrictMode), (bucketHost + portPart).toUtf8()};
}

}  // namespace

OssClient::OssClient(QObject *parent) : QObject(parent), _nam(new QNetworkAccessManager(this)) {}

OssClient::~OssClient() = default;

void OssClient::init(OssCredentials credentials) {
    // May be called again, for instance with refreshed credentials; requests already sent keep the
    // headers they were signed with.
    _credentials = std::move(credentials);
    _initialised = true;
}

QString OssClient::contentTypeFor(const QString &fileName) {
    static const QHash<QString, QString> known = {
        {"html", "text/html"},
        {"htm", "text/html"},
        {"css", "text/css"},
        {"js", "application/javascript"},
        {"mjs", "application/javascript"},
        {"json", "application/json"},
        {"txt", "text/plain"},
        {"py", "text/x-python"},
        {"xml", "application/xml"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"ico", "image/x-icon"},
        {"wasm", "application/wasm"},
        {"mp3", "audio/mpeg"},
        {"mp4", "video/mp4"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
    };
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty()) return QStringLiteral("application/octet-stream");
    if (auto it = known.find(suffix); it != known.end()) return it.value();
    const auto mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return mime.isDefault() ? QStringLiteral("application/octet-stream") : mime.name();
}

QByteArray OssClient::sign(const QByteArray &secret, const QByteArray &stringToSign) {
    // Qt takes the message before the key, the reverse of this method's own order. Swapped
    // arguments would still compile but give a wrong signature.
    return QMessageAuthenticationCode::hash(stringToSign, secret, QCryptographicHash::Sha1).toBase64();
}

QByteArray OssClient::stringToSign(const QByteArray &verb, const QByteArray &contentMd5, const QByteArray &contentType,
                                   const QByteArray &date, const QList<QPair<QByteArray, QByteArray>> &headers,
                                   const QString &bucket, const QString &key) {
    // Only x-oss-* headers are signed, with lower-case names and trimmed values, sorted by name.
    // The service rebuilds the same text to check the signature, so a difference of one byte gets
    // the request refused.
    QList<QPair<QByteArray, QByteArray>> oss;
    for (const auto &[name, value] : headers) {
        const QByteArray lower = name.toLower();
        if (lower.startsWith("x-oss-")) oss.append({lower, value.trimmed()});
    }
    std::sort(oss.begin(), oss.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QByteArray out = verb + '\n' + contentMd5 + '\n' + contentType + '\n' + date + '\n';
    for (const auto &[name, value] : oss) out += name + ':' + value + '\n';
    out += '/' + bucket.toUtf8() + '/' + key.toUtf8();
    return out;
}

QByteArray OssClient::httpDate(const QDateTime &utc) {
    // The C locale keeps day and month names English whatever language the device uses.
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

QCoro::Task<> OssClient::putObjectFromFile(QString key, QString filePath, OssCallback callback) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) throw OssError(0, QStringLiteral("FileUnreadable"), filePath);
    // The whole file is held in memory, because its MD5 has to be known before the request headers
    // are sent.
    const QByteArray bytes = file.readAll();
    file.close();
    co_await putObject(key, bytes, contentTypeFor(filePath), callback);
}

QCoro::Task<> OssClient::putObject(QString key, QByteArray bytes, QString contentType, OssCallback callback) {
    if (!_initialised) throw OssError(0, QStringLiteral("NotInitialised"), QStringLiteral("no credentials"));
    const OssCredentials c = _credentials;
    const Target target = targetFor(c, key);
    const QByteArray date = httpDate(QDateTime::currentDateTimeUtc());
    const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64();
    const QByteArray type = contentType.toUtf8();

    QList<QPair<QByteArray, QByteArray>> ossHeaders = {
        {"x-oss-security-token", c.securityToken.toUtf8()},
        {"x-oss-object-acl", "private"},
        {"x-oss-storage-class", "Standard"},
        {"x-oss-forbid-overwrite", "false"},
    };
    if (!callback.url.isEmpty()) {
        const QJsonObject description{
            {"callbackUrl", callback.url}, {"callbackBody", callback.body}, {"callbackBodyType", callback.bodyType}};
        ossHeaders.append({"x-oss-callback", QJsonDocument(description).toJson(QJsonDocument::Compact).toBase64()});
        if (!callback.variables.isEmpty())
            ossHeaders.append(
                {"x-oss-callback-var", QJsonDocument(callback.variables).toJson(QJsonDocument::Compact).toBase64()});
    }
    const QByteArray toSign = stringToSign("PUT", md5, type, date, ossHeaders, c.bucketName, key);
    const QByteArray authorization = "OSS " + c.accessKeyId.toUtf8() + ':' + sign(c.accessKeySecret.toUtf8(), toSign);

    QNetworkRequest request(target.url);
    request.setRawHeader("Host", target.hostHeader);
    request.setRawHeader("Date", date);
    request.setRawHeader("Content-MD5", md5);
    request.setHeader(QNetworkRequest::ContentTypeHeader, type);
    request.setRawHeader("Authorization", authorization);
    for (const auto &[name, value] : ossHeaders) request.setRawHeader(name, value);
    request.setTransferTimeout(int(kConnectTimeout.count()));

    QPointer<QNetworkReply> reply = _nam->put(request, bytes);
    co_await qCoro(reply.data()).waitForFinished();
    if (!reply) throw OssError(0, QStringLiteral("Aborted"), QStringLiteral("request dropped"));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const auto networkError = reply->error();
    const QByteArray requestId = reply->rawHeader("x-oss-request-id");
    reply->deleteLater();

    // 203: the object is stored, only the callback failed.
    if (status == 200 || status == 203) {
        qCDebug(lcObjectStorage) << "object stored" << key << "status" << status << "request" << requestId;
        co_return;
    }
    if (status == 0) {
        qCWarning(lcObjectStorage) << "object upload failed" << key << "network error" << networkError;
        throw OssError(0, QStringLiteral("NetworkError"), QString::number(int(networkError)));
    }
    const ErrorBody error = parseErrorBody(body);
    qCWarning(lcObjectStorage) << "object upload refused" << key << status << error.code << error.message << "request"
                               << requestId;
    throw OssError(status, error.code, error.message);
}
