#pragma once

#include <QString>
#include <QCoroTask>
#include <exception>
#include <functional>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/services.h"

class ChatSessionStore;
class GlobalRemoteConfig;
class ProxyChoice;

// The send pipeline's failure handling: what the user sees of a failed request, whether the
// question is sent again, whether a fresh server key is fetched and whether the next request goes
// to another proxy. Notices are stored as error system messages in place of the answer slot.
class ChatFailureHandler {
public:
    // The stop charge of the send: called with true when a stopped answer is to be charged.
    using OnErrorFinal = std::function<void(bool flag)>;

    ChatFailureHandler(AppServices services, AiChatBloc &chat, ChatSessionStore &store);

    // A request that threw (HTTP status, no response, anything else).
    QCoro::Task<> handleRequestError(UserState userState, std::exception_ptr error, AiChatBloc::OnResend onResend,
                                     QString question, bool usePrivateKey, QString key, bool useGPT4);
    // A stream that ended in one of the OpenAiMarkers.
    QCoro::Task<> handleStreamRequestError(QString marker, UserState userState, AiChatBloc::OnResend onResend,
                                           QString question, bool useGPT4, OnErrorFinal onErrorFinal = {});
    // A stopped send: the partial answer stays and is typed out.
    void handleCancel(OnErrorFinal onErrorFinal = {});

private:
    // The proxy decisions under config with this controller's services.
    ProxyChoice proxyChoice(const GlobalRemoteConfig &config) const;
    void storeNotice(const QString &text);
    // Users never see the service's own host names.
    QString withoutServiceDomain(QString text) const;

    AppServices _services;
    AiChatBloc &_chat;
    ChatSessionStore &_store;
};
