#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>
#include <variant>

#include "authentication/user/ai_key_state.h"

// The logged-in user's data as the pages show it.
struct UserPerformance {
    QString username;
    QString userId;
    QString phone;
    QString avatar;
    qint64 coin = 0;     // free daily coins
    qint64 coinVip = 0;  // permanent coins
    bool enableGPT4 = false;

    struct Changes {
        std::optional<QString> avatar{};
        std::optional<qint64> coin{};
        std::optional<qint64> coinVip{};
        std::optional<QString> username{};
    };
    UserPerformance copyWith(const Changes &c) const;
    QJsonObject toJson() const;
    static UserPerformance fromJson(const QJsonObject &json);
    bool operator==(const UserPerformance &) const = default;
};

// The fields both kinds of user state share.
struct UserStateBase {
    AiKeyState aiKeyState;      // the user's own (private) key
    AiKeyState serverKeyState;  // the GPT-3.5 key issued by the backend; empty for visitors
    bool useContext = false;
    bool useNet = false;
    bool useGPT4 = false;
    bool useApp = false;
    bool operator==(const UserStateBase &) const = default;
};

// Optional replacements of copyWith; fields a kind does not have are ignored by it.
struct UserStateChanges {
    std::optional<AiKeyState> aiKeyState{};
    std::optional<AiKeyState> serverKeyState{};
    std::optional<bool> useContext{};
    std::optional<bool> useNet{};
    std::optional<bool> useGPT4{};
    std::optional<bool> useApp{};
    std::optional<UserPerformance> performance{};
    std::optional<bool> usePrivateKey{};
};

struct UserAuthState : UserStateBase {
    UserPerformance performance;
    bool usePrivateKey = false;  // the chat runs on the private key instead of the server key

    UserAuthState copyWith(const UserStateChanges &c) const;
    QJsonObject toJson() const;
    bool operator==(const UserAuthState &) const = default;
};

// Nobody logged in: always on the private key.
struct VisitorState : UserStateBase {
    VisitorState copyWith(const UserStateChanges &c) const;  // serverKeyState always becomes empty
    QJsonObject toJson() const;
    bool operator==(const VisitorState &) const = default;
};

using UserState = std::variant<UserAuthState, VisitorState>;

const UserStateBase &common(const UserState &state);
bool isVisitor(const UserState &state);
bool usePrivateKey(const UserState &state);  // true for a visitor
UserState copyWith(const UserState &state, const UserStateChanges &changes);
QJsonObject toJson(const UserState &state);

// The switches saved under "save-user-config-key"; absent flags read as below.
struct SavedSwitches {
    bool usePrivateKey = false;
    bool useContext = true;
    bool useNet = false;
    bool useGPT4 = false;
    bool useApp = false;

    static SavedSwitches fromJsonText(const QString &text);
};
