/*
 * Fetches the configuration document over HTTP from the deployment's store, with the text cached
 * earlier as the fallback. A request reads the cache first, sends one GET and sorts the outcome: a
 * usable answer is cached, marks the run as fetched and is returned, while other outcomes give
 * back the cached text. With an empty cache, an unreachable store or a 200 answer without a
 * document throws, but another status returns the empty text. The fetched mark and the time-outs
 * are shared by all requests of the process.
 */
#include "app/config/request_change.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "app/config/config_log.h"
#include "app/settings/deployment_settings.h"

using namespace std::chrono_literals;

namespace {

bool gFallbackConfigFetched = false;
// Read when a request starts and builds its client, so set new values before calling
// initRequest().
HttpTimeouts gTimeouts{.connect = 15s, .receive = 15s, .send = 15s};

// "InitJson" of the first record, or none when the answer does not have that shape.
std::optional<QString> initJsonOf(const QByteArray &body) {
    // Broken JSON gives a null document whose lookups yield empty values, so the test for an empty
    // array covers that case too.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonArray results = document.object().value(QLatin1String("results")).toArray();
    if (results.isEmpty()) return std::nullopt;
    const QJsonValue text = results.first().toObject().value(QLatin1String("InitJson"));
    // An empty string counts as no record, which keeps it from replacing a good cached text.
    if (!text.isString() || text.toString().isEmpty()) return std::nullopt;
    return text.toString();
}

}  // namespace

bool fallbackConfigFetched() {
    return gFallbackConfigFetched;
}
void setFallbackConfigFetched(bool fetched) {
    gFallbackConfigFetched = fetched;
}

HttpTimeouts RequestChange::timeouts() {
    return gTimeouts;
}
void RequestChange::setTimeouts(HttpTimeouts timeouts) {
    gTimeouts = timeouts;
}

QString RequestChange::loggable(const QString &document) {
    if (document.isEmpty()) return QStringLiteral("\"\"");
    QJsonDocument parsed = QJsonDocument::fromJson(document.toUtf8());
    if (!parsed.isObject()) return QStringLiteral("<%1 characters>").arg(document.size());
    QJsonObject object = parsed.object();
    if (object.contains(QLatin1String("InvitePassCode")))
        object.insert(QLatin1String("InvitePassCode"), QStringLiteral("<hidden>"));
    // Written anew from the parsed object, so spacing and member order can differ from the
    // document received.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString RequestChange::cachedDocument(RemoteConfigCache &cache, const DeploymentSettings &settings) {
    const QString source = cache.source();
    // An empty source passes, as nothing shows that the text is foreign. The comparison is by
    // exact text: an endpoint that differs only in a final slash counts as another store.
    if (!source.isEmpty() && source != settings.fallbackStoreEndpoint) {
        qCInfo(lcAppConfig) << "the cached configuration came from another configuration store; it is dropped";
        cache.drop();
    }
    return cache.document();
}

QCoro::Task<QString> RequestChange::initRequest(RemoteConfigCache *cache, const DeploymentSettings *deployment) {
    const DeploymentSettings &settings = *deployment;
    // Interceptors would log the headers; the application key stays out of every log line.
    HttpClient client(gTimeouts);
    const HttpHeaders headers{{"X-LC-Id", settings.fallbackStoreAppId.toUtf8()},
                              {"X-LC-Key", settings.fallbackStoreAppKey.toUtf8()}};

    // Read before the request, so each failure branch below has its fallback at hand.
    const QString old = cachedDocument(*cache, settings);
    qCDebug(lcAppConfig).noquote() << "initRequest old:" << loggable(old);

    QUrl url(settings.fallbackStoreEndpoint);
    // Drops one final slash before appending, since kStorePath begins with its own: both /api and
    // /api/ give /api/1.1/classes/LumoInit.
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) + kStorePath);
    // The filter is encoded by hand and set in strict mode, which takes the string as already
    // encoded: {"type": 1} becomes %7B%22type%22%3A%201%7D.
    url.setQuery(QStringLiteral("where=") + QString::fromLatin1(QUrl::toPercentEncoding(kWhere)), QUrl::StrictMode);

    HttpResponse response;
    try {
        response = co_await client.get(url, headers);
    } catch (const HttpError &error) {
        if (error.hasResponse()) {
            qCInfo(lcAppConfig) << "initRequest status:" << error.status() << "- keeping the cached document";
            co_return old;
        }
        // A bare throw passes on the original exception with its details.
        if (old.isEmpty()) throw;  // the caller reports it
        qCDebug(lcAppConfig).noquote() << "the configuration store" << settings.fallbackStoreEndpoint
                                       << "cannot be reached (" + error.message() +
                                              "); the configuration saved earlier stays in use";
        co_return old;
    }
    if (response.status != 200) {
        qCInfo(lcAppConfig) << "initRequest status:" << response.status << "- keeping the cached document";
        co_return old;
    }
    const std::optional<QString> initJson = initJsonOf(response.body);
    if (!initJson) {
        // A store that answers without the record is as good as unreachable.
        if (!old.isEmpty()) {
            qCWarning(lcAppConfig).noquote() << "the configuration store" << settings.fallbackStoreEndpoint
                                             << "answered without a configuration; the one saved earlier stays in use";
            co_return old;
        }
        throw HttpError(HttpError::Kind::Status, QStringLiteral("the fallback store answered without a document"),
                        response.status, response.body);
    }
    QString text = *initJson;
    // These are the real line feeds left after InitJson was decoded; an escaped one inside the
    // inner document is still a backslash and an n, and stays.
    text.remove(QLatin1Char('\n'));
    // A document beyond reason serves this run only, the one cached before stays for the next.
    if (text.size() <= kMaxCachedChars) {
        // The result is not needed: a failed write is logged by the cache, and the text serves
        // this run anyway.
        cache->keep(text, settings.fallbackStoreEndpoint);
    } else {
        qCWarning(lcAppConfig) << "the configuration document has" << text.size()
                               << "characters; it is used but not cached";
    }
    // Reached only with a document from the store; a run living on the cached text leaves the mark
    // as it was.
    gFallbackConfigFetched = true;
    qCDebug(lcAppConfig).noquote() << "initRequest new:" << loggable(text);
    co_return text;
}
