#include "authentication/user/user_state.h"

#include <QJsonDocument>

#include "authentication/model/json_read.h"

using namespace json_read;

UserPerformance UserPerformance::copyWith(const Changes &c) const {
    UserPerformance p = *this;
    if (c.avatar) p.avatar = *c.avatar;
    if (c.coin) p.coin = *c.coin;
    if (c.coinVip) p.coinVip = *c.coinVip;
    if (c.username) p.username = *c.username;
    return p;
}

QJsonObject UserPerformance::toJson() const {
    // fromJson() reads these same names; a renamed key must change in both.
    return {{"username", username}, {"userId", userId},   {"phone", phone},          {"avatar", avatar},
            {"coin", coin},         {"coinVip", coinVip}, {"enableGPT4", enableGPT4}};
}

UserPerformance UserPerformance::fromJson(const QJsonObject &json) {
    return {str(json, "username"), str(json, "userId"),      str(json, "phone"),         str(json, "avatar"),
            integer(json, "coin"), integer(json, "coinVip"), boolean(json, "enableGPT4")};
}

namespace {
void applyCommon(UserStateBase &s, const UserStateChanges &c) {
    // An absent optional keeps the old value, while one holding false does overwrite it.
    // performance and usePrivateKey are left to UserAuthState::copyWith().
    if (c.aiKeyState) s.aiKeyState = *c.aiKeyState;
    if (c.serverKeyState) s.serverKeyState = *c.serverKeyState;
    if (c.useContext) s.useContext = *c.useContext;
    if (c.useNet) s.useNet = *c.useNet;
    if (c.useGPT4) s.useGPT4 = *c.useGPT4;
    if (c.useApp) s.useApp = *c.useApp;
}
}  // namespace

UserAuthState UserAuthState::copyWith(const UserStateChanges &c) const {
    UserAuthState s = *this;
    applyCommon(s, c);
    if (c.performance) s.performance = *c.performance;
    if (c.usePrivateKey) s.usePrivateKey = *c.usePrivateKey;
    return s;
}

QJsonObject UserAuthState::toJson() const {
    return {{"usePrivateKey", usePrivateKey},
            {"useContext", useContext},
            {"performance", performance.toJson()},
            {"type", "User"},
            {"useNet", useNet},
            {"useGPT4", useGPT4},
            {"useApp", useApp}};
}

VisitorState VisitorState::copyWith(const UserStateChanges &c) const {
    VisitorState s = *this;
    applyCommon(s, c);
    // Must follow applyCommon(), which may just have copied a server key in.
    s.serverKeyState = AiKeyState::emptyKey();
    return s;
}

QJsonObject VisitorState::toJson() const {
    // usePrivateKey is a constant here. Once saved, it makes init() choose the private key after a
    // login, provided one is stored.
    return {{"usePrivateKey", true}, {"useContext", useContext}, {"type", "Visitor"},
            {"useNet", useNet},      {"useGPT4", useGPT4},       {"useApp", useApp}};
}

const UserStateBase &common(const UserState &state) {
    // The explicit return type gives both alternatives one common type and avoids a copy. The
    // reference is valid as long as state is alive and unchanged.
    return std::visit([](const auto &s) -> const UserStateBase & { return s; }, state);
}

bool isVisitor(const UserState &state) {
    return std::holds_alternative<VisitorState>(state);
}

bool usePrivateKey(const UserState &state) {
    const auto *user = std::get_if<UserAuthState>(&state);
    return user ? user->usePrivateKey : true;
}

UserState copyWith(const UserState &state, const UserStateChanges &changes) {
    return std::visit([&](const auto &s) -> UserState { return s.copyWith(changes); }, state);
}

QJsonObject toJson(const UserState &state) {
    return std::visit([](const auto &s) { return s.toJson(); }, state);
}

SavedSwitches SavedSwitches::fromJsonText(const QString &text) {
    SavedSwitches s;
    // Empty or malformed text parses to an empty object, so each switch takes its default: context
    // on, the others off.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    s.usePrivateKey = boolean(o, "usePrivateKey", false);
    s.useContext = boolean(o, "useContext", true);
    s.useNet = boolean(o, "useNet", false);
    s.useGPT4 = boolean(o, "useGPT4", false);
    s.useApp = boolean(o, "useApp", false);
    return s;
}
