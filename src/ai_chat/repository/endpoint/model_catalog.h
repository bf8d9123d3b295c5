#pragma once

#include <QString>
#include <QStringList>
#include <QCoroTask>

// The models a user's own service offers: GET {base}/models with the key as bearer, OpenAI's list
// shape {"data": [{"id": …}]} (Ollama, llama.cpp and vLLM answer it too).
struct ModelList {
    QStringList models;  // in the service's order, without repeats
    QString error;       // the user's words when there is no list ("" with one)
    bool ok() const { return error.isEmpty(); }
};

class ModelCatalog {
public:
    // baseUrl as the user typed it (normalised here); key may be "" for a local server.
    static QCoro::Task<ModelList> fetch(QString baseUrl, QString key);

    static inline const QString kEmptyText = QStringLiteral("服务没有列出任何模型，请检查密钥或直接填写模型名称");
    static inline const QString kShapeText =
        QStringLiteral("服务返回的模型列表格式无法识别（应为 {\"data\": [{\"id\": …}]}）");
};
