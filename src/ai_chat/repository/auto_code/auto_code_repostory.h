#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoroTask>

#include "ai_chat/model/chat_entry.h"
#include "ai_chat/model/open_ai_answer.h"
#include "ai_chat/repository/impl/chat_stream_connection.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "app/services.h"

// The streaming client of page generation: the chat-completions wire format with the page fee,
// the big models, a fixed answer budget and the same event-stream reading as the completion client
// (ChatStreamRequest). Trouble never throws out of chatStream: it comes back as a marker.
class AutoCodeRepository : public QObject {
    Q_OBJECT
public:
    // Shows the stream's notices through the services' toasts.
    explicit AutoCodeRepository(AppServices services, QObject *parent = nullptr);
    ~AutoCodeRepository() override;

    // messages must outlive the call; the assistant's reply is appended to it.
    QCoro::Task<OpenAiAnswer> chatStream(PreCostCallback onPreCost, ChatProcessingCallback onChatProcessing,
                                         ChatContext *messages, QString proxyUrl, QString apiKey, bool useGPT4,
                                         QString ownModel = {});

    // Closes the client of the running request; its stream then ends through the marker path.
    void cancelRequest();

private:
    AppServices _services;
    ChatStreamConnection _connection;
};
