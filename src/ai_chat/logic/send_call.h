#pragma once

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/config/global_remote_config.h"

// What one logged-in send carries from the request to its charges: the user state given to send,
// the caller's callbacks and the token units already prepaid.
struct SendCall {
    UserAuthState userState;
    AiChatBloc::OnCost onCost;
    AiChatBloc::OnSuccess onSuccess;
    bool useGPT4 = false;
    int preCost = 0;
    quint64 serial = 0;  // of the send, for the stop button

    // The price multiple: gpt4Fee for GPT4 answers, else 1.
    int multiple() const { return useGPT4 ? remoteConfig().gpt4Fee : 1; }
};
