/*
 * Keeps a growing text and its blocks in step by cutting off the open tail of both and parsing
 * only that tail again; append and reset both end in reparseOpen.
 */
#include "components/markdown/incremental_markdown.h"

IncrementalMarkdown::Change IncrementalMarkdown::append(QStringView text) {
    if (text.isEmpty()) return {_blocks.size(), 0};
    _text += text;
    return reparseOpen();
}

IncrementalMarkdown::Change IncrementalMarkdown::reset(const QString &text) {
    _text = text;
    _blocks.clear();
    _finalBlocks = 0;
    _openStart = 0;
    return reparseOpen();
}

IncrementalMarkdown::Change IncrementalMarkdown::reparseOpen() {
    const QString open = _text.mid(_openStart);
    Markdown::Parsed parsed = Markdown::parse(open, _options);
    const Change change{_finalBlocks, open.size()};
    _blocks.resize(_finalBlocks);
    _blocks.append(std::move(parsed.blocks));
    _finalBlocks = _blocks.size() - parsed.openBlocks;
    // The parser counts openStart from the slice it got, so it is added on.
    _openStart += parsed.openStart;
    return change;
}
