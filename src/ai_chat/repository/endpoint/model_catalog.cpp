/*
 * Fetches a service's model list and reduces it to distinct, non-empty ids. A bad address ends the
 * call before any request, and later failures are worded by EndpointReply or by the texts of
 * ModelCatalog.
 */
#include "ai_chat/repository/endpoint/model_catalog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <chrono>

#include "ai_chat/repository/endpoint/endpoint_reply.h"
#include "ai_chat/repository/repository_log.h"
#include "utils/endpoint_address.h"
#include "zhttp/zhttp.h"

using namespace std::chrono_literals;

QCoro::Task<ModelList> ModelCatalog::fetch(QString baseUrl, QString key) {
    ModelList out;
    if (const QString problem = EndpointAddress::problem(baseUrl); !problem.isEmpty()) {
        out.error = problem;
        co_return out;
    }
    const QString url = EndpointAddress::modelsUrl(EndpointAddress::normalise(baseUrl));
    HttpHeaders headers;
    if (!key.isEmpty()) headers.append({QByteArray("Authorization"), QByteArray("Bearer ") + key.toUtf8()});
    HttpClient client(HttpTimeouts{15s, 15s, 15s});
    HttpResponse response;
    try {
        response = co_await client.get(QUrl(url), headers);
    } catch (const HttpError &e) {
        qCInfo(lcOpenAi).noquote() << "model list failed:" << url << e.status() << e.message();
        // No model is passed, so a 404 here is blamed on the address, never on a model.
        out.error = EndpointReply::failure(e);
        co_return out;
    }
    const std::optional<QJsonObject> json = EndpointReply::object(response, out.error);
    if (!json) co_return out;
    const QJsonValue data = json->value(QLatin1String("data"));
    if (!data.isArray()) {
        out.error = kShapeText;
        co_return out;
    }
    // Entries that are no objects or lack a text id become "" and are skipped: ids "a", " a " and
    // "" give just "a".
    for (const QJsonValue &entry : data.toArray()) {
        const QString id = entry.toObject().value(QLatin1String("id")).toString().trimmed();
        if (!id.isEmpty() && !out.models.contains(id)) out.models << id;
    }
    // ok() looks only at error, so an empty list needs a text here to count as a failure.
    if (out.models.isEmpty()) out.error = kEmptyText;
    co_return out;
}
