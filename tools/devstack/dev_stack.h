#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/settings/deployment_settings.h"
#include "dev_store.h"
#include "support/fake_http_server.h"

class OpenAiDouble;
class DemoAppwrite;
class ObjectStoreDouble;
class FallbackStoreDouble;

struct DevStackOptions {
    QString dataDir;       // "" keeps everything in memory
    int portBase = 38100;  // services on portBase + 1 .. portBase + 7; 0: a free block chosen at start
    int paceMs = 33;       // between two streamed pieces (about 30 a second)
    qint64 dailyFreeCoins = 20000;
    QStringList demoKeys{QStringLiteral("sk-xingyu-demo")};  // model keys valid besides the issued ones
    qint64 clockOffsetMs = 0;  // the stack's clock runs this far ahead of the machine's (demos of the next day)
    // The stack's clock stands at this moment (ms since the epoch) instead of following the
    // machine's, so day-dependent behaviour does not depend on when a test runs; moved only by
    // the offset and the control route.
    std::optional<qint64> fixedClockMs;
    QString announceVersion;  // "" keeps the app's own version; else the newest version offered
    bool guide = false;       // the ravo guide is switched on
};

// One local process that doubles every external service of the app on 127.0.0.1:
//   +1 OpenAI-style proxy, +2 security proxy, +3 web search, +4 Appwrite (/v1),
//   +5 LeanCloud-style fallback store, +6 object store, +7 the maker's website (share pages).
// A development double, never a production server.
class DevStack : public QObject {
    Q_OBJECT
public:
    enum Port { Proxy = 1, SecurityProxy, WebSearch, Appwrite, FallbackStore, ObjectStore, Website };

    explicit DevStack(DevStackOptions options, QObject *parent = nullptr);
    ~DevStack() override;

    // Opens the store and listens on every port; false with a reason when one cannot listen. With
    // port base 0 it takes the first free block of seven ports it finds (below the ephemeral range)
    // and options().portBase tells which.
    bool start(QString *error);
    void stop();

    const DevStackOptions &options() const { return _options; }
    DevStore &store() { return _store; }
    QString baseUrl(Port port) const;  // "http://127.0.0.1:<portBase + port>"

    // The stack's own clock: the machine's time (or the fixed moment) plus the development offset. Days of the coin
    // refill, session and credential lifetimes and code expiries all follow it.
    qint64 nowMs() const;
    QDateTime now() const;  // local time, as the backend's day boundary is local
    // Moves the clock forward (or back); the offset is bounded to one year either way.
    void advanceClock(qint64 ms);
    qint64 clockOffsetMs() const { return _clockOffsetMs; }
    static constexpr qint64 kMaxClockOffsetMs = 366LL * 24 * 3600 * 1000;

    // The deployment settings that point the app and the CLI at this stack.
    static DeploymentSettings deploymentFor(int portBase);
    DeploymentSettings deployment() const { return deploymentFor(_options.portBase); }
    // The configuration document ("InitJson") that the fallback store and Init-Request hand out.
    QString configDocument() const;

    OpenAiDouble &openAi() { return *_openAi; }
    ObjectStoreDouble &objectStore() { return *_objects; }

private:
    bool listen(int portBase);
    QList<QJsonObject> fallbackRecords(const QString &className) const;
    FakeResponse webSearch(const RecordedRequest &request) const;
    FakeResponse website(const RecordedRequest &request) const;
    // A package of the announced version: a few MB streamed slowly enough to watch its progress.
    static FakeResponse packageDownload();

    DevStackOptions _options;
    qint64 _clockOffsetMs = 0;
    DevStore _store;
    FakeHttpServer _proxy, _securityProxy, _search, _appwriteServer, _fallback, _objectServer, _site;
    std::unique_ptr<OpenAiDouble> _openAi;
    std::unique_ptr<DemoAppwrite> _appwrite;
    std::unique_ptr<ObjectStoreDouble> _objects;
    std::unique_ptr<FallbackStoreDouble> _fallbackStore;
};
