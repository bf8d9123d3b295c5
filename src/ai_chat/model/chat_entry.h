#pragma once

#include <QList>
#include <QString>

// One entry of the context sent to the model: {"role": ..., "content": ...}, keys in that order.
struct ChatEntry {
    QString role;
    QString content;

    static ChatEntry user(const QString &content) { return {QStringLiteral("user"), content}; }
    static ChatEntry assistant(const QString &content) { return {QStringLiteral("assistant"), content}; }
    static ChatEntry system(const QString &content) { return {QStringLiteral("system"), content}; }

    bool operator==(const ChatEntry &other) const = default;
};

using ChatContext = QList<ChatEntry>;
