/*
 * Turns Markdown into a flat list of display rows with cmark-gfm, and holds the text rewrites that
 * go with it. Markdown::parse applies the chat's fence rule, then takes out formulas, then feeds
 * the result to cmark; a Walker goes through the tree and appends rows to its out list. From
 * cmark's line numbers parse then works out which rows later text can still change, and maps the
 * start of that open part back through both rewrites to an offset in the text it was given.
 * rewriteImages and fencedBlocks work on the plain text with regular expressions, without cmark.
 */
#include "components/markdown/markdown_blocks.h"

#include <QRegularExpression>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <cstring>

#include "components/highlight/styled_code.h"

namespace {

using CodeText::escapeHtml;

// Compares by name because the table and strikethrough types get their numbers when the extensions
// are registered, so they cannot be case labels in a switch.
bool isType(cmark_node *node, const char *name) {
    return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

// cmark gives a null pointer for a node without a literal; fromUtf8 makes a null string of it.
QString literal(cmark_node *node) {
    return QString::fromUtf8(cmark_node_get_literal(node));
}

class Walker {
public:
    // The options are held by reference and must outlive the walker.
    explicit Walker(const Markdown::Options &options) : _options(options) {}
    QVector<MarkdownBlock> out;

    // Adds the rows of one block node and recurses into containers. The two depths count the lists
    // and quotes around the node; they become the rows' level and, added together, limit the
    // recursion.
    void block(cmark_node *node, int listDepth, int quoteDepth) {
        if (listDepth + quoteDepth > kMaxNesting) {
            flat(node, quoteDepth);
            return;
        }
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_PARAGRAPH:
                // Inside a quote a paragraph becomes a Quote row whose level is the quote depth.
                // Headings keep their kind there, since their level is already taken by 1 to 6.
                inlines(node, quoteDepth > 0 ? MarkdownBlock::Quote : MarkdownBlock::Paragraph, quoteDepth);
                return;
            case CMARK_NODE_HEADING:
                inlines(node, MarkdownBlock::Heading, cmark_node_get_heading_level(node));
                return;
            case CMARK_NODE_CODE_BLOCK: {
                const QString info = QString::fromUtf8(cmark_node_get_fence_info(node)).trimmed();
                QString code = literal(node);
                while (code.endsWith(u'\n'))  // the fence rule leaves a blank line before the closing fence
                    code.chop(1);
                // Only the first word of the info counts as the language: "js title" gives "js".
                out.append({MarkdownBlock::Code, {}, code, info.section(u' ', 0, 0), 0, {}});
                return;
            }
            case CMARK_NODE_THEMATIC_BREAK:
                out.append({MarkdownBlock::Rule, {}, {}, {}, 0, {}});
                return;
            case CMARK_NODE_BLOCK_QUOTE:
                children(node, listDepth, quoteDepth + 1);
                return;
            case CMARK_NODE_LIST:
                list(node, listDepth + 1, quoteDepth);
                return;
            case CMARK_NODE_HTML_BLOCK:
                // Raw HTML is shown as its escaped source, so it never becomes part of the rich
                // text.
                out.append({MarkdownBlock::Paragraph, escapeHtml(literal(node).trimmed()), {}, {}, 0, {}});
                return;
            default:
                break;
        }
        if (isType(node, "table"))
            table(node);
        else
            children(node, listDepth, quoteDepth);
    }

private:
    // Deeper than any text nests on purpose: beyond it a quote or list is shown as its plain text,
    // walked without recursion (a text of a few thousand ">" would exhaust the stack).
    static constexpr int kMaxNesting = 32;

    // Collects the text of a whole subtree into one Quote row. cmark's iterator keeps its place
    // through the nodes' own links, so depth costs no stack. Leaves count on entry and paragraphs
    // add their line break on exit, after their text.
    void flat(cmark_node *node, int quoteDepth) {
        QString text;
        cmark_iter *it = cmark_iter_new(node);
        for (cmark_event_type event; (event = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
            cmark_node *n = cmark_iter_get_node(it);
            const cmark_node_type type = cmark_node_get_type(n);
            if (event == CMARK_EVENT_ENTER &&
                (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE || type == CMARK_NODE_CODE_BLOCK))
                text += literal(n);
            else if (event == CMARK_EVENT_ENTER && (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK))
                text += u' ';
            else if (event == CMARK_EVENT_EXIT && type == CMARK_NODE_PARAGRAPH)
                text += u'\n';
        }
        cmark_iter_free(it);
        // The first node to come here has a combined depth of 33, so the level is capped at 32.
        out.append({MarkdownBlock::Quote, escapeHtml(text.trimmed()), {}, {}, std::min(quoteDepth, kMaxNesting), {}});
    }

    const Markdown::Options &_options;
    QString _prefix;  // the list marker waiting for the item's first text

    void children(cmark_node *node, int listDepth, int quoteDepth) {
        for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c)) block(c, listDepth, quoteDepth);
    }

    void list(cmark_node *node, int depth, int quoteDepth) {
        const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        int number = cmark_node_get_list_start(node);
        const QString delim =
            cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? QStringLiteral(")") : QStringLiteral(".");
        // The number goes up for each item, whatever the source wrote: a list starting at 3 with a
        // parenthesis gives "3)", "4)", "5)".
        for (cmark_node *item = cmark_node_first_child(node); item; item = cmark_node_next(item), ++number) {
            QString marker = ordered ? QString::number(number) + delim : QStringLiteral("•");
            if (isType(item, "tasklist"))
                marker =
                    cmark_gfm_extensions_get_tasklist_item_checked(item) ? QStringLiteral("☑") : QStringLiteral("☐");
            // Only the item's first paragraph takes the marker, as inlines empties _prefix when it
            // uses it. Further paragraphs of the item become ListItem rows without one.
            _prefix = marker + QStringLiteral("&nbsp;");
            const qsizetype before = out.size();
            for (cmark_node *c = cmark_node_first_child(item); c; c = cmark_node_next(c)) {
                // Paragraphs skip block(), which would make them Paragraph or Quote rows and lose
                // the list depth.
                if (cmark_node_get_type(c) == CMARK_NODE_PARAGRAPH)
                    inlines(c, MarkdownBlock::ListItem, depth);
                else
                    block(c, depth, quoteDepth);
            }
            if (out.size() == before)  // an empty item still shows its marker
                out.append({MarkdownBlock::ListItem, _prefix, {}, {}, depth, {}});
            // An item without a paragraph, such as one holding just a code block, leaves its
            // marker unused; without this the next text block would take it.
            _prefix.clear();
        }
    }

    void table(cmark_node *node) {
        const uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
        const uint8_t *align = cmark_gfm_extensions_get_table_alignments(node);
        QString html = QStringLiteral(
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" "
            "style=\"border-color:#DEE0E2;border-style:solid\">");
        for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
            const bool header = cmark_gfm_extensions_get_table_row_is_header(row);
            html += QStringLiteral("<tr>");
            int column = 0;
            for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell), ++column) {
                QString attrs;
                // The alignment array has one entry per column, so the index is checked before it
                // is read. Columns that are neither 'c' nor 'r' get no attribute.
                if (align && column < columns) {
                    if (align[column] == 'c')
                        attrs = QStringLiteral(" align=\"center\"");
                    else if (align[column] == 'r')
                        attrs = QStringLiteral(" align=\"right\"");
                }
                const QString tag = header ? QStringLiteral("th") : QStringLiteral("td");
                // Passing false keeps code spans inside the cell. A split here would put rows into
                // out before the table that holds them.
                html += u'<' + tag + attrs + u'>' + inlineHtml(cell, false) + QStringLiteral("</") + tag + u'>';
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
        out.append({MarkdownBlock::Table, html, {}, {}, 0, {}});
    }

    // The inline content of a text block; with the chat's rules every inline code span ends the text
    // so far and becomes a code block row of its own.
    void inlines(cmark_node *node, MarkdownBlock::Kind kind, int level) {
        _current.clear();
        _kind = kind;
        _level = level;
        _splitCode = _options.chatRules;
        _current = _prefix;
        _prefix.clear();
        // inlineHtml may flush and empty _current several times while it runs; what it returns is
        // just the text after the last split code span. Under the chat's rules "a `b` c" gives a
        // Paragraph "a", a Code row "b" and a Paragraph "c".
        _current += inlineHtml(node, true);
        flush();
    }

    void flush() {
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        // Tests what is left without tags and hard spaces, so the empty text before, between or
        // after split code spans adds no row. A list marker counts as text and is kept.
        if (!QString(_current).remove(tags).remove(QStringLiteral("&nbsp;")).trimmed().isEmpty())
            out.append({_kind, _current.trimmed(), {}, {}, _level, {}});
        _current.clear();
    }

    QString inlineHtml(cmark_node *node, bool topLevel) {
        QString html;
        for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
            switch (cmark_node_get_type(c)) {
                case CMARK_NODE_TEXT:
                    html += escapeHtml(literal(c));
                    break;
                case CMARK_NODE_SOFTBREAK:
                    html += u' ';
                    break;
                case CMARK_NODE_LINEBREAK:
                    html += QStringLiteral("<br/>");
                    break;
                case CMARK_NODE_CODE:
                    // Only spans directly in the text block are split off. One inside bold or a
                    // link stays inline, because a row ending there would leave the surrounding
                    // tag open. The html so far moves to _current first, so it comes out before
                    // the code row.
                    if (_splitCode && topLevel) {
                        _current += html;
                        html.clear();
                        flush();
                        out.append({MarkdownBlock::Code, {}, literal(c), {}, 0, {}});
                    } else {
                        html += QStringLiteral("<code style=\"color:#959595\">") + escapeHtml(literal(c)) +
                                QStringLiteral("</code>");
                    }
                    break;
                case CMARK_NODE_EMPH:
                    html += QStringLiteral("<i>") + inlineHtml(c, false) + QStringLiteral("</i>");
                    break;
                case CMARK_NODE_STRONG:
                    html += QStringLiteral("<b>") + inlineHtml(c, false) + QStringLiteral("</b>");
                    break;
                case CMARK_NODE_LINK:
                    html +=
                        QStringLiteral("<a href=\"%1\">").arg(escapeHtml(QString::fromUtf8(cmark_node_get_url(c)))) +
                        inlineHtml(c, false) + QStringLiteral("</a>");
                    break;
                case CMARK_NODE_IMAGE:
                    // An image is shown as a link to its address, with its alt text in square
                    // brackets.
                    html +=
                        QStringLiteral("<a href=\"%1\">[").arg(escapeHtml(QString::fromUtf8(cmark_node_get_url(c)))) +
                        inlineHtml(c, false) + QStringLiteral("]</a>");
                    break;
                case CMARK_NODE_HTML_INLINE:
                    html += escapeHtml(literal(c));
                    break;
                default:
                    if (isType(c, "strikethrough"))
                        html += QStringLiteral("<s>") + inlineHtml(c, false) + QStringLiteral("</s>");
                    else
                        html += inlineHtml(c, false);
            }
        }
        return html;
    }

    QString _current;
    MarkdownBlock::Kind _kind = MarkdownBlock::Paragraph;
    int _level = 0;
    bool _splitCode = false;
};

}  // namespace

// Each run of three or more backticks gets exactly one line break before it, even when it already
// starts a line: five in a row are one match. writtenOffset relies on this pattern and on one
// added character per match, so the two must change together.
QString Markdown::withFencesOnOwnLine(const QString &markdown) {
    static const QRegularExpression fence(QStringLiteral("(`{3,})"));
    QString out = markdown;
    return out.replace(fence, QStringLiteral("\n\\1"));
}

QVector<MarkdownBlock> Markdown::blocks(const QString &markdown, const Options &options) {
    return parse(markdown, options).blocks;
}

namespace {

// Offset of the first character of a 1-based line, with cmark's line ends (\n, \r\n, \r).
qsizetype lineStart(const QString &text, int line) {
    qsizetype at = 0;
    for (int l = 1; l < line && at < text.size(); ++l) {
        while (at < text.size() && text[at] != u'\n' && text[at] != u'\r') ++at;
        if (at < text.size() && text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') ++at;
        if (at < text.size()) ++at;
    }
    return at;
}

// Lines as cmark counts them; text after the last line end is a line too, even when empty.
int lineCount(const QString &text) {
    // "a\n" counts as two lines, the second empty. A \r directly before \n is passed over, so that
    // the pair counts once.
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) ++lines;
    return lines;
}

// The chat's rule puts a line break before every fence; an offset in the text it gave, back in the
// text as written (a break it put in maps to the fence after it).
qsizetype writtenOffset(const QString &written, qsizetype shownOffset) {
    // Matches are found in the written text; adding the breaks so far gives their place in the
    // shown text. For "a" followed by a fence, the break sits at shown offset 1 and the fence at
    // 2, and both map to written offset 1.
    static const QRegularExpression fence(QStringLiteral("(`{3,})"));
    qsizetype added = 0;
    for (auto it = fence.globalMatch(written); it.hasNext();) {
        const qsizetype addedBreakAt = it.next().capturedStart() + added;
        if (addedBreakAt >= shownOffset) break;
        ++added;
    }
    return shownOffset - added;
}

}  // namespace

Markdown::Parsed Markdown::parse(const QString &markdown, const Options &options) {
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    for (const char *name : {"table", "strikethrough", "autolink", "tasklist"})
        if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, ext);
    // The fence rule comes before the formulas are taken out, so the way back to a written offset
    // must undo them in the opposite order.
    const QString shown = options.chatRules ? withFencesOnOwnLine(markdown) : markdown;
    MathText::Extracted math;
    if (options.math) math = MathText::extract(shown);
    const QString &fed = options.math ? math.text : shown;
    const QByteArray text = fed.toUtf8();
    cmark_parser_feed(parser, text.constData(), size_t(text.size()));
    cmark_node *doc = cmark_parser_finish(parser);
    Walker walker(options);
    // Each top-level block's lines and the blocks before it. The blocks that end before the last
    // one begins are final; the text after the last final one is parsed again with what follows.
    // (A table split off a paragraph leaves that paragraph without lines: it stays open.)
    struct Node {
        int first, last;
        qsizetype blocksBefore;
    };
    QVector<Node> nodes;
    for (cmark_node *c = cmark_node_first_child(doc); c; c = cmark_node_next(c)) {
        // The row count is taken before the node is walked, as one node can give several rows (a
        // list of three items) or none.
        nodes.append({cmark_node_get_start_line(c), cmark_node_get_end_line(c), walker.out.size()});
        walker.block(c, 0, 0);
    }
    cmark_node_free(doc);
    cmark_parser_free(parser);
    // What ends a block is the line after it, and only a whole line means what it says: "```j" may
    // open a fence or, once it reads "```j`", continue a quote.
    const int lastStart = nodes.isEmpty() ? 1 : nodes.last().first;
    const int lines = lineCount(fed);
    qsizetype finalNodes = 0;
    while (finalNodes + 1 < nodes.size() && nodes[finalNodes].first > 0 && nodes[finalNodes].last < lastStart &&
           nodes[finalNodes].last + 1 < lines)
        ++finalNodes;
    // Must be read before walker.out is moved from below. It counts the rows of the final nodes;
    // with no nodes at all it is zero.
    const qsizetype beforeLast = finalNodes < nodes.size() ? nodes[finalNodes].blocksBefore : walker.out.size();
    // The open text begins where its first block does; cmark may count a setext heading's last
    // line into the block after it, so that block's own first line wins when it has one.
    int openLine = finalNodes > 0 ? nodes[finalNodes - 1].last + 1 : 1;
    if (finalNodes < nodes.size() && nodes[finalNodes].first > 0)
        openLine = std::min(openLine, nodes[finalNodes].first);
    Parsed parsed;
    parsed.blocks = std::move(walker.out);
    // Covers every node that is not final, which can be more than the last one: in "# A\nB" both
    // rows are open.
    parsed.openBlocks = parsed.blocks.size() - beforeLast;
    if (options.math)
        for (MarkdownBlock &block : parsed.blocks) {
            block.formulas = MathText::localise(block.html, math.formulas);
            if (block.kind == MarkdownBlock::Code) block.code = MathText::restore(block.code, math.formulas);
        }
    // Line numbers refer to the text cmark was fed, so the offset is found there, then taken back
    // past the formulas and last past the added line breaks.
    qsizetype shownStart = lineStart(fed, openLine);
    if (options.math) shownStart = math.writtenOffset(shownStart);
    parsed.openStart = options.chatRules ? writtenOffset(markdown, shownStart) : shownStart;
    return parsed;
}

QString Markdown::rewriteImages(const QString &markdown) {
    // One match per image, so each of several on a line links to its own address.
    static const QRegularExpression image(QStringLiteral(R"(!\[[^\]]*\]\([^)]+\))"));
    static const QRegularExpression tag(QStringLiteral(R"(<img.*?(?:>|/>))"));
    static const QRegularExpression source(QStringLiteral(R"(src=['"]?([^'"]*)['"]?)"));
    QString out = markdown;
    // The matches come from the unchanged input while the edits go to out, so rewritten images are
    // not matched again.
    for (auto it = image.globalMatch(markdown); it.hasNext();) {
        const QString match = it.next().captured(0);
        if (match.contains(QStringLiteral(".svg"))) continue;
        const QString t = QString(match).replace(u')', QStringLiteral("?raw=true)"));
        if (!t.contains(QStringLiteral("http"))) {
            out.remove(match);
            continue;
        }
        const QString u = t.mid(t.indexOf(QStringLiteral("](")) + 2).remove(u')');
        // Replaces all copies of this image at once. When a second copy's match comes up it finds
        // nothing, because the rewritten ones have "?raw=true" before the closing parenthesis.
        out.replace(match, u'[' + t + QStringLiteral("](") + u + u')');
    }
    for (auto it = tag.globalMatch(markdown); it.hasNext();) {
        const QString img = it.next().captured(0);
        QString link;
        for (auto src = source.globalMatch(img); src.hasNext();) {
            const QString text = src.next().captured(0);
            const qsizetype http = text.indexOf(QStringLiteral("http"));
            if (http >= 0) link = text.mid(http, text.size() - http - 1) + QStringLiteral("?raw=true");
        }
        // A tag without a web address in its src stays as written, unlike a Markdown image.
        if (!link.isEmpty()) out.replace(img, QStringLiteral("[![](") + link + QStringLiteral(")](") + link + u')');
    }
    return out;
}

// Goes line by line and holds at most one open fence, so fence lines inside a block are content
// unless they close it. A closing line has the same character, at least as many of them as the
// opening one, and nothing after them: four backticks are not closed by three.
QVector<Markdown::LineRange> Markdown::fencedBlocks(const QString &text) {
    static const QRegularExpression opening(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
    QVector<LineRange> ranges;
    const QStringList lines = text.split(u'\n');
    int open = -1;
    QString fence;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = opening.match(lines[i]);
        if (!m.hasMatch()) continue;
        if (open < 0) {
            open = i;
            fence = m.captured(1);
        } else if (m.captured(1).startsWith(fence) && lines[i].trimmed() == m.captured(1)) {
            ranges.append({open, i});
            open = -1;
        }
    }
    if (open >= 0 && open < lines.size() - 1) ranges.append({open, int(lines.size()) - 1});
    return ranges;
}
