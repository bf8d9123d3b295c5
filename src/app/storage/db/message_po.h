#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// One row of chat_message. The JSON keys double as the column names and as the record format of
// the backup file, so they never change.
struct MessagePo {
    qint64 id = -1;  // -1: not yet stored, the engine assigns one on insert
    qint64 sessionId = 0;
    QString content{};
    qint64 createAt = 0;  // milliseconds since the epoch; the display order within a session
    int type = 0;         // 0 question, 1 answer, 2 system
    int cost = 0;
    int multiple = 1;
    int subType = 0;
    QString realContext{};
    QString extraJson{};
    QString generateId{};

    // The named values of MessagePo.i (designated initialisers: MessagePo::i({.content = "..."})).
    struct Values {
        QString content{};
        int cost = 0;
        QString extraJson{};
        QString generateId{};
        int multiple = 1;
        QString realContext{};
        qint64 sessionId = 0;
        int subType = 0;
        int type = 0;
    };

    // A new record: id -1, createAt = nowMs.
    static MessagePo i(Values values, qint64 nowMs = QDateTime::currentMSecsSinceEpoch());

    // "id", "content", "create_at", "cost", "session_id", "type", "multiple", "sub_type",
    // "real_context", "extra_json", "generate_id": the order a writer should keep
    // (QJsonObject itself sorts its keys).
    static const QStringList &jsonKeys();

    QJsonObject toJson() const;      // "id" is null when id is -1
    QJsonObject toJsonNoId() const;  // the same without "id"

    // "id", "cost", "session_id", "content", "create_at" and "type" are required with their types
    // ("id" null reads as -1, as toJson writes it); "multiple" defaults to 1, "sub_type" to 0, the
    // three texts to "". Throws std::invalid_argument.
    static MessagePo fromJson(const QJsonObject &json);

    bool operator==(const MessagePo &) const = default;
};
