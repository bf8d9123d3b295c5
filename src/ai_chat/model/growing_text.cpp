/*
 * Copies share one string and differ in length; only a copy as long as the buffer appends in
 * place.
 */
#include "ai_chat/model/growing_text.h"

QString &GrowingText::ownBuffer() {
    if (!_buffer) {
        _buffer = std::make_shared<QString>();
    } else if (_buffer->size() != _size) {
        // Another copy has appended, so only this copy's prefix is carried over.
        _buffer = std::make_shared<QString>(view().toString());
    }
    return *_buffer;
}

void GrowingText::append(QStringView piece) {
    if (piece.isEmpty()) return;
    ownBuffer().append(piece);
    _size = _buffer->size();
}

QString GrowingText::toString() const {
    if (!_buffer) return {};
    if (_buffer->size() == _size) return *_buffer;
    return view().toString();
}
