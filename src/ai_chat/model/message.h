#pragma once

#include <QString>
#include <optional>

#include "ai_chat/model/msg_status.h"

// Named values of Message::answer and Message::copyWith (designated initialisers).
struct MessageAnswerValues {
    QString content{};
    int cost = 0;
    int multiple = 1;
    int subType = 0;
    QString realContent{};
    QString extraJson{};
    QString reasoning{};
    qint64 reasoningMs = 0;
};

struct MessageChanges {
    std::optional<QString> content{};
    std::optional<qint64> createAt{};
    std::optional<QString> extraJson{};
    std::optional<QString> realContent{};
    std::optional<MsgStatus> status{};
    std::optional<int> subType{};
    std::optional<QString> reasoning{};
    std::optional<qint64> reasoningMs{};
};

// One entry of a conversation. Immutable by convention: changes go through copyWith.
struct Message {
    // Message types.
    static constexpr int kTypeAsk = 0;
    static constexpr int kTypeAnswer = 1;
    static constexpr int kTypeSystem = 2;

    // Sub-types used by page generation; 0 is an ordinary message.
    static constexpr int kSubTypeAutoCodeHello = 100;
    static constexpr int kSubTypeAutoCodeRequirement = 200;
    static constexpr int kSubTypeAutoCodePage = 600;
    static constexpr int kSubTypeAutoCodeFailed = 601;
    static constexpr int kSubTypeAutoCodeHint = 700;
    static constexpr int kSubTypeAutoCodeFeedback = 800;
    static constexpr int kSubTypeAutoCodeEnd = 900;

    QString content;
    int cost = 0;
    int type = kTypeAsk;
    MsgStatus status = MsgStatus::success;
    int multiple = 1;
    qint64 id = -1;
    qint64 createAt = -1;
    int subType = 0;
    QString realContent;
    QString extraJson;
    QString generateId;
    // The model's thinking before its answer ("" for none) and how long it took in milliseconds (0:
    // unknown). Shown above the answer, stored with it, never sent back as context.
    QString reasoning;
    qint64 reasoningMs = 0;
    // Shown but not in the database: a write of it failed (never stored itself).
    bool notStored = false;

    using AnswerValues = MessageAnswerValues;
    using Changes = MessageChanges;

    static Message ask(const QString &content);
    static Message answer(MsgStatus status, AnswerValues values = {});
    static Message system(const QString &content, MsgStatus status, int subType = 0);

    // Keeps cost, type, multiple, id and generateId whatever the changes say.
    Message copyWith(const Changes &changes) const;

    // The log form: first 10 UTF-16 units of content and realContent.
    QString toString() const;

    static QString newGenerateId();

    bool operator==(const Message &other) const = default;
};

// "No message" where a search finds none: type -1 and an empty generateId.
extern const Message kEmptyMessage;
