/*
 * Combines the stored address and model with the key from the user state, and gives nothing when
 * either setting is empty or the question does not use that key.
 */
#include "ai_chat/logic/private_endpoint.h"

#include "app/platform/preferences.h"

std::optional<PrivateEndpoint> PrivateEndpoint::forState(const Preferences &preferences, const UserState &state) {
    const QString root = preferences.privateBaseUrl();
    const QString model = preferences.privateModel();
    if (root.isEmpty() || model.isEmpty()) return std::nullopt;
    const UserStateBase &c = common(state);
    if (!usePrivateKey(state) || (std::holds_alternative<UserAuthState>(state) && c.useGPT4)) return std::nullopt;
    return PrivateEndpoint{root, model, c.aiKeyState.value};
}
