#pragma once

#include <QString>
#include <QCoroTask>
#include <memory>
#include <optional>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/services.h"

class AutoCodeContext;
class ProxyChoice;
class ChatAutoCodeTurn;
class ChatFailureHandler;
class ChatSessionStore;
struct SendCall;

// The chat controller's send pipeline: admission checks (minimum version, GPT4 limits, balance),
// the question's row, the answer placeholder, the streamed request (or the page-generation turn),
// the two-step charging (a prepaid part when the request goes out, the rest with the answer) and
// the stored answer. Failures go to the ChatFailureHandler; a stop ends the send at its next step.
class ChatSendPipeline {
public:
    // autoCodeContext is the page-generation dialogue of the ravo switch.
    ChatSendPipeline(AppServices services, AiChatBloc &chat, ChatSessionStore &store, ChatFailureHandler &failures,
                     AutoCodeContext &autoCodeContext);
    ~ChatSendPipeline();

    QCoro::Task<> send(QString question, AiChatBloc::OnCost onCost, AiChatBloc::OnSuccess onSuccess,
                       UserState userState, bool autoResend, AiChatBloc::OnResend onResend);
    // Marks the running send as stopped, closes its requests and wakes it where it waits.
    void cancel();
    // The streaming step after every received piece (see AiChatBloc::onChatProcessing).
    void onChatProcessing(const ChatProgress &progress, int multiple);
    // The prepaid charge when a request is about to go out: false when the balance cannot cover
    // it; isTest only asks.
    std::optional<bool> onPreCost(const std::shared_ptr<SendCall> &call, int usedToken, bool isTest);
    // Whether cancel was called during the send with this serial.
    bool stopped(quint64 serial) const { return _stoppedSerial == serial; }

private:
    // The proxy decisions under the record in force with this controller's services.
    ProxyChoice proxyChoice() const;
    bool checkMinAppVersionCanContinue();
    bool checkGPT4Limit(const UserState &userState);
    bool checkLumoCoinCanContinue(const UserAuthState &user);
    // The answer placeholder at the end of the conversation, before the first byte.
    void addPlaceholder();
    QCoro::Task<> visitorChat(VisitorState userState, bool autoResend, AiChatBloc::OnResend onResend, QString question,
                              quint64 serial);
    QCoro::Task<> loggedInChat(std::shared_ptr<SendCall> call, UserAuthState user, QString question, bool autoResend,
                               AiChatBloc::OnResend onResend);
    QCoro::Task<> cost(UserState userState, qint64 tokens, int multiple, AiChatBloc::OnCost onCost);
    // The charge of a stopped answer (see ChatFailureHandler::OnErrorFinal).
    void onErrorFinal(const std::shared_ptr<SendCall> &call, bool flag);
    // Waits resendDelay seconds, or less when the send is stopped meanwhile.
    QCoro::Task<> waitResendDelay(quint64 serial);

    AppServices _services;
    AiChatBloc &_chat;
    ChatSessionStore &_store;
    ChatFailureHandler &_failures;
    std::unique_ptr<ChatAutoCodeTurn> _autoCode;
    // Every send gets the next serial; cancel marks the one running as stopped.
    quint64 _sendSerial = 0;
    quint64 _stoppedSerial = 0;
};
