#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

#include "components/markdown/markdown_blocks.h"

// A streamed answer as Markdown blocks, built as its text grows: only the last top-level block is
// parsed again when text is appended; the blocks before it are final and kept as they are. (Link
// reference definitions apply only to the text after them.)
class IncrementalMarkdown {
public:
    explicit IncrementalMarkdown(Markdown::Options options = {}) : _options(options) {}

    // What changed: the first `kept` blocks are as they were; the rest of blocks() is new.
    struct Change {
        qsizetype kept = 0;
        qsizetype parsedChars = 0;  // how much text this change parsed again
    };
    Change append(QStringView text);
    Change reset(const QString &text);
    // Appends without parsing (the blocks stay as they were) until parseOpen() catches up.
    void appendUnparsed(QStringView text) { _text += text; }
    Change parseOpen() { return reparseOpen(); }
    // The text of the open block and what follows it.
    qsizetype openSize() const { return _text.size() - _openStart; }

    const QVector<MarkdownBlock> &blocks() const { return _blocks; }
    // Blocks no later text can change.
    qsizetype finalBlocks() const { return _finalBlocks; }
    const QString &text() const { return _text; }

private:
    Change reparseOpen();
    Markdown::Options _options;
    QString _text;
    QVector<MarkdownBlock> _blocks;
    qsizetype _finalBlocks = 0;  // blocks before the open top-level block
    qsizetype _openStart = 0;    // where in _text the open top-level block begins
};
