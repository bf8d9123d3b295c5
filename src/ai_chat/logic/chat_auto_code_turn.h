#pragma once

#include <QString>
#include <QCoroTask>
#include <memory>

#include "ai_chat/model/open_ai_answer.h"

class AiChatBloc;
class AutoCodeContext;
class ChatSendPipeline;
class ChatSessionStore;
struct SendCall;

// The page-generation branch of a logged-in send ("ravo"): the storage credentials, then one turn
// of the AutoCodeContext dialogue with the pipeline's charging and streaming steps, its notices as
// system messages and the rewritten question stored.
class ChatAutoCodeTurn {
public:
    ChatAutoCodeTurn(AiChatBloc &chat, ChatSessionStore &store, ChatSendPipeline &pipeline, AutoCodeContext &context);
    ~ChatAutoCodeTurn();

    // The answer of the turn; the cancel marker when the send is stopped before the dialogue ran.
    // model: "" on the service's proxies, else the user's own service's model (proxyUrl its root).
    QCoro::Task<OpenAiAnswer> run(std::shared_ptr<SendCall> call, QString question, QString translateKey, QString key,
                                  QString proxyUrl, QString model = {});
    // Closes the dialogue's request.
    void cancel();

private:
    QCoro::Task<bool> updateUserInput(QString generateId, QString realContent, int subType);
    QCoro::Task<> autoSayLater(QString text, int subType);

    AiChatBloc &_chat;
    ChatSessionStore &_store;
    ChatSendPipeline &_pipeline;
    AutoCodeContext *_context;
};
