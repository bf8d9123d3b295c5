/*
 * Turns HTTP replies and failures into texts for the user. A reply that arrived normally goes
 * through object, a thrown HttpError through failure. Both test for a web page first, and both
 * take the service's own words from serviceMessage and attach them with withMessage.
 */
#include "ai_chat/repository/endpoint/endpoint_reply.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace EndpointReply {

namespace {

constexpr qsizetype kMessageLimit = 200;

// The header decides first. The body's start is the fallback, and the only evidence when failure
// passes no headers.
bool looksLikeHtml(const HttpHeaders &headers, const QByteArray &body) {
    for (const auto &[name, value] : headers)
        if (name.compare("content-type", Qt::CaseInsensitive) == 0 && value.toLower().contains("text/html"))
            return true;
    const QByteArray head = body.trimmed().left(64).toLower();
    return head.startsWith("<!doctype") || head.startsWith("<html") || head.startsWith("<head") ||
           head.startsWith("<body");
}

// The message is joined on after any arg call, so a "%1" inside the service's words stays as it
// is.
QString withMessage(const QString &text, const QString &message) {
    return message.isEmpty() ? text : text + QStringLiteral("（服务返回：") + message + QStringLiteral("）");
}

bool namesModel(const QString &message) {
    const QString m = message.toLower();
    return m.contains(QLatin1String("model")) || message.contains(QStringLiteral("模型"));
}

}  // namespace

// A body that is not a JSON object gives an empty object here, so every lookup misses and the
// result is "".
QString serviceMessage(const QByteArray &body) {
    const QJsonObject json = QJsonDocument::fromJson(body).object();
    const QJsonValue error = json.value(QLatin1String("error"));
    QString text;
    if (error.isString())
        text = error.toString();
    else if (error.toObject().value(QLatin1String("message")).isString())
        text = error.toObject().value(QLatin1String("message")).toString();
    else if (json.value(QLatin1String("message")).isString())
        text = json.value(QLatin1String("message")).toString();
    else if (json.value(QLatin1String("detail")).isString())
        text = json.value(QLatin1String("detail")).toString();
    // Trimming comes first so that outer whitespace does not use up the 200 characters.
    return text.trimmed().left(kMessageLimit);
}

std::optional<QJsonObject> object(const HttpResponse &response, QString &error) {
    if (looksLikeHtml(response.headers, response.body)) {
        error = kHtmlText;
        return std::nullopt;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        error = kNotJsonText;
        return std::nullopt;
    }
    // A service can report an error under a success status; "error": null is not an object and
    // passes.
    if (doc.object().value(QLatin1String("error")).isObject()) {
        error = withMessage(QStringLiteral("服务报告了错误"), serviceMessage(response.body));
        return std::nullopt;
    }
    return doc.object();
}

QString failure(const HttpError &error, const QString &model) {
    // Without a response there is no status or body to judge, so this case must come first.
    if (!error.hasResponse()) {
        if (error.kind() == HttpError::Kind::Timeout) return QStringLiteral("连接接口地址超时，请检查地址和网络后重试");
        return QStringLiteral("无法连接到接口地址，请检查地址和网络（") + error.message() + QStringLiteral("）");
    }
    const int status = error.status();
    if (looksLikeHtml({}, error.body()))
        return kHtmlText + QStringLiteral("（HTTP ") + QString::number(status) + QStringLiteral("）");
    const QString message = serviceMessage(error.body());
    // This stands before the model test, so a 403 whose message mentions a model is still reported
    // as a key problem.
    if (status == 401 || status == 403)
        return withMessage(QStringLiteral("密钥被服务拒绝，请检查密钥是否正确、是否还有额度"), message);
    const bool jsonBody = QJsonDocument::fromJson(error.body()).isObject();
    // A 404 with a JSON body suggests the interface exists but the model does not; a 404 with an
    // empty body falls through to the address text. A 400 counts only when its message names a
    // model.
    if (!model.isEmpty() && ((status == 404 && jsonBody) || (status == 400 && namesModel(message))))
        return withMessage(QStringLiteral("服务不提供模型「%1」，请从模型列表中重新选择").arg(model), message);
    if (status == 404)
        return withMessage(QStringLiteral("接口地址下没有找到接口（HTTP 404），请检查地址（通常以 /v1 结尾）"),
                           message);
    return withMessage(QStringLiteral("服务返回了错误（HTTP %1）").arg(status), message);
}

}  // namespace EndpointReply
