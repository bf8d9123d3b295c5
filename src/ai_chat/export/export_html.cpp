/*
 * Builds the page from each message's Markdown blocks, while colouring and formula drawing come
 * from the caller. The work has two passes: exportCodeBlocks and exportFormulas list what must be
 * prepared, then exportHtml walks the same messages and asks the callbacks for the results. All
 * three read blocks through blocksOf, so what was listed in the first pass is what gets looked up
 * in the second. Within a message, blockHtml chooses the element, filters links and then puts the
 * formulas in.
 */
#include "ai_chat/export/export_html.h"

#include <QRegularExpression>
#include <QSet>

#include "ai_chat/export/conversation_export.h"
#include "components/highlight/code_theme.h"
#include "components/highlight/styled_code.h"
#include "components/markdown/markdown_blocks.h"

namespace {

using CodeText::escapeHtml;

// Tabs are expanded here and not in codeHtml, because the code text is part of the key under which
// its colours are found; expanding it in one pass only would make the lookup miss.
QVector<MarkdownBlock> blocksOf(const Message &message) {
    QVector<MarkdownBlock> blocks = Markdown::blocks(message.content, Markdown::Options{true, true});
    for (MarkdownBlock &b : blocks)
        if (b.kind == MarkdownBlock::Code) b.code = CodeText::expandTabs(b.code);
    return blocks;
}

// Links keep their address only for the web and mail: a "javascript:" or "file:" link would run or
// open something from a page that promises to do neither.
QString safeLinks(const QString &html) {
    static const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\">"));
    static const QRegularExpression allowed(QStringLiteral("^(https?://|mailto:)"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!html.contains(QStringLiteral("<a href="))) return html;
    QString out;
    qsizetype at = 0;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(at, m.capturedStart() - at);
        out += allowed.match(m.captured(1)).hasMatch() ? m.captured(0) : QStringLiteral("<a>");
        at = m.capturedEnd();
    }
    out += QStringView(html).mid(at);
    return out;
}

// MathJax's own references (#MJX-…) stay; a link from \href keeps only a web or mail address.
QString safeSvg(const QString &svg) {
    // The leading space belongs to the match, so a dropped attribute leaves no gap, and the older
    // xlink:href spelling is covered too.
    static const QRegularExpression href(QStringLiteral("\\s(?:xlink:)?href=\"([^\"]*)\""));
    static const QRegularExpression allowed(QStringLiteral("^(#|https?://|mailto:)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    for (auto it = href.globalMatch(svg); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(svg).mid(at, m.capturedStart() - at);
        // Only the attribute is left out; its element and drawing stay, so the formula still shows
        // but no longer links.
        if (allowed.match(m.captured(1)).hasMatch()) out += m.captured(0);
        at = m.capturedEnd();
    }
    out += QStringView(svg).mid(at);
    return out;
}

// Each formula marker in a block's html becomes its SVG, or its TeX in the code style.
QString withFormulas(const MarkdownBlock &block, const QString &html, const ExportMath &math) {
    if (block.formulas.isEmpty()) return html;
    // The callback gets the marker's number, which is the index into block.formulas; markers and
    // list must therefore come from the same block.
    return MathText::replaceMarkers(html, block.formulas.size(), [&](int n) {
        const Formula &f = block.formulas[n];
        const QString svg = math ? math(f) : QString();
        // Covers both a missing math callback and a formula that it could not draw. The source is
        // shown, not tex, and has to be escaped since it may contain "<" or "&".
        if (svg.isEmpty())
            return QStringLiteral("<code class=\"tex\">") + escapeHtml(f.source) + QStringLiteral("</code>");
        return QStringLiteral("<span class=\"math%1\">").arg(f.display ? QStringLiteral(" display") : QString()) +
               safeSvg(svg) + QStringLiteral("</span>");
    });
}

QString codeHtml(const MarkdownBlock &block, const ExportHighlight &highlight) {
    // Highlighting is not asked for without a language, in line with exportCodeBlocks, which does
    // not list such blocks.
    const QString hljs = block.language.isEmpty() || !highlight ? QString() : highlight(block.code, block.language);
    // Null, not empty, selects the plain form.
    const StyledCode styled =
        hljs.isNull() ? StyledCode::plain(block.code) : StyledCode::fromHljsHtml(hljs, CodeTheme::atomOneLight());
    QString out = QStringLiteral("<div class=\"code\">");
    if (!block.language.isEmpty())
        out += QStringLiteral("<div class=\"lang\">") + escapeHtml(block.language) + QStringLiteral("</div>");
    return out + styled.toRichText() + QStringLiteral("</div>\n");
}

QString blockHtml(const MarkdownBlock &block, const ExportHighlight &highlight, const ExportMath &math) {
    // Links are filtered before the formulas go in, so safeLinks sees only the Markdown's own
    // HTML; the SVG follows the different rule of safeSvg, which also keeps "#" references.
    const QString text = block.kind == MarkdownBlock::Code || block.kind == MarkdownBlock::Rule
                             ? QString()
                             : withFormulas(block, safeLinks(block.html), math);
    // Level 1 and below start at the margin, each further level adds 1.5em: level 3 gives 3em.
    const QString indent = QStringLiteral(" style=\"margin-left:%1em\"").arg(1.5 * qMax(0, block.level - 1));
    switch (block.kind) {
        case MarkdownBlock::Paragraph:
            return QStringLiteral("<p>") + text + QStringLiteral("</p>\n");
        case MarkdownBlock::Heading: {
            // h1 is the page title and h2 a message's header, so headings in the text start at h3:
            // level 1 becomes h3, level 2 h4, and level 4 or deeper stays at h6.
            const QString tag = QStringLiteral("h%1").arg(qBound(3, block.level + 2, 6));
            return u'<' + tag + u'>' + text + QStringLiteral("</") + tag + QStringLiteral(">\n");
        }
        case MarkdownBlock::ListItem:
            return QStringLiteral("<p class=\"item\"") + indent + u'>' + text + QStringLiteral("</p>\n");
        case MarkdownBlock::Quote:
            return QStringLiteral("<blockquote") + indent + u'>' + text + QStringLiteral("</blockquote>\n");
        case MarkdownBlock::Table:
            return QStringLiteral("<div class=\"table\">") + text + QStringLiteral("</div>\n");
        case MarkdownBlock::Rule:
            return QStringLiteral("<hr>\n");
        case MarkdownBlock::Code:
            return codeHtml(block, highlight);
    }
    return {};
}

// %1 and %2 are the code theme's background and foreground, so a percent sign followed by a digit
// elsewhere in this text would be taken for a placeholder.
QString css() {
    const CodeTheme &theme = CodeTheme::atomOneLight();
    return QStringLiteral(
               "body{margin:0;background:#F4F5F7;color:#1F2329;font:16px/1.6 -apple-system,\"PingFang SC\","
               "\"Microsoft YaHei\",\"Noto Sans CJK SC\",\"LXGW WenKai\",sans-serif}"
               "main{max-width:860px;margin:0 auto;padding:24px 16px}"
               "h1{font-size:24px;margin:0 0 16px}"
               ".message{background:#FFFFFF;border-radius:12px;padding:12px 16px;margin:0 0 12px;"
               "overflow-wrap:anywhere}"
               ".message.ask{background:#E8F0FF}"
               ".message.system{background:#FFF7E6}"
               ".message>h2{font-size:13px;font-weight:normal;color:#8F959E;margin:0 0 4px}"
               ".message>h2 .role{font-weight:bold;color:#1F2329;margin-left:8px}"
               "p,blockquote{margin:6px 0}"
               "blockquote{border-left:3px solid #DEE0E2;padding-left:10px;color:#646A73}"
               ".table{overflow-x:auto;margin:6px 0}table{border-collapse:collapse}"
               "th,td{border:1px solid #DEE0E2;padding:6px}"
               ".math.display{display:block;text-align:center;overflow-x:auto;margin:6px 0}"
               "code.tex{font:14px \"JetBrains Mono\",\"DejaVu Sans Mono\",monospace;background:#F0F1F3;"
               "color:#646A73;border-radius:4px;padding:0 4px}"
               ".code{background:%1;color:%2;border-radius:8px;padding:10px 12px;margin:6px 0;overflow-x:auto}"
               ".code pre{font:14px/1.5 \"JetBrains Mono\",\"DejaVu Sans Mono\",monospace}"
               ".code .lang{font-size:12px;color:#8F959E;margin-bottom:4px}"
               // Paper does not scroll: long code lines wrap instead of being cut off.
               "@media print{body{background:#FFFFFF}.code pre{white-space:pre-wrap}}")
        .arg(theme.background().name(), theme.foreground().name());
}

}  // namespace

// Keeps the order of first appearance. The language is compared as written here, so "Cpp" and
// "cpp" with the same code are listed separately and meet only in the exporter's own key.
QList<QPair<QString, QString>> exportCodeBlocks(const ConversationToExport &conversation) {
    QList<QPair<QString, QString>> out;
    QSet<QString> seen;
    for (const Message &m : exportedMessages(conversation)) {
        for (const MarkdownBlock &b : blocksOf(m)) {
            if (b.kind != MarkdownBlock::Code || b.language.isEmpty()) continue;
            // The separator prevents two different pairs from joining into the same text.
            const QString key = b.language + u'\x1f' + b.code;
            if (seen.contains(key)) continue;
            seen.insert(key);
            out.append({b.code, b.language});
        }
    }
    return out;
}

// Of formulas with equal TeX and mode only the first is listed, which is enough because the
// drawing is looked up by those two values.
QList<Formula> exportFormulas(const ConversationToExport &conversation) {
    QList<Formula> out;
    QSet<QString> seen;
    for (const Message &m : exportedMessages(conversation)) {
        for (const MarkdownBlock &b : blocksOf(m)) {
            for (const Formula &f : b.formulas) {
                // Has the mode in front, so $x$ inline and x as display both get listed.
                const QString key = (f.display ? u'D' : u'I') + f.tex;
                if (seen.contains(key)) continue;
                seen.insert(key);
                out.append(f);
            }
        }
    }
    return out;
}

// Runs to its end without waiting, so highlight and math must be able to answer at once; the
// caller prepares their results beforehand.
QString exportHtml(const ConversationToExport &conversation, const ExportHighlight &highlight, const ExportMath &math) {
    // simplified() turns line breaks and runs of spaces into single spaces, as the title also
    // serves as the one-line <title>.
    const QString title = escapeHtml(conversation.title.simplified());
    // Both values go into one arg call, which does not search inserted text again: a title
    // containing "%2" stays as it is, where chained calls would put the style sheet into it.
    QString out = QStringLiteral(
                      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                      "style-src 'unsafe-inline'\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                      "<title>%1</title>\n<style>%2</style>\n</head>\n<body>\n<main>\n<h1>%1</h1>\n")
                      .arg(title, css());
    for (const Message &m : exportedMessages(conversation)) {
        // "system" can be the fallback because exportedMessages lets through only types that have
        // a role.
        const char *kind = m.type == Message::kTypeAsk ? "ask" : m.type == Message::kTypeAnswer ? "answer" : "system";
        out += QStringLiteral("<article class=\"message %1\">\n<h2>").arg(QLatin1String(kind));
        // Empty for a negative createAt, in which case the header shows just the role.
        const QString time = exportTimeText(m.createAt);
        if (!time.isEmpty()) out += QStringLiteral("<time>") + time + QStringLiteral("</time>");
        out += QStringLiteral("<span class=\"role\">") + escapeHtml(exportRoleName(m, conversation.askerName)) +
               QStringLiteral("</span></h2>\n");
        for (const MarkdownBlock &b : blocksOf(m)) out += blockHtml(b, highlight, math);
        out += QStringLiteral("</article>\n");
    }
    return out + QStringLiteral("</main>\n</body>\n</html>\n");
}
