/*
 * Converts highlight.js's HTML into plain text with formatted runs, and such runs into rich text
 * for Qt. fromHljsHtml() passes over the markup once with a stack of open spans and takes each
 * span's merged format from the theme, so the runs come out in order and do not overlap.
 * toRichText() depends on that order to copy the text between runs.
 */
#include "components/highlight/styled_code.h"

#include "components/highlight/code_theme.h"

namespace {

// Takes the name without its ampersand and semicolon. "#x27" is read as hexadecimal 27, which is
// 39, the apostrophe, and "#39" gives the same. A name it does not know is put back as it was
// written.
QString decodeEntity(const QString &name) {
    if (name == u"amp") return QStringLiteral("&");
    if (name == u"lt") return QStringLiteral("<");
    if (name == u"gt") return QStringLiteral(">");
    if (name == u"quot") return QStringLiteral("\"");
    if (name == u"apos") return QStringLiteral("'");
    if (name.startsWith(u"#x") || name.startsWith(u"#X")) return QString(QChar(name.mid(2).toUInt(nullptr, 16)));
    if (name.startsWith(u'#')) return QString(QChar(name.mid(1).toUInt()));
    return u'&' + name + u';';
}

QString cssColor(const QColor &c) {
    return c.name(QColor::HexRgb);
}

}  // namespace

StyledCode StyledCode::plain(const QString &text) {
    StyledCode code;
    code.text = text;
    return code;
}

StyledCode StyledCode::fromHljsHtml(const QString &html, const CodeTheme &theme) {
    StyledCode code;
    // Both stacks grow and shrink together: a format is the merged one for the span at the same
    // depth.
    QVector<QStringList> stack;
    QVector<QTextCharFormat> formats;
    auto addText = [&](const QString &piece) {
        if (piece.isEmpty()) return;
        // Text outside any span, or in one the theme gives no format, is added without a run.
        if (!formats.isEmpty() && !formats.last().properties().isEmpty()) {
            // A run that ends exactly where the new text begins and has the same format is
            // lengthened, so neighbouring spans of one colour share a run.
            if (!code.runs.isEmpty() && code.runs.last().start + code.runs.last().length == code.text.size() &&
                code.runs.last().format == formats.last())
                code.runs.last().length += int(piece.size());
            else
                code.runs.append({int(code.text.size()), int(piece.size()), formats.last()});
        }
        // Appended last, because the code above takes the old text size as the start of the new
        // piece.
        code.text += piece;
    };
    qsizetype i = 0;
    QString pending;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'<') {
            // Text gathered so far belongs to the span that was open before this tag, so it is
            // written before the stack changes.
            addText(pending);
            pending.clear();
            const qsizetype close = html.indexOf(u'>', i);
            if (close < 0) break;
            const QString tag = html.mid(i + 1, close - i - 1);
            if (tag.startsWith(u'/')) {
                // A closing tag with nothing open is ignored.
                if (!stack.isEmpty()) {
                    stack.removeLast();
                    formats.removeLast();
                }
            } else {
                QStringList classes;
                const qsizetype at = tag.indexOf(QStringLiteral("class=\""));
                if (at >= 0) {
                    const qsizetype end = tag.indexOf(u'"', at + 7);
                    // Seven is the length of the attribute name with its equals sign and opening
                    // quote. In a tag reading span class="hljs-title class_" the attribute is at
                    // 5, the value starts at 12, and two classes come out.
                    classes = tag.mid(at + 7, end - at - 7).split(u' ', Qt::SkipEmptyParts);
                }
                // Asked before the push, since the theme expects the ancestors without the node
                // itself.
                formats.append(theme.format(stack, classes));
                stack.append(classes);
            }
            i = close + 1;
        } else if (c == u'&') {
            const qsizetype semi = html.indexOf(u';', i);
            // An ampersand with no semicolon within the next ten characters is plain text, not an
            // entity.
            if (semi < 0 || semi - i > 10) {
                pending += c;
                ++i;
                continue;
            }
            pending += decodeEntity(html.mid(i + 1, semi - i - 1));
            i = semi + 1;
        } else {
            pending += c;
            ++i;
        }
    }
    // Text after the last tag has no further tag to flush it.
    addText(pending);
    return code;
}

QString StyledCode::toRichText() const {
    QString out;
    out.reserve(text.size() * 2);
    int at = 0;
    // Each piece is escaped on its own, because run offsets count characters of the unescaped
    // text.
    auto plainPart = [&](int from, int to) { out += CodeText::escapeHtml(text.mid(from, to - from)); };
    for (const Run &run : runs) {
        plainPart(at, run.start);
        // Only what the run's format sets is written; the rest is left to the text item's own
        // style.
        QString style;
        if (run.format.hasProperty(QTextFormat::ForegroundBrush))
            style += QStringLiteral("color:%1;").arg(cssColor(run.format.foreground().color()));
        if (run.format.hasProperty(QTextFormat::FontItalic) && run.format.fontItalic())
            style += QStringLiteral("font-style:italic;");
        if (run.format.hasProperty(QTextFormat::FontWeight) && run.format.fontWeight() >= QFont::Bold)
            style += QStringLiteral("font-weight:bold;");
        if (run.format.hasProperty(QTextFormat::FontUnderline) && run.format.fontUnderline())
            style += QStringLiteral("text-decoration:underline;");
        out += QStringLiteral("<span style=\"%1\">").arg(style);
        plainPart(run.start, run.start + run.length);
        out += QStringLiteral("</span>");
        at = run.start + run.length;
    }
    // The tail after the last run, or the whole text when there are no runs.
    plainPart(at, int(text.size()));
    return QStringLiteral("<pre style=\"margin:0\">") + out + QStringLiteral("</pre>");
}

QString CodeText::expandTabs(const QString &code) {
    QString out = code;
    // A fixed eight spaces wherever the tab stands, not a jump to the next tab stop: with one
    // letter before it, the next starts in the tenth column.
    return out.replace(u'\t', QStringLiteral("        "));
}

QString CodeText::escapeHtml(const QString &text) {
    QString out;
    out.reserve(text.size());
    // A single pass, so the ampersands it writes are not escaped again. Surrogate pairs go through
    // the default case unit by unit, unchanged.
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '<':
                out += QStringLiteral("&lt;");
                break;
            case '>':
                out += QStringLiteral("&gt;");
                break;
            case '&':
                out += QStringLiteral("&amp;");
                break;
            case '"':
                out += QStringLiteral("&quot;");
                break;
            default:
                out += c;
        }
    }
    return out;
}
