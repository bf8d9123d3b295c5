/*
 * Recognises, from a service's error reply, that the model itself is missing, and words the notice
 * for it. The checks and the name lookup all read the error object that errorOf finds, so both
 * body layouts behave alike.
 */
#include "ai_chat/model/model_refusal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace ModelRefusal {

namespace {

// The error object of a body: nested under "error", or the body itself (older vLLM builds).
QJsonObject errorOf(const QByteArray &body) {
    // A body that is no JSON object yields an empty object, so the checks answer false and the
    // name is empty.
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    return o.value(QLatin1String("error")).isObject() ? o.value(QLatin1String("error")).toObject() : o;
}

}  // namespace

bool isModelNotFound(int status, const QByteArray &body) {
    if (status != 404) return false;
    const QJsonObject error = errorOf(body);
    // The code alone decides; the wording matters only without it.
    if (error.value(QLatin1String("code")).toString() == QLatin1String("model_not_found")) return true;
    // Ollama and vLLM answer 404 with a message naming the model and no code.
    const QString message = error.value(QLatin1String("message")).toString();
    // Both parts are needed: a 404 for a wrong path may also say "not found".
    return message.contains(QLatin1String("model"), Qt::CaseInsensitive) &&
           (message.contains(QLatin1String("not found")) || message.contains(QLatin1String("does not exist")));
}

bool namesMissingModel(const QByteArray &body) {
    const QString message = errorOf(body).value(QLatin1String("message")).toString();
    if (message.contains(QStringLiteral("模型不存在"))) return true;
    // Lowered so that "Model Not Exist" matches too.
    const QString m = message.toLower();
    return m.contains(QLatin1String("model")) &&
           (m.contains(QLatin1String("not exist")) || m.contains(QLatin1String("not found")) ||
            m.contains(QLatin1String("does not exist")));
}

QString modelNamed(const QByteArray &body) {
    // "model 'abc' not found" gives abc. Without a quoted name after "model " there is no match
    // and captured(1) is empty.
    static const QRegularExpression named(QStringLiteral("model [`'\"]([^`'\"]+)[`'\"]"));
    return named.match(errorOf(body).value(QLatin1String("message")).toString()).captured(1);
}

QString notice(const QString &model) {
    const QString name = model.isEmpty() ? QStringLiteral("所选模型") : QStringLiteral("「%1」").arg(model);
    return QStringLiteral("模型服务不提供%1（与密钥无关），请联系开发者更新模型配置。").arg(name);
}

}  // namespace ModelRefusal
