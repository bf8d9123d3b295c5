#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

#include "components/math/math_text.h"

struct ConversationToExport;

// highlight.js's HTML for a code block (code, language), or a null string to show it uncoloured.
using ExportHighlight = std::function<QString(const QString &code, const QString &language)>;

// The code blocks (code, language) of the conversation as the HTML shows them, once each; the
// ones without a language are left out, they are shown uncoloured.
QList<QPair<QString, QString>> exportCodeBlocks(const ConversationToExport &conversation);

// A formula drawn by MathJax as SVG text, or a null string when it does not parse (or is not drawn).
using ExportMath = std::function<QString(const Formula &formula)>;

// The formulas of the conversation's answers and questions as the HTML shows them, once each.
QList<Formula> exportFormulas(const ConversationToExport &conversation);

// The conversation as one self-contained HTML page: the title, each message with its time and role
// and its text rendered as the chat renders Markdown, code coloured in the detail page's theme. All
// style is inline; the page loads nothing and runs nothing (a content policy forbids both, links
// other than http, https and mailto are dropped), and every text is escaped. Formulas are inline
// SVG; one that math does not draw shows its TeX as written, in the code style.
QString exportHtml(const ConversationToExport &conversation, const ExportHighlight &highlight,
                   const ExportMath &math = {});
