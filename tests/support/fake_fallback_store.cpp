/*
 * Serves class reads over HTTP from an in-memory record list. Requests under the classes path go
 * through one handler, which lets the shared double refuse them first, then spends scripted
 * faults, and otherwise has the double build the answer. The double gets records through a
 * callback that filters the list at call time, so records added after construction are visible.
 */
#include "support/fake_fallback_store.h"

#include <QDateTime>

FakeFallbackStore::FakeFallbackStore(QString appId, QString appKey, QObject *parent)
    : QObject(parent), _double(std::move(appId), std::move(appKey), [this](const QString &className) {
          QList<QJsonObject> out;
          for (const Record &r : std::as_const(_records))
              if (r.className == className) out.append(r.object);
          return out;
      }) {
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
    // Pads the serial to 22 decimal digits after "5f", so ids have 24 characters and stay unique
    // per store: the first ends in 21 zeros and a 1.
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
    // Refusals come before faults, so a refused read counts in _refused but leaves _faultTimes
    // untouched.
    if (const std::optional<FakeResponse> refused = _double.refusal(request)) {
        ++_refused;
        return *refused;
    }
    if (_faultTimes > 0) {
        --_faultTimes;
        if (_faultStatus >= 500)
            return FakeResponse::text(_faultStatus, "<html><body>Bad Gateway</body></html>", "text/html");
        return FallbackStoreDouble::error(_faultStatus, _faultStatus, QStringLiteral("Too many requests."));
    }
    return _double.read(request);
}
