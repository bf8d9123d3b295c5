#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One row of chat_session; "临时会话" is the title of the working session until it is saved.
struct SessionPo {
    qint64 id = -1;  // -1: not yet stored, the engine assigns one on insert
    QString title{};
    QString description{};
    qint64 createAt = 0;  // milliseconds since the epoch; sessions are listed newest first

    static const QStringList &jsonKeys();  // "id", "title", "description", "create_at"

    QJsonObject toJson() const;  // "id" is null when id is -1

    // All four keys required with their types ("id" null reads as -1, as toJson writes it); throws
    // std::invalid_argument.
    static SessionPo fromJson(const QJsonObject &json);

    bool operator==(const SessionPo &) const = default;
};
