/*
 * Sends one small chat request to a user's own service and turns the outcome into ok or a text for
 * the user. The address and the model are checked before any network use, then the reply passes
 * through EndpointReply, which words transport, status and body failures. Each failing exit
 * returns with ok still false and error filled in.
 */
#include "ai_chat/repository/endpoint/endpoint_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <chrono>

#include "ai_chat/repository/endpoint/endpoint_reply.h"
#include "ai_chat/repository/repository_log.h"
#include "utils/endpoint_address.h"
#include "zhttp/zhttp.h"

using namespace std::chrono_literals;

// With stream false the answer comes as one JSON object, the form EndpointReply::object parses.
QByteArray EndpointCheck::requestBody(const QString &model) {
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                            {QStringLiteral("content"), QStringLiteral("hi")}}}},
        {QStringLiteral("max_tokens"), 1},
        {QStringLiteral("stream"), false},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QCoro::Task<EndpointCheckResult> EndpointCheck::run(QString baseUrl, QString key, QString model) {
    EndpointCheckResult out;
    if (const QString problem = EndpointAddress::problem(baseUrl); !problem.isEmpty()) {
        out.error = problem;
        co_return out;
    }
    // The trimmed name replaces the argument, so the request and the failure text use the same
    // one.
    model = model.trimmed();
    if (model.isEmpty()) {
        out.error = kNoModelText;
        co_return out;
    }
    const QString url = EndpointAddress::chatUrl(EndpointAddress::normalise(baseUrl));
    HttpHeaders headers{{QByteArray("Content-Type"), QByteArray("application/json")}};
    // An empty key sends no Authorization header at all, as a local server may need none.
    if (!key.isEmpty()) headers.append({QByteArray("Authorization"), QByteArray("Bearer ") + key.toUtf8()});
    // A local server may load the model on the first request: the answer can take a while.
    HttpClient client(HttpTimeouts{60s, 60s, 20s});
    HttpResponse response;
    try {
        response = co_await client.post(QUrl(url), requestBody(model), headers);
    } catch (const HttpError &e) {
        qCInfo(lcOpenAi).noquote() << "endpoint check failed:" << url << e.status() << e.message();
        out.error = EndpointReply::failure(e, model);
        co_return out;
    }
    const std::optional<QJsonObject> json = EndpointReply::object(response, out.error);
    if (!json) co_return out;
    // Only the type is tested: an empty choices array passes, since one token may yield no text.
    if (!json->value(QLatin1String("choices")).isArray()) {
        out.error = kShapeText;
        co_return out;
    }
    out.ok = true;
    co_return out;
}
