#include "ai_chat/model/model_refusal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace ModelRefusal {

bool isModelNotFound(int status, const QByteArray &body) {
    if (status != 404) return false;
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(QLatin1String("error")).toObject();
    if (error.value(QLatin1String("code")).toString() == QLatin1String("model_not_found")) return true;
    // Ollama and vLLM answer 404 with a message naming the model and no code.
    const QString message = error.value(QLatin1String("message")).toString();
    return message.contains(QLatin1String("model"), Qt::CaseInsensitive) &&
           (message.contains(QLatin1String("not found")) || message.contains(QLatin1String("does not exist")));
}

QString modelNamed(const QByteArray &body) {
    static const QRegularExpression named(QStringLiteral("model [`'\"]([^`'\"]+)[`'\"]"));
    const QString message =
        QJsonDocument::fromJson(body).object().value(QLatin1String("error")).toObject().value("message").toString();
    return named.match(message).captured(1);
}

QString notice(const QString &model) {
    const QString name = model.isEmpty() ? QStringLiteral("所选模型") : QStringLiteral("「%1」").arg(model);
    return QStringLiteral("模型服务不提供%1（与密钥无关），请联系开发者更新模型配置。").arg(name);
}

}  // namespace ModelRefusal
