#pragma once

// An OpenAI-style peer on FakeHttpServer: streamed chat completions (event stream), the legacy
// completions endpoint of the key test, and a web-search server.
//
//   FakeOpenAi ai;
//   QVERIFY(ai.start());
//   ai.streamAnswer({"你", "好"});                       // role step, two text steps, stop, [DONE]
//   ai.server().route("POST", FakeOpenAi::kChatPath).pieces({...}).chunked();   // any raw body
//   ... client posts to ai.baseUrl() + "/v1/chat/completions" ...
//   ai.chatRequests().last().json()["model"]

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "support/fake_http_server.h"

class FakeOpenAi {
public:
    static inline const QString kChatPath = QStringLiteral("/v1/chat/completions");
    static inline const QString kCompletionsPath = QStringLiteral("/v1/completions");
    static inline const QString kSearchPath = QStringLiteral("/search");

    bool start() { return _server.start(); }
    FakeHttpServer &server() { return _server; }
    QString baseUrl() const { return _server.baseUrl().toString(); }

    // One streamed step: data JSON of a chat.completion.chunk with the text in delta.content.
    static QByteArray step(const QString &content);
    static QByteArray roleStep();  // the first step: the role only, no content
    static QByteArray stopStep();  // the last step: empty delta, finish_reason "stop"
    // "data: <json>\n\n" for each step.
    static QByteArray event(const QByteArray &data);
    // An error body as the API sends it: {"error":{"message","type","param","code"}}.
    static QByteArray errorBody(const QString &message, const QString &type, const QString &code);

    // The usual stream: role step, one step per text, stop step, [DONE]; one write per event, apart.
    FakeResponse &streamAnswer(const QStringList &texts, int delayMs = 30);
    // The body as these raw writes (chunked), for splits anywhere.
    FakeResponse &streamRaw(const QList<QByteArray> &writes, int delayMs = 0);

    // The key test's answer on "/v1/completions".
    FakeResponse &completionAnswer(const QString &text, int totalTokens);

    // The web search: a JSON array of {"title", "body"} on GET "/search".
    FakeResponse &searchResults(const QStringList &bodies);

    QList<RecordedRequest> chatRequests() const { return _server.requestsTo(kChatPath); }

private:
    FakeHttpServer _server;
};
