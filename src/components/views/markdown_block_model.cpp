/*
 * Turns Markdown text into list rows for a view and keeps them current as the text grows or as
 * drawn pieces arrive. Chat text goes through the incremental parser, and update() then reconciles
 * the rows with its blocks; the dart style parses the whole text each time and resets the model.
 * rowFor() builds a row from what the highlight, math and diagram services already hold and
 * requests the rest. Their answers come back through the three on... handlers, which patch
 * matching rows in place. Each row keeps its parsed block, so it can be drawn again without a new
 * parse.
 */
#include "components/views/markdown_block_model.h"

#include <algorithm>

#include "components/diagram/diagram_service.h"
#include "components/highlight/code_theme.h"
#include "components/highlight/highlight_service.h"
#include "components/markdown/dart_syntax_highlighter.h"
#include "components/math/math_service.h"

namespace {
const char *kindName(MarkdownBlock::Kind kind) {
    switch (kind) {
        case MarkdownBlock::Paragraph:
            return "paragraph";
        case MarkdownBlock::Heading:
            return "heading";
        case MarkdownBlock::ListItem:
            return "list";
        case MarkdownBlock::Quote:
            return "quote";
        case MarkdownBlock::Table:
            return "table";
        case MarkdownBlock::Rule:
            return "rule";
        case MarkdownBlock::Code:
            return "code";
    }
    // Reached only for a value outside the enum; leaving out a default case lets the compiler warn
    // when a new kind has no name here.
    return "paragraph";
}
// A block's html with each formula marker replaced: the picture once MathJax has drawn it (sized
// in ems of the text, so the line does not jump when it arrives), the TeX in the code style while
// it is on its way or when it does not parse.
QString withFormulas(const MarkdownBlock &block) {
    if (block.formulas.isEmpty()) return block.html;
    return MathText::replaceMarkers(block.html, block.formulas.size(), [&](int n) {
        const Formula &f = block.formulas[n];
        // A formula that failed is done but not ok, so it keeps showing its TeX and is not
        // requested again on every rebuild.
        const MathService::Result r = MathService::instance()->lookup(f.tex, f.display);
        if (!r.done) MathService::instance()->request(f.tex, f.display);
        if (!r.ok)
            return QStringLiteral("<code style=\"color:#959595\">") + CodeText::escapeHtml(f.source) +
                   QStringLiteral("</code>");
        // Text size in pixels that the em sizes are multiplied by: a formula 2 em wide becomes 34
        // px as display and 30 px inline.
        const qreal px = f.display ? 17 : 15;
        const QString img =
            QStringLiteral(
                "<img src=\"image://xy/math/%1\" width=\"%2\" height=\"%3\" style=\"vertical-align: middle\">")
                .arg(r.id)
                .arg(qRound(r.em.width() * px))
                .arg(qRound(r.em.height() * px));
        return f.display ? QStringLiteral("<p align=\"center\">") + img + QStringLiteral("</p>") : img;
    });
}

}  // namespace

MarkdownBlockModel::MarkdownBlockModel(QObject *parent) : QAbstractListModel(parent) {
    // The services are shared, so each answer reaches every model; the handlers must pick out the
    // rows it concerns and ignore the rest.
    connect(HighlightService::instance(), &HighlightService::highlighted, this, &MarkdownBlockModel::onHighlighted);
    connect(MathService::instance(), &MathService::rendered, this, &MarkdownBlockModel::onMathRendered);
    connect(DiagramService::instance(), &DiagramService::rendered, this, &MarkdownBlockModel::onDiagramRendered);
}

int MarkdownBlockModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant MarkdownBlockModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row &row = _rows[index.row()];
    switch (role) {
        case KindRole:
            return QString::fromLatin1(kindName(row.block.kind));
        case HtmlRole:
            return row.html;
        case LevelRole:
            return row.block.level;
        case CodeHtmlRole:
            return row.codeHtml;
        // The code as written, with its tabs; row.block.code may have them expanded and would copy
        // differently.
        case CodeRole:
            return row.source;
        case LanguageRole:
            return row.block.language;
        case DiagramRole:
            return row.diagram;
        case DiagramWidthRole:
            return row.diagramSize.width();
        case DiagramHeightRole:
            return row.diagramSize.height();
        default:
            return {};
    }
}

QHash<int, QByteArray> MarkdownBlockModel::roleNames() const {
    return {{KindRole, "kind"},
            {HtmlRole, "html"},
            {LevelRole, "level"},
            {CodeHtmlRole, "codeHtml"},
            {CodeRole, "code"},
            {LanguageRole, "language"},
            {DiagramRole, "diagram"},
            {DiagramWidthRole, "diagramWidth"},
            {DiagramHeightRole, "diagramHeight"}};
}

void MarkdownBlockModel::setMarkdown(const QString &markdown) {
    if (markdown == _markdown) return;
    _markdown = markdown;
    // A text that goes on from the one parsed (the detail of a growing answer, or the stored text
    // of an answer that streamed) parses only what follows.
    const QString &parsed = _parse.text();
    // With "ab" parsed and "abc" set, only "c" is appended; if the text equals what was streamed,
    // the piece is empty and no row changes. The dart style never feeds _parse, so its content
    // says nothing about the rows there.
    if (_codeStyle != u"dart" && !parsed.isEmpty() && QStringView(markdown).startsWith(parsed))
        appendMarkdown(QStringView(markdown).mid(parsed.size()));
    else
        rebuild();
    emit markdownChanged();
}

void MarkdownBlockModel::setCodeStyle(const QString &style) {
    if (style == _codeStyle) return;
    _codeStyle = style;
    // Rows hold html already coloured for one style, so they are all rebuilt before the change is
    // announced.
    rebuild();
    emit codeStyleChanged();
}

QColor MarkdownBlockModel::codeForeground() const {
    return _codeStyle == u"dart" ? DartSyntaxHighlighter().style().base : CodeTheme::atomOneLight().foreground();
}

QColor MarkdownBlockModel::codeBackground() const {
    return _codeStyle == u"dart" ? QColor(0x28, 0x2C, 0x34) : CodeTheme::atomOneLight().background();
}

QString MarkdownBlockModel::codeHtmlFor(const QString &code, const QString &language) const {
    if (_codeStyle == u"dart") return Highlighter::format(code).toRichText();
    const QString html = HighlightService::instance()->cached(code, language);
    // Null means there is no cached answer yet: the plain text stands in until onHighlighted()
    // replaces it.
    if (html.isNull()) {
        HighlightService::instance()->request(code, language);
        return StyledCode::plain(code).toRichText();
    }
    return StyledCode::fromHljsHtml(html, CodeTheme::atomOneLight()).toRichText();
}

void MarkdownBlockModel::rebuild() {
    if (_codeStyle != u"dart") {
        resetMarkdown(_markdown);
        return;
    }
    // The dart style has no streaming, so every block is built as final and coloured at once.
    beginResetModel();
    _rows.clear();
    for (MarkdownBlock &block : Markdown::blocks(Markdown::rewriteImages(_markdown), Markdown::Options{false}))
        _rows.append(rowFor(block, true));
    _rowsBuilt += int(_rows.size());
    endResetModel();
    emit rowsBuiltChanged();
}

void MarkdownBlockModel::resetMarkdown(const QString &markdown) {
    if (_oversized) {
        _oversized = false;
        emit oversizedChanged();
    }
    beginResetModel();
    _parse.reset(markdown);
    _rows.clear();
    // While streaming, blocks from this index on may still change and are built as not final;
    // otherwise every block is final.
    const qsizetype finalBlocks = _streaming ? _parse.finalBlocks() : _parse.blocks().size();
    for (qsizetype i = 0; i < _parse.blocks().size(); ++i) _rows.append(rowFor(_parse.blocks()[i], i < finalBlocks));
    _rowsBuilt += int(_rows.size());
    endResetModel();
    emit rowsBuiltChanged();
}

void MarkdownBlockModel::appendMarkdown(QStringView piece) {
    if (piece.isEmpty()) return;
    // With 16000 characters open, a piece of 500 makes 16500, over the limit of 16384, so it is
    // stored without parsing and the rows stay as they are. A sum of exactly 16384 is still
    // parsed.
    if (_streaming && _parse.openSize() + piece.size() > kMaxOpenChars) {
        _parse.appendUnparsed(piece);
        if (!_oversized) {
            _oversized = true;
            emit oversizedChanged();
        }
        return;
    }
    // `kept` is the index of the first block the piece may have changed; rows before it are not
    // looked at.
    update(_parse.append(piece).kept);
}

void MarkdownBlockModel::setStreaming(bool streaming) {
    if (streaming == _streaming) return;
    _streaming = streaming;
    if (streaming) return;
    // _streaming is already false here, so update() treats every block as final. Rows below
    // finalBlocks() were built as final before, so work starts there; text stored unparsed has to
    // be parsed first. The oversized flag is cleared last, so the view returns to the rows once
    // they are complete.
    update(_oversized ? _parse.parseOpen().kept : _parse.finalBlocks());
    if (_oversized) {
        _oversized = false;
        emit oversizedChanged();
    }
}

// Builds all data of one row. `final` says the block can no longer grow: only then is chat code
// sent to the highlighter or drawn as a diagram, which spares the services a request for each
// partial text.
MarkdownBlockModel::Row MarkdownBlockModel::rowFor(const MarkdownBlock &block, bool final) const {
    Row row{block, {}, {}, true, withFormulas(block), {}, {}};
    if (row.block.kind == MarkdownBlock::Code) {
        const bool chat = _codeStyle != u"dart";
        // Taken before the tabs are expanded: copying and diagrams use this text, while
        // highlighting uses the expanded one.
        row.source = row.block.code;
        if (chat) row.block.code = CodeText::expandTabs(row.block.code);
        // Records that highlighting was asked for, not that it has arrived; update() uses it to
        // find code rows that have become final.
        row.highlighted = final;
        row.codeHtml = final || !chat ? codeHtmlFor(row.block.code, row.block.language)
                                      : StyledCode::plain(row.block.code).toRichText();
        if (final && chat) drawDiagram(row);
    }
    return row;
}

void MarkdownBlockModel::drawDiagram(Row &row) const {
    // Fence languages are matched without case, so "Mermaid" is drawn too.
    if (row.block.language.compare(u"mermaid", Qt::CaseInsensitive) != 0) return;
    const DiagramService::Result r = DiagramService::instance()->lookup(row.source);
    if (!r.done) DiagramService::instance()->request(row.source);
    // Still drawing or failed: the diagram stays empty and the row shows its code.
    if (!r.ok) return;
    row.diagram = QStringLiteral("image://xy/diagram/") + r.id;
    row.diagramSize = r.size;
}

// Brings the rows in line in two steps: rows that exist on both sides are compared and rebuilt
// where needed, then the tail is removed or inserted. Rows before `from` must already match their
// blocks.
void MarkdownBlockModel::update(qsizetype from) {
    const QVector<MarkdownBlock> &blocks = _parse.blocks();
    const qsizetype finalBlocks = _streaming ? _parse.finalBlocks() : blocks.size();
    const qsizetype shared = std::min(_rows.size(), blocks.size());
    int built = 0;
    for (qsizetype i = from; i < shared; ++i) {
        const bool final = i < finalBlocks;
        Row &row = _rows[i];
        const MarkdownBlock &block = blocks[i];
        // Code is compared by `source`, because row.block.code has its tabs expanded and a block
        // with a tab would look changed on every piece.
        const bool same =
            row.block.kind == block.kind &&
            (block.kind == MarkdownBlock::Code ? row.source == block.code && row.block.language == block.language
                                               : row.block == block);
        // An unchanged row is kept, unless it is code shown plain that has now become final: that
        // one is rebuilt to be highlighted. Rows other than code always have `highlighted` set.
        if (same && (row.highlighted || !final)) continue;
        row = rowFor(block, final);
        ++built;
        emit dataChanged(index(int(i)), index(int(i)));
    }
    // The new parse can have fewer blocks than there are rows: with 5 rows and 3 blocks, rows 3 to
    // 4 go. Going from 3 to 5 inserts rows 3 to 4.
    if (_rows.size() > blocks.size()) {
        beginRemoveRows({}, int(blocks.size()), int(_rows.size()) - 1);
        _rows.resize(blocks.size());
        endRemoveRows();
    } else if (_rows.size() < blocks.size()) {
        beginInsertRows({}, int(_rows.size()), int(blocks.size()) - 1);
        for (qsizetype i = _rows.size(); i < blocks.size(); ++i, ++built)
            _rows.append(rowFor(blocks[i], i < finalBlocks));
        endInsertRows();
    }
    // Removed rows build no data, so a pure removal leaves the counter alone.
    if (built == 0) return;
    _rowsBuilt += built;
    emit rowsBuiltChanged();
}

// Matches by text and language, since the answer carries no row: several rows with the same code
// are all coloured. `code` is the tab-expanded text, the form codeHtmlFor() requested.
void MarkdownBlockModel::onHighlighted(const QString &code, const QString &language, const QString &html) {
    if (_codeStyle == u"dart") return;
    for (int i = 0; i < _rows.size(); ++i) {
        Row &row = _rows[i];
        if (row.block.kind != MarkdownBlock::Code || row.block.code != code ||
            row.block.language.toLower() != language.toLower())
            continue;
        row.codeHtml = StyledCode::fromHljsHtml(html, CodeTheme::atomOneLight()).toRichText();
        emit dataChanged(index(i), index(i), {CodeHtmlRole});
    }
}

// Runs in both styles, as formulas do not depend on the code style. A row without formulas is
// skipped, since none_of is true for an empty list.
void MarkdownBlockModel::onMathRendered(const QString &tex, bool display) {
    for (int i = 0; i < _rows.size(); ++i) {
        Row &row = _rows[i];
        if (std::none_of(row.block.formulas.cbegin(), row.block.formulas.cend(),
                         [&](const Formula &f) { return f.tex == tex && f.display == display; }))
            continue;
        // block.html still has its markers, so the whole row is replaced again and its other
        // formulas take their latest state too.
        row.html = withFormulas(row.block);
        emit dataChanged(index(i), index(i), {HtmlRole});
    }
}

void MarkdownBlockModel::onDiagramRendered(const QString &source) {
    if (_codeStyle == u"dart") return;
    for (int i = 0; i < _rows.size(); ++i) {
        Row &row = _rows[i];
        // A block that may still grow is passed over, even if its text matches; rowFor() looks the
        // diagram up once the block is final.
        if (row.block.kind != MarkdownBlock::Code || !row.highlighted || row.source != source) continue;
        drawDiagram(row);
        // A diagram that failed leaves the row as it was, so the view is not notified.
        if (!row.diagram.isEmpty())
            emit dataChanged(index(i), index(i), {DiagramRole, DiagramWidthRole, DiagramHeightRole});
    }
}
