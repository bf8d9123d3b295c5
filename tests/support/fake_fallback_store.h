#pragma once

// A LeanCloud-style REST storage service on FakeHttpServer (the FallbackStoreDouble the demo stack
// shares) over records in memory, with scripted faults; the app reads the configuration class
// "LumoInit" from it.
//
//   FakeFallbackStore store("app-id", "app-key");
//   QVERIFY(store.start());
//   store.setInitJson(R"({"Porxy": "http://127.0.0.1:1"})");   // the record {"type": 1, "InitJson": ...}
//   store.fail(500, 2);                                           // the next two reads get a gateway 500

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include "support/fake_http_server.h"
#include "support/fallback_store_double.h"

class FakeFallbackStore : public QObject {
    Q_OBJECT
public:
    FakeFallbackStore(QString appId, QString appKey, QObject *parent = nullptr);

    bool start();
    QString endpoint() const;  // http://127.0.0.1:<port>
    FakeHttpServer &server() { return _server; }

    // Adds a record to a class; objectId, createdAt and updatedAt are filled in.
    void addRecord(const QString &className, const QJsonObject &fields);
    // Replaces the "LumoInit" records by one {"type": 1, "InitJson": text}.
    void setInitJson(const QString &text);
    void clearRecords() { _records.clear(); }

    // The next `times` reads answer with this status: 5xx as a non-JSON gateway page, others in the
    // service's JSON error shape.
    void fail(int status, int times = 1);

    // Reads that reached a class (accepted or refused).
    QList<RecordedRequest> reads() const { return _server.requestsTo("GET", QStringLiteral("/1.1/classes/LumoInit")); }
    int refusedReads() const { return _refused; }

private:
    FakeResponse answer(const RecordedRequest &request);

    FakeHttpServer _server;
    struct Record {
        QString className;
        QJsonObject object;
    };
    QList<Record> _records;
    FallbackStoreDouble _double;
    int _serial = 0;
    int _faultStatus = 0;
    int _faultTimes = 0;
    int _refused = 0;
};
