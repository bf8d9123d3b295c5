#include "support/fake_fallback_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

FakeResponse lcError(int status, int code, const QString &message) {
    return FakeResponse::json(status, QJsonObject{{"code", code}, {"error", message}});
}

}  // namespace

FakeFallbackStore::FakeFallbackStore(QString appId, QString appKey, QObject *parent)
    : QObject(parent), _appId(std::move(appId)), _appKey(std::move(appKey)) {
    _server.handle("GET", QStringLiteral("/1.1/classes/"),
                   [this](const RecordedRequest &request) { return answer(request); });
}

bool FakeFallbackStore::start() {
    return _server.start();
}

QString FakeFallbackStore::endpoint() const {
    return _server.baseUrl().toString();
}

void FakeFallbackStore::addRecord(const QString &className, const QJsonObject &fields) {
    QJsonObject object = fields;
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    object.insert(QStringLiteral("objectId"), QStringLiteral("5f%1").arg(++_serial, 22, 10, QLatin1Char('0')));
    object.insert(QStringLiteral("createdAt"), now);
    object.insert(QStringLiteral("updatedAt"), now);
    _records.append({className, object});
}

void FakeFallbackStore::setInitJson(const QString &text) {
    _records.removeIf([](const Record &r) { return r.className == QLatin1String("LumoInit"); });
    addRecord(QStringLiteral("LumoInit"), QJsonObject{{"type", 1}, {"InitJson", text}});
}

void FakeFallbackStore::fail(int status, int times) {
    _faultStatus = status;
    _faultTimes = times;
}

FakeResponse FakeFallbackStore::answer(const RecordedRequest &request) {
    const QByteArray key = request.header("X-LC-Key");
    const bool keyOk = key == _appKey.toUtf8() || key == (_appKey + QStringLiteral(",master")).toUtf8();
    if (request.header("X-LC-Id") != _appId.toUtf8() || !keyOk) {
        ++_refused;
        return lcError(401, 401, QStringLiteral("Unauthorized."));
    }
    if (_faultTimes > 0) {
        --_faultTimes;
        if (_faultStatus >= 500)
            return FakeResponse::text(_faultStatus, "<html><body>Bad Gateway</body></html>", "text/html");
        return lcError(_faultStatus, _faultStatus, QStringLiteral("Too many requests."));
    }

    const QString className = request.path.mid(QStringLiteral("/1.1/classes/").size());
    if (className.isEmpty() || className.contains(QLatin1Char('/')))
        return lcError(404, 101, QStringLiteral("Class or object doesn't exists."));

    QJsonObject where;
    if (request.query.hasQueryItem(QStringLiteral("where"))) {
        QJsonParseError error{};
        const QJsonDocument parsed =
            QJsonDocument::fromJson(request.queryItem(QStringLiteral("where")).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !parsed.isObject())
            return lcError(400, 107, QStringLiteral("Malformed json object. A json dictionary is expected."));
        where = parsed.object();
    }
    int limit = 100;
    if (request.query.hasQueryItem(QStringLiteral("limit"))) {
        limit = request.queryItem(QStringLiteral("limit")).toInt();
        if (limit < 1 || limit > 1000) limit = 100;
    }

    QJsonArray results;
    for (const Record &record : std::as_const(_records)) {
        if (record.className != className) continue;
        bool matches = true;
        for (auto it = where.constBegin(); it != where.constEnd() && matches; ++it)
            matches = record.object.value(it.key()) == it.value();
        if (matches && results.size() < limit) results.append(record.object);
    }
    return FakeResponse::json(200, QJsonObject{{"results", results}});
}
