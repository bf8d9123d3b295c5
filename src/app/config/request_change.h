#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>

#include "zhttp/zhttp.h"

#include "app/config/remote_config_cache.h"

struct DeploymentSettings;

// Set the first time the fallback store delivers a document during this run; from then on the
// refresh pass no longer asks the backend for the configuration.
bool fallbackConfigFetched();
void setFallbackConfigFetched(bool fetched);

// Reads the configuration document from the LeanCloud-style fallback store named by the deployment
// settings, keeping the last good text in the RemoteConfigCache for times without network.
class RequestChange {
public:
    // The largest document kept as the cached one.
    static constexpr qsizetype kMaxCachedChars = RemoteConfigCache::kMaxChars;
    static inline const QString kStorePath = QStringLiteral("/1.1/classes/LumoInit");
    static inline const QString kWhere = QStringLiteral("{\"type\": 1}");

    // Connect and receive limits of the store; tests shorten them.
    static HttpTimeouts timeouts();
    static void setTimeouts(HttpTimeouts timeouts);

    // The document text ("InitJson" of the first result, line feeds removed), or the cached text
    // when the store answers with another status or cannot be reached. Throws the request's
    // HttpError only when it failed and nothing is cached. Both must outlive the request.
    static QCoro::Task<QString> initRequest(RemoteConfigCache *cache, const DeploymentSettings *deployment);

    // The text cached by an earlier load of this deployment's store ("" when none); a text cached
    // from another store is dropped here.
    static QString cachedDocument(RemoteConfigCache &cache, const DeploymentSettings &settings);

    // The document as a log line: "InvitePassCode" hidden; a text that is not JSON by its size.
    static QString loggable(const QString &document);
};
