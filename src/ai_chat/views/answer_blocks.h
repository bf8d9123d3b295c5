#pragma once

#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "ai_chat/model/growing_text.h"
#include "components/views/markdown_block_model.h"

// An answer's Markdown rows in the conversation. While it streams, `stream` (the row's growing
// text) hands each piece to the parse of the open block alone, without reading the text before;
// once it is cleared the open block is final and `markdown` (the stored text) takes over, equal to
// what streamed, so nothing is built again.
class AnswerBlocks : public MarkdownBlockModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant stream READ stream WRITE setStream NOTIFY streamChanged)
public:
    using MarkdownBlockModel::MarkdownBlockModel;

    QVariant stream() const { return _stream ? QVariant::fromValue(*_stream) : QVariant(); }
    // A GrowingText, or anything else (null) when the answer has stopped streaming.
    void setStream(const QVariant &stream);

signals:
    void streamChanged();

private:
    std::optional<GrowingText> _stream;
};
