#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QSize>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

#include "components/markdown/incremental_markdown.h"
#include "components/markdown/markdown_blocks.h"

// The rows of a Markdown view. Code rows start as plain text in the code style and are replaced in
// place as highlight.js answers from its worker ("chat" style); the agreement view ("dart" style)
// colours them at once with the Dart-style tokenizer.
//
// A chat text that grows (a new markdown that extends the last, or appendMarkdown) updates only the
// rows of its last top-level block; the rows before keep their data. While `streaming`, a code
// block that may still grow stays plain and is highlighted once it is final.
//
// A final ```mermaid block (chat style) also carries its diagram, once the diagram service has
// drawn it; until then, and when it does not draw, it is just its code.
class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(QString codeStyle READ codeStyle WRITE setCodeStyle NOTIFY codeStyleChanged)
    Q_PROPERTY(QColor codeForeground READ codeForeground NOTIFY codeStyleChanged)
    Q_PROPERTY(QColor codeBackground READ codeBackground NOTIFY codeStyleChanged)
    // Rows whose data was built, since the model was made: a growing text's piece adds only the
    // rows of its open block.
    Q_PROPERTY(int rowsBuilt READ rowsBuilt NOTIFY rowsBuiltChanged)
    // While streaming, an open block past kMaxOpenChars is no longer parsed per piece (its text
    // would be parsed and laid out whole each time): the view shows the text plain until the end.
    Q_PROPERTY(bool oversized READ oversized NOTIFY oversizedChanged)
public:
    static constexpr qsizetype kMaxOpenChars = 16 * 1024;
    enum Role {
        KindRole = Qt::UserRole + 1,
        HtmlRole,
        LevelRole,
        CodeHtmlRole,
        CodeRole,
        LanguageRole,
        DiagramRole,
        DiagramWidthRole,
        DiagramHeightRole,
        RoleEnd
    };
    explicit MarkdownBlockModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString markdown() const { return _markdown; }
    void setMarkdown(const QString &markdown);
    // "chat": Atom One Light through highlight.js; "dart": the agreement view's colours.
    QString codeStyle() const { return _codeStyle; }
    void setCodeStyle(const QString &style);
    QColor codeForeground() const;
    QColor codeBackground() const;
    int rowsBuilt() const { return _rowsBuilt; }
    bool oversized() const { return _oversized; }

signals:
    void markdownChanged();
    void codeStyleChanged();
    void rowsBuiltChanged();
    void oversizedChanged();

protected:
    // The chat style's growing text: the piece is parsed with the open block only.
    void appendMarkdown(QStringView piece);
    void resetMarkdown(const QString &markdown);
    // Off: the open block is final too (its code is highlighted).
    void setStreaming(bool streaming);
    qsizetype parsedSize() const { return _parse.text().size(); }

private:
    struct Row {
        MarkdownBlock block;  // code as shown: the chat's tabs expanded
        QString codeHtml;
        QString source;           // code as written, for "复制"
        bool highlighted = true;  // false for code shown plain while it may still grow
        QString html;             // block.html with its formulas drawn, or their TeX while none is
        QString diagram;          // image://xy/diagram/<id> once drawn
        QSize diagramSize;
    };
    void rebuild();
    // Brings rows [from, end) in line with the parsed blocks.
    void update(qsizetype from);
    Row rowFor(const MarkdownBlock &block, bool final) const;
    QString codeHtmlFor(const QString &code, const QString &language) const;
    void onHighlighted(const QString &code, const QString &language, const QString &html);
    void onMathRendered(const QString &tex, bool display);
    void onDiagramRendered(const QString &source);
    void drawDiagram(Row &row) const;
    QString _markdown;  // the property's value; a text grown by appendMarkdown lives in _parse
    QString _codeStyle = QStringLiteral("chat");
    IncrementalMarkdown _parse{Markdown::Options{true, true}};
    QVector<Row> _rows;
    bool _streaming = false;
    bool _oversized = false;
    int _rowsBuilt = 0;
};
