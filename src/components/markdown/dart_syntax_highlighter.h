#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include "components/highlight/styled_code.h"

// The agreement view's code colouring: a small tokenizer for Dart-like source (also fair on JS and
// C-like text), its spans merged and drawn in eight colours.
class DartSyntaxHighlighter {
public:
    enum class Type { Number, Comment, Keyword, String, Punctuation, Klass, Constant };
    struct Span {
        Type type;
        int start;
        int end;  // exclusive, UTF-16 offsets
        bool operator==(const Span &) const = default;
    };
    struct Style {
        QColor base{0xD4, 0xD4, 0xD4};
        QColor number{0x15, 0x65, 0xC0};
        QColor comment{0x7C, 0x7E, 0x78};
        QColor keyword{0xE4, 0x7D, 0xF6};
        QColor string{0x96, 0xBE, 0x76};
        QColor punctuation{0xD4, 0xD4, 0xD4};
        QColor klass{0x96, 0xBE, 0x76};
        QColor constant{0x79, 0x55, 0x48};
        QColor color(Type type) const;
    };

    DartSyntaxHighlighter() = default;
    explicit DartSyntaxHighlighter(const Style &style) : _style(style) {}
    // The spans found, simplified; `found` is false when the tokenizer gave up at an unknown start.
    static QVector<Span> spans(const QString &source, bool *found = nullptr);
    // The source cut into plain pieces and pieces in their type's colour; the base colour is the
    // block's foreground.
    StyledCode format(const QString &source) const;
    const Style &style() const { return _style; }

private:
    Style _style;
};

namespace Highlighter {
// What the agreement view hands code blocks to: "&lt;"/"&gt;" back to "<"/">", then the tokenizer.
StyledCode format(const QString &source);
}  // namespace Highlighter
