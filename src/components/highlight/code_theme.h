#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QVector>

// A highlight.js theme read from its CSS: the root colours and, for every rule over hljs class
// names, the text format it gives. Descendant rules (".hljs-meta .hljs-string") and compound ones
// (".hljs-title.class_") keep their meaning; a later rule wins over an earlier one of the same weight.
class CodeTheme {
public:
    static CodeTheme fromCss(const QString &css);
    // The themes bundled with the app.
    static const CodeTheme &atomOneLight();
    static const CodeTheme &monokaiSublime();

    QColor foreground() const { return _foreground; }
    QColor background() const { return _background; }
    // The format of a node whose own classes are `classes`, inside nodes with `ancestors` (outermost
    // first), merged onto what it inherits from them.
    QTextCharFormat format(const QVector<QStringList> &ancestors, const QStringList &classes) const;

private:
    struct Rule {
        QVector<QStringList> chain;  // compound selectors, outermost first; the last matches the node
        QTextCharFormat format;
        int weight = 0;
        int order = 0;
    };
    QTextCharFormat ownFormat(const QVector<QStringList> &ancestors, const QStringList &classes) const;
    QVector<Rule> _rules;
    QColor _foreground = Qt::black;
    QColor _background = Qt::white;
};
