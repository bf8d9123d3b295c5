#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "components/highlight/styled_code.h"

class EditorSyntaxHighlighter;

// Colours the code editor's text in the Monokai Sublime theme with highlight.js spans from the
// highlight worker (whole text, a short pause after typing), and reports the fenced blocks that
// the gutter offers to fold.
class CodeEditorHighlighter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor foreground READ foreground CONSTANT)
    // [{first, last, folded}] of every fenced block, lines from 0.
    Q_PROPERTY(QVariantList folds READ folds NOTIFY foldsChanged)
public:
    explicit CodeEditorHighlighter(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return _document; }
    void setDocument(QQuickTextDocument *document);
    QString language() const { return _language; }
    void setLanguage(const QString &language);
    QColor background() const;
    QColor foreground() const;
    QVariantList folds() const;
    // Hides or shows the lines inside the fenced block that starts on `line`.
    Q_INVOKABLE void toggleFold(int line);
    // The full text, folded lines included.
    Q_INVOKABLE QString text() const;

signals:
    void documentChanged();
    void languageChanged();
    void foldsChanged();

private:
    void onContentsChanged();
    void requestHighlight();
    void onHighlighted(const QString &code, const QString &language, const QString &html);
    void applyFolds();
    QPointer<QQuickTextDocument> _document;
    EditorSyntaxHighlighter *_highlighter = nullptr;
    QString _language = QStringLiteral("markdown");
    QTimer _debounce;
    QSet<int> _folded;  // first lines of folded blocks
    QString _lastText;
};
