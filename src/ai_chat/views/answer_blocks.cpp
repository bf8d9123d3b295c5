/*
 * Feeds a growing answer into the Markdown blocks, adding just the new tail when possible.
 */
#include "ai_chat/views/answer_blocks.h"

void AnswerBlocks::setStream(const QVariant &stream) {
    if (!stream.canConvert<GrowingText>() || stream.isNull()) {
        if (!_stream) return;
        _stream.reset();
        setStreaming(false);
        emit streamChanged();
        return;
    }
    GrowingText text = stream.value<GrowingText>();
    setStreaming(true);
    // With 100 characters parsed and 120 arriving, the last 20 are appended; otherwise everything
    // is parsed again.
    if (_stream && text.extends(*_stream) && parsedSize() == _stream->size())
        appendMarkdown(text.view().mid(_stream->size()));
    else
        resetMarkdown(text.view().toString());
    _stream = std::move(text);
    emit streamChanged();
}
