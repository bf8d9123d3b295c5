#pragma once

#include <QString>
#include <optional>

#include "authentication/user/user_state.h"

class Preferences;

// The user's own service in private mode, when a question goes there: an address and a model are
// kept, and the question runs on the user's own key (a visitor, or private mode without GPT4:
// GPT4 keeps going to the service's proxy with the service's GPT4 key). The user's key never goes
// to the proxy and the proxy's keys never go to this address.
struct PrivateEndpoint {
    QString root;   // the versioned base address
    QString model;  // the model chosen from its list
    QString key;    // the user's own key

    static std::optional<PrivateEndpoint> forState(const Preferences &preferences, const UserState &state);
};
