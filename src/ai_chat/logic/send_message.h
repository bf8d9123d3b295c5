#pragma once

#include <QString>
#include <QCoroTask>
#include <functional>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/services.h"

class AppRepositoryImpl;
class AppWriterRepository;
class UserBloc;

// What the chat page hands to sendMessage: the controllers and the two services it starts. The
// wiring builds it once and gives it to the chat page (and the terminal client) at construction.
struct ChatLogicContext {
    UserBloc *userBloc = nullptr;
    AiChatBloc *aiChatBloc = nullptr;
    AppWriterRepository *appWriterRepository = nullptr;
    // The refresh pass (chatUpdate) runs only with the application repository that reloads the
    // configuration.
    AppRepositoryImpl *appRepository = nullptr;
    // The announcement check for a scene ("question" here); nothing when absent.
    std::function<void(const QString &scene)> checkAnnouncement{};
};

// The callbacks sendMessage gives to AiChatBloc::send for one question.
struct SendCallbacks {
    AiChatBloc::OnCost onCost{};
    AiChatBloc::OnSuccess onSuccess{};
    AiChatBloc::OnResend onResend{};
};

// onCost updates the user's balances, onSuccess reports the answer (analytics, request log),
// onResend stores a fresh key and sends the question once more, without a further resend.
SendCallbacks makeSendCallbacks(const AppServices &services, const ChatLogicContext &context, const QString &text,
                                const UserState &userState);

// The chat page's send: refresh pass, announcement check, analytics, then AiChatBloc::send.
QCoro::Task<> sendMessage(AppServices services, ChatLogicContext context, QString text);

// A help panel entry chosen: a prompt is asked (its answer field is the text, handed to ask, which
// the chat page's send is), any other entry is shown as its question and answer without a request.
// Refused while an answer runs, so nothing lands behind its placeholder.
void chooseHelpEntry(AiChatBloc &chat, const QString &question, const QString &answer, bool isPrompt,
                     const std::function<void(const QString &text)> &ask);

// A real number as the analytics texts write it: 8 -> "8.0", 0.4 -> "0.4".
QString realNumberText(double value);
