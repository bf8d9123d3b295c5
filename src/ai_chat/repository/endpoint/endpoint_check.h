#pragma once

#include <QByteArray>
#include <QString>
#include <QCoroTask>

// Whether key, address and model work together: one minimal chat request (max_tokens 1, not
// streamed, which every compatible service accepts) to {base}/chat/completions. The completions
// test of the service's own proxy does not exist on most of these services.
struct EndpointCheckResult {
    bool ok = false;
    QString error;  // the user's words, with the service's own text, when not ok
};

class EndpointCheck {
public:
    static QCoro::Task<EndpointCheckResult> run(QString baseUrl, QString key, QString model);

    // The request body of the check.
    static QByteArray requestBody(const QString &model);

    static inline const QString kNoModelText = QStringLiteral("请先选择模型");
    static inline const QString kShapeText = QStringLiteral("服务的回答不是对话接口的格式，请检查接口地址");
};
