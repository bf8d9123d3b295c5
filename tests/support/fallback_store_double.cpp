/*
 * Answers read requests of a REST storage service from records that a callback supplies. answer()
 * first checks the application's id and key or signature, then lets read() find one object or
 * filter a class. read() does no credential check itself, so a caller using it directly has to
 * call refusal() first.
 */
#include "support/fallback_store_double.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// The trailing slash makes the rest of the path begin with the class name.
const QString kClasses = QStringLiteral("/1.1/classes/");
}  // namespace

FallbackStoreDouble::FallbackStoreDouble(QString appId, QString appKey, Records records)
    : _appId(std::move(appId)), _appKey(std::move(appKey)), _records(std::move(records)) {}

FakeResponse FallbackStoreDouble::error(int status, int code, const QString &message) {
    // The HTTP status and the service's own code are separate numbers: a missing object is status
    // 404 with code 101 in the body.
    return FakeResponse::json(status, QJsonObject{{"code", code}, {"error", message}});
}

bool FallbackStoreDouble::signatureMatches(const QByteArray &sign) const {
    const QList<QByteArray> parts = sign.split(',');
    // A master signature (",master") would need the master key, which a client never holds.
    if (parts.size() != 2 || parts[1].isEmpty()) return false;
    // The digest covers the timestamp exactly as received, followed by the key. toHex() writes
    // lower case, so the received digest is lowered before comparing.
    const QByteArray expected = QCryptographicHash::hash(parts[1] + _appKey.toUtf8(), QCryptographicHash::Md5).toHex();
    return parts[0].toLower() == expected;
}

std::optional<FakeResponse> FallbackStoreDouble::refusal(const RecordedRequest &r) const {
    const QByteArray key = r.header("X-LC-Key");
    const QByteArray sign = r.header("X-LC-Sign");
    // A key header decides alone when it is present: a wrong key is refused even beside a valid
    // signature.
    const bool keyOk = !key.isEmpty() ? key == _appKey.toUtf8() : !sign.isEmpty() && signatureMatches(sign);
    if (r.header("X-LC-Id") != _appId.toUtf8() || !keyOk) return error(401, 401, QStringLiteral("Unauthorized."));
    return std::nullopt;
}

FakeResponse FallbackStoreDouble::answer(const RecordedRequest &r) const {
    if (const std::optional<FakeResponse> refused = refusal(r)) return *refused;
    return read(r);
}

FakeResponse FallbackStoreDouble::read(const RecordedRequest &r) const {
    // "/1.1/classes/Note/42" gives {"Note", "42"}, one object, and "/1.1/classes/Note" gives a
    // query. A path outside the prefix gives an empty list and so a 404.
    const QStringList parts = r.path.startsWith(kClasses) ? r.path.mid(kClasses.size()).split(u'/') : QStringList();
    if (r.method != "GET" || parts.isEmpty() || parts.size() > 2 || parts[0].isEmpty())
        return error(404, 101, QStringLiteral("Class or object doesn't exists."));
    // The callback runs for each read, so the answer follows whatever records it returns at that
    // moment.
    const QList<QJsonObject> records = _records(parts[0]);
    if (parts.size() == 2) {
        for (const QJsonObject &record : records)
            if (record.value(QLatin1String("objectId")).toString() == parts[1]) return FakeResponse::json(200, record);
        return error(404, 101, QStringLiteral("Object not found."));
    }
    QJsonObject where;
    // Without "where" the filter stays empty and matches each record; a "where" that is present
    // but empty is malformed and gets 400.
    if (r.query.hasQueryItem(QStringLiteral("where"))) {
        QJsonParseError parseError{};
        const QJsonDocument parsed =
            QJsonDocument::fromJson(r.queryItem(QStringLiteral("where")).toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !parsed.isObject())
            return error(400, 107, QStringLiteral("Malformed json object. A json dictionary is expected."));
        where = parsed.object();
    }
    int limit = 100;
    if (r.query.hasQueryItem(QStringLiteral("limit"))) {
        // Text that is not a number reads as 0 and falls back to 100, as does 5000; 1000 is kept.
        limit = r.queryItem(QStringLiteral("limit")).toInt();
        if (limit < 1 || limit > 1000) limit = 100;
    }
    int skip = std::max(0, r.queryItem(QStringLiteral("skip")).toInt());
    QJsonArray results;
    for (const QJsonObject &record : records) {
        bool matches = true;
        // A record lacking the member yields an undefined value, which equals no JSON value, so it
        // does not match.
        for (auto it = where.constBegin(); it != where.constEnd() && matches; ++it)
            matches = record.value(it.key()) == it.value();
        if (!matches) continue;
        // Skipping happens after filtering and counts matches only: with matches A, B, C, D, skip
        // 1 and limit 2 return B and C.
        if (skip > 0) {
            --skip;
            continue;
        }
        if (results.size() < limit) results.append(record);
    }
    return FakeResponse::json(200, QJsonObject{{"results", results}});
}
