#pragma once

// A small OpenAI-compatible model service on loopback, as DeepSeek, 通义千问's compatible mode, Kimi
// or a local Ollama answer: a base path of its own (e.g. "/compatible-mode/v1"), one key, a list of
// models, streamed answers that think first (reasoning_content, or reasoning in OpenRouter/Ollama
// style, or a leading <think> in the text) and end with a usage chunk, the non-streamed answer of a
// check, and the errors these services give for a wrong key (401) and an unknown model (404).
//
//   CompatibleServer peer(QStringLiteral("/compatible-mode/v1"), QStringLiteral("sk-own"), {"qwq-plus"});
//   QVERIFY(peer.start());
//   peer.answer({"想一想。"}, {"答", "案"});
//   ... client posts to peer.baseUrl() + "/chat/completions" ...
//   peer.chatRequests().last().json()["model"]

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "support/fake_http_server.h"

class CompatibleServer {
public:
    enum class Dialect { ReasoningContent, Reasoning, ThinkTags };

    CompatibleServer(QString basePath, QString key, QStringList models);

    bool start();
    FakeHttpServer &server() { return _server; }
    // The versioned base address ("http://127.0.0.1:<port>" + base path).
    QString baseUrl() const;

    // What the next streamed answers say: the thinking pieces, then the answer pieces.
    void answer(const QStringList &thinking, const QStringList &text, Dialect dialect = Dialect::ReasoningContent);
    // The service stops offering a model (a later request for it gets the 404).
    void setModels(const QStringList &models) { _models = models; }
    // How an unknown model is refused: 404 model_not_found (OpenAI, Qwen, Ollama) or DeepSeek's
    // 400 "Model Not Exist".
    void setUnknownModelStatus(int status) { _unknownModelStatus = status; }
    // Answers every request with this body instead (an HTML page, a text that is not JSON, …).
    void replaceWith(FakeResponse response) { _replacement = std::move(response); }

    QList<RecordedRequest> chatRequests() const;
    QList<RecordedRequest> modelRequests() const;

private:
    FakeResponse chatAnswer(const RecordedRequest &request) const;
    FakeResponse modelList(const RecordedRequest &request) const;
    bool keyOk(const RecordedRequest &request) const;

    FakeHttpServer _server;
    QString _basePath;
    QString _key;
    QStringList _models;
    QStringList _thinking;
    QStringList _text{QStringLiteral("好的。")};
    Dialect _dialect = Dialect::ReasoningContent;
    std::optional<FakeResponse> _replacement;
    int _unknownModelStatus = 404;
};
