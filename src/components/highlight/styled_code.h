#pragma once

#include <QString>
#include <QTextCharFormat>
#include <QVector>

class CodeTheme;

// Code with its colouring: the plain text and formatted runs over it (UTF-16 offsets), nesting
// already resolved. Built from highlight.js's HTML (span elements with hljs classes, escaped text).
struct StyledCode {
    struct Run {
        int start = 0;
        int length = 0;
        QTextCharFormat format;
    };
    QString text;
    QVector<Run> runs;

    static StyledCode fromHljsHtml(const QString &html, const CodeTheme &theme);
    static StyledCode plain(const QString &text);
    // Rich text for a Qt text item: each run as a span with inline style, whitespace kept.
    QString toRichText() const;
};

namespace CodeText {
// Tabs shown as 8 spaces, as code blocks store them.
QString expandTabs(const QString &code);
QString escapeHtml(const QString &text);
}  // namespace CodeText
