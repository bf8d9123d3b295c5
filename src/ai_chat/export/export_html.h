#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

struct ConversationToExport;

// highlight.js's HTML for a code block (code, language), or a null string to show it uncoloured.
using ExportHighlight = std::function<QString(const QString &code, const QString &language)>;

// The code blocks (code, language) of the conversation as the HTML shows them, once each; the
// ones without a language are left out, they are shown uncoloured.
QList<QPair<QString, QString>> exportCodeBlocks(const ConversationToExport &conversation);

// The conversation as one self-contained HTML page: the title, each message with its time and role
// and its text rendered as the chat renders Markdown, code coloured in the detail page's theme. All
// style is inline; the page loads nothing and runs nothing (a content policy forbids both, links
// other than http, https and mailto are dropped), and every text is escaped.
QString exportHtml(const ConversationToExport &conversation, const ExportHighlight &highlight);
