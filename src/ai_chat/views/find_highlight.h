#pragma once

#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QSyntaxHighlighter>
#include <QtQml/qqmlregistration.h>

// Marks a query's places in one text item's document (case-insensitive), the current one in a
// stronger colour. Only the blocks that change are marked again, so a growing text costs its new
// lines; without a query nothing is marked.
class FindHighlight : public QSyntaxHighlighter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ quickDocument WRITE setQuickDocument NOTIFY documentChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // Where the current match starts in this document's text; elsewhere when outside it.
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
public:
    static inline const QColor kMatch{0xFF, 0xE5, 0x8F};
    static inline const QColor kCurrent{0xFF, 0x9C, 0x3E};

    explicit FindHighlight(QObject *parent = nullptr);

    QQuickTextDocument *quickDocument() const { return _document; }
    void setQuickDocument(QQuickTextDocument *document);
    QString query() const { return _query; }
    void setQuery(const QString &query);
    int current() const { return _current; }
    void setCurrent(int current);

signals:
    void documentChanged();
    void queryChanged();
    void currentChanged();

protected:
    void highlightBlock(const QString &text) override;

private:
    QPointer<QQuickTextDocument> _document;
    QString _query;
    int _current = -1;
};
