#include "components/views/markdown_block_model.h"

#include "components/highlight/code_theme.h"
#include "components/highlight/highlight_service.h"
#include "components/markdown/dart_syntax_highlighter.h"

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
    return "paragraph";
}
}  // namespace

MarkdownBlockModel::MarkdownBlockModel(QObject *parent) : QAbstractListModel(parent) {
    connect(HighlightService::instance(), &HighlightService::highlighted, this, &MarkdownBlockModel::onHighlighted);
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
            return row.block.html;
        case LevelRole:
            return row.block.level;
        case CodeHtmlRole:
            return row.codeHtml;
        case CodeRole:
            return row.source;
        case LanguageRole:
            return row.block.language;
        default:
            return {};
    }
}

QHash<int, QByteArray> MarkdownBlockModel::roleNames() const {
    return {{KindRole, "kind"},         {HtmlRole, "html"}, {LevelRole, "level"},
            {CodeHtmlRole, "codeHtml"}, {CodeRole, "code"}, {LanguageRole, "language"}};
}

void MarkdownBlockModel::setMarkdown(const QString &markdown) {
    if (markdown == _markdown) return;
    _markdown = markdown;
    rebuild();
    emit markdownChanged();
}

void MarkdownBlockModel::setCodeStyle(const QString &style) {
    if (style == _codeStyle) return;
    _codeStyle = style;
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
    if (html.isNull()) {
        HighlightService::instance()->request(code, language);
        return StyledCode::plain(code).toRichText();
    }
    return StyledCode::fromHljsHtml(html, CodeTheme::atomOneLight()).toRichText();
}

void MarkdownBlockModel::rebuild() {
    const bool chat = _codeStyle != u"dart";
    const QString text = chat ? _markdown : Markdown::rewriteImages(_markdown);
    beginResetModel();
    _rows.clear();
    for (MarkdownBlock &block : Markdown::blocks(text, Markdown::Options{chat})) {
        Row row{std::move(block), {}, {}};
        if (row.block.kind == MarkdownBlock::Code) {
            row.source = row.block.code;
            if (chat) row.block.code = CodeText::expandTabs(row.block.code);
            row.codeHtml = codeHtmlFor(row.block.code, row.block.language);
        }
        _rows.append(std::move(row));
    }
    endResetModel();
}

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
