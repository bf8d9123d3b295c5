/*
 * Colours a query's matches through Qt's syntax highlighter: a changed property asks for blocks to
 * be highlighted again, and Qt then calls highlightBlock for them. The colours belong to the
 * layout, so the document's text stays as it is.
 */
#include "ai_chat/views/find_highlight.h"

#include <QTextCharFormat>
#include <QTextDocument>

FindHighlight::FindHighlight(QObject *parent) : QSyntaxHighlighter(parent) {}

void FindHighlight::setQuickDocument(QQuickTextDocument *document) {
    if (_document == document) return;
    _document = document;
    setDocument(document ? document->textDocument() : nullptr);
    emit documentChanged();
}

void FindHighlight::setQuery(const QString &query) {
    if (_query == query) return;
    const bool wasMarking = !_query.isEmpty();
    _query = query;
    emit queryChanged();
    if (wasMarking || !_query.isEmpty()) rehighlight();
}

void FindHighlight::setCurrent(int current) {
    if (_current == current) return;
    const int before = _current;
    // Stored before the blocks are marked again, since highlightBlock compares each match with it.
    _current = current;
    emit currentChanged();
    if (_query.isEmpty() || !document()) return;
    // Only the blocks that held the old and hold the new current match change.
    for (const int at : {before, current}) {
        if (at < 0) continue;
        const QTextBlock block = document()->findBlock(at);
        if (block.isValid()) rehighlightBlock(block);
    }
}

void FindHighlight::highlightBlock(const QString &text) {
    if (_query.isEmpty()) return;
    // Matches are found relative to the block, while _current counts from the document's start: in
    // a block at 40, a match at 5 is current when _current is 45.
    const int blockStart = currentBlock().position();
    QTextCharFormat match;
    match.setBackground(kMatch);
    QTextCharFormat current;
    current.setBackground(kCurrent);
    for (qsizetype at = text.indexOf(_query, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(_query, at + _query.size(), Qt::CaseInsensitive))
        setFormat(int(at), int(_query.size()), blockStart + at == _current ? current : match);
}
