#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

#include "components/markdown/markdown_blocks.h"

// The rows of a Markdown view. Code rows start as plain text in the code style and are replaced in
// place as highlight.js answers from its worker ("chat" style); the agreement view ("dart" style)
// colours them at once with the Dart-style tokenizer.
class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(QString codeStyle READ codeStyle WRITE setCodeStyle NOTIFY codeStyleChanged)
    Q_PROPERTY(QColor codeForeground READ codeForeground NOTIFY codeStyleChanged)
    Q_PROPERTY(QColor codeBackground READ codeBackground NOTIFY codeStyleChanged)
public:
    enum Role { KindRole = Qt::UserRole + 1, HtmlRole, LevelRole, CodeHtmlRole, CodeRole, LanguageRole, RoleEnd };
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

signals:
    void markdownChanged();
    void codeStyleChanged();

private:
    struct Row {
        MarkdownBlock block;  // code as shown: the chat's tabs expanded
        QString codeHtml;
        QString source;  // code as written, for "复制"
    };
    void rebuild();
    QString codeHtmlFor(const QString &code, const QString &language) const;
    void onHighlighted(const QString &code, const QString &language, const QString &html);
    QString _markdown;
    QString _codeStyle = QStringLiteral("chat");
    QVector<Row> _rows;
};
