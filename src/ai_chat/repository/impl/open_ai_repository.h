#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoroTask>

#include "ai_chat/model/chat_entry.h"
#include "ai_chat/model/open_ai_answer.h"
#include "ai_chat/repository/impl/chat_stream_connection.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "app/config/open_ai_config.h"
#include "app/services.h"
#include "authentication/user/key_verifier.h"

// Thrown by question() when the key test's answer lacks a field it needs.
class KeyTestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Talks to an OpenAI-style chat-completions endpoint: one streamed request per answer, the web
// search that may enrich it, the one-token key test and the stop button's cancel. Network and
// server trouble never throws out of chatStream: it comes back as an error marker.
class OpenAiRepository : public QObject, public KeyVerifier {
    Q_OBJECT
public:
    // Reads the deployment (own endpoints, the key-test model) and shows the stream's notices.
    explicit OpenAiRepository(AppServices services, QObject *parent = nullptr);
    ~OpenAiRepository() override;

    // model: "" on the service's proxies (the model follows the remote limits, the request goes to
    // proxyUrl + "/v1/chat/completions"); the user's chosen model on the user's own service, whose
    // versioned root proxyUrl then is (the request goes to proxyUrl + "/chat/completions").
    QCoro::Task<OpenAiAnswer> chatStream(OpenAiConfig openAiConfig, PreCostCallback onPreCost,
                                         ChatProcessingCallback onChatProcessing, ChatContext messages,
                                         QString proxyUrl, QString key, bool useApp, bool useGPT4, bool useNet,
                                         QString model = {});

    // Closes the client of the request in progress; its stream then ends as a user stop.
    void cancelRequest();

    // Numbered "body" lines of the web search; "" on any failure.
    QCoro::Task<QString> getNetContent(QString query, int maxResults);

    // The one-token key test on "/v1/completions"; throws on any failure.
    QCoro::Task<OpenAiAnswer> question(QString key);
    // True when question() succeeds for the key.
    QCoro::Task<KeyCheck> setToken(QString key) override;

    // The system prompt for the mode (copywriting override or built-in text).
    QString systemPrompt(bool useApp, bool useGPT4) const;
    // Whether the endpoint is one of the deployment's own (gets the system entry).
    static bool isOwnEndpoint(const QString &proxyUrl, const DeploymentSettings &deployment);
    // The request body of the wire format, keys in order.
    static QByteArray requestBody(const QString &model, const ChatContext &messages, int maxTokens, double temperature);

    static inline const QString kNetInfoHead = QStringLiteral("下面是来自网络的最新信息, 请尽量参考后, 再进行的回答:");

private:
    AppServices _services;
    ChatStreamConnection _connection;
};
