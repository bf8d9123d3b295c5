/*
 * Settles an export's file name, how authors and times read, and which messages go in; the filter
 * asks exportRoleName, so the two can't disagree.
 */
#include "ai_chat/export/conversation_export.h"

#include <QDateTime>

QString exportFileName(ExportFormat format, qint64 nowMs) {
    const QString suffix = format == ExportFormat::Markdown ? QStringLiteral(".md")
                           : format == ExportFormat::Html   ? QStringLiteral(".html")
                                                            : QStringLiteral(".pdf");
    return QStringLiteral("lumo_export_") + QString::number(nowMs) + suffix;
}

// An empty result means "leave this message out" to exportedMessages, so askerName must not be
// empty if questions are to be kept.
QString exportRoleName(const Message &message, const QString &askerName) {
    switch (message.type) {
        case Message::kTypeAsk:
            return askerName;
        case Message::kTypeAnswer:
            return QStringLiteral("小屿");
        case Message::kTypeSystem:
            return QStringLiteral("系统");
        default:
            return {};
    }
}

QString exportTimeText(qint64 createAtMs) {
    // Only negative values count as no time; 0 is formatted as the start of 1970 UTC, in local
    // time.
    if (createAtMs < 0) return {};
    return QDateTime::fromMSecsSinceEpoch(createAtMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QList<Message> exportedMessages(const ConversationToExport &conversation) {
    QList<Message> out;
    out.reserve(conversation.messages.size());
    for (const Message &m : conversation.messages)
        if (!exportRoleName(m, conversation.askerName).isEmpty()) out.append(m);
    return out;
}
