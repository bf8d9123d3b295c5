#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <memory>

// Text that only grows, shared by its copies: appending to the newest copy costs the piece alone,
// and every copy keeps the text it had. A streamed answer hands out its whole text after every
// piece this way without copying it. (A QString shared with a reader copies itself whole on the
// next append.)
class GrowingText {
public:
    GrowingText() = default;

    // Appends in place when this copy is the newest; an older copy starts a buffer of its own.
    void append(QStringView piece);
    // Appends what write adds to the QString it is given (the buffer, as append would pick it),
    // so a decoder writes the text once instead of into a buffer of its own and then here. write
    // may only append: what the copies hold stays as it is.
    template <typename Write>
    auto appendWith(Write write) {
        QString &buffer = ownBuffer();
        auto result = write(buffer);
        _size = buffer.size();
        return result;
    }

    qsizetype size() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    // Valid until the next append to any copy.
    QStringView view() const { return _buffer ? QStringView(*_buffer).first(_size) : QStringView(); }
    // The newest copy shares its buffer (the next append then copies it once); an older copy is
    // copied out.
    QString toString() const;

    // This text is older's followed by more (or the same), told without reading either: both are
    // copies of one growing text, and older is not the newer one.
    bool extends(const GrowingText &older) const {
        return older._size == 0 || (_buffer == older._buffer && _size >= older._size);
    }

    bool operator==(const GrowingText &other) const { return view() == other.view(); }

private:
    // The buffer to append to: this copy's own, or a new one when it has none or is an older copy.
    QString &ownBuffer();

    std::shared_ptr<QString> _buffer;
    qsizetype _size = 0;
};

Q_DECLARE_METATYPE(GrowingText)
