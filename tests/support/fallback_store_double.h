#pragma once

// The LeanCloud-style storage service (REST 1.1) as the app and the official SDK speak to it,
// shared by the tests' FakeFallbackStore and the demo stack: X-LC-Id with either X-LC-Key (the key,
// or the master key followed by ",master") or X-LC-Sign ("<md5(timestamp + key)>,<timestamp>"),
// GET /1.1/classes/<class>?where=<JSON>&limit=&skip= (plain equality) answered {"results": [...]},
// and GET /1.1/classes/<class>/<objectId>. Errors in the service's {"code", "error"} shape.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "support/fake_http_server.h"

class FallbackStoreDouble {
public:
    // The records of a class, each with objectId, createdAt and updatedAt.
    using Records = std::function<QList<QJsonObject>(const QString &className)>;

    FallbackStoreDouble(QString appId, QString appKey, Records records);

    // 401 for a request without the application's id and a valid key or signature.
    std::optional<FakeResponse> refusal(const RecordedRequest &request) const;
    // The answer to an accepted request.
    FakeResponse read(const RecordedRequest &request) const;
    FakeResponse answer(const RecordedRequest &request) const;

    static FakeResponse error(int status, int code, const QString &message);

private:
    bool signatureMatches(const QByteArray &sign) const;

    QString _appId;
    QString _appKey;
    Records _records;
};
