/*
 * Turns a conversation into Markdown text: a title line, then a heading and the text of each
 * exported message. Title and role are flattened to one line, since a line break would cut the
 * heading short. Each text is scanned for a fence still open at its end, which is then written
 * once more to close it.
 */
#include "ai_chat/export/export_markdown.h"

#include <QRegularExpression>
#include <QStringList>

#include "ai_chat/export/conversation_export.h"

namespace {

// The fence a text leaves open at its end, or an empty string.
QString openFence(const QString &text) {
    static const QRegularExpression opening(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
    QString fence;
    for (const QString &line : text.split(u'\n')) {
        const QRegularExpressionMatch m = opening.match(line);
        if (!m.hasMatch()) continue;
        // Inside a fence a run closes it only when it has the same character, is at least as long
        // and stands alone on its line. After four backticks, a line of three stays text.
        if (fence.isEmpty())
            fence = m.captured(1);
        else if (m.captured(1).startsWith(fence) && line.trimmed() == m.captured(1))
            fence.clear();
    }
    return fence;
}

QString oneLine(const QString &text) {
    return text.simplified();
}

}  // namespace

QString exportMarkdown(const ConversationToExport &conversation) {
    QString out = QStringLiteral("# ") + oneLine(conversation.title) + QStringLiteral("\n");
    for (const Message &m : exportedMessages(conversation)) {
        const QString time = exportTimeText(m.createAt);
        const QString role = oneLine(exportRoleName(m, conversation.askerName));
        out += QStringLiteral("\n## ") + (time.isEmpty() ? role : time + QStringLiteral(" · ") + role) +
               QStringLiteral("\n\n");
        QString text = m.content;
        while (text.endsWith(u'\n')) text.chop(1);
        out += text + u'\n';
        const QString fence = openFence(text);
        if (!fence.isEmpty()) out += fence + u'\n';
    }
    return out;
}
