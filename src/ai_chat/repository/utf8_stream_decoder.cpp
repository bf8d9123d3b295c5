#include "ai_chat/repository/utf8_stream_decoder.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isContinuation(std::uint8_t b) {
    return (b & 0xc0) == 0x80;
}

// Decodes in into out (room for in.size() units) and answers the units written; -1 when in is not
// a series of whole, well-formed sequences (overlong forms, surrogates and code points above
// U+10FFFF are malformed, as for Qt).
qsizetype decodeWhole(QByteArrayView in, char16_t *out) {
    const auto *p = reinterpret_cast<const std::uint8_t *>(in.data());
    const auto *const end = p + in.size();
    char16_t *o = out;
    while (p < end) {
        // The event framing and most answers are ASCII: sixteen bytes at a time.
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            if (_mm_movemask_epi8(bytes) != 0) break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(bytes, zero));
            p += 16;
            o += 16;
        }
#endif
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof(word));
            if (word & 0x8080808080808080ULL) break;
            for (int i = 0; i < 8; ++i) o[i] = p[i];
            p += 8;
            o += 8;
        }
        if (p == end) break;
        const std::uint8_t b = *p;
        const qsizetype left = end - p;
        // One branch per range of lead bytes, in order; the two invalid ranges stay apart for that.
        if (b < 0x80) {
            *o++ = b;
            p += 1;
        } else if (b < 0xc2) {  // NOLINT(bugprone-branch-clone)
            return -1;
        } else if (b < 0xe0) {
            if (left < 2 || !isContinuation(p[1])) return -1;
            *o++ = char16_t(((b & 0x1f) << 6) | (p[1] & 0x3f));
            p += 2;
        } else if (b < 0xf0) {
            if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return -1;
            if ((b == 0xe0 && p[1] < 0xa0) || (b == 0xed && p[1] >= 0xa0)) return -1;
            *o++ = char16_t(((b & 0x0f) << 12) | ((p[1] & 0x3f) << 6) | (p[2] & 0x3f));
            p += 3;
        } else if (b < 0xf5) {
            if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) return -1;
            if ((b == 0xf0 && p[1] < 0x90) || (b == 0xf4 && p[1] >= 0x90)) return -1;
            const char32_t c =
                char32_t(((b & 0x07) << 18) | ((p[1] & 0x3f) << 12) | ((p[2] & 0x3f) << 6) | (p[3] & 0x3f));
            *o++ = QChar::highSurrogate(c);
            *o++ = QChar::lowSurrogate(c);
            p += 4;
        } else {
            return -1;
        }
    }
    return o - out;
}

// The bytes of in that form whole, well-formed sequences, up to the first that does not.
qsizetype wellFormedLength(QByteArrayView in) {
    qsizetype at = 0;
    while (at < in.size()) {
        const std::uint8_t b = std::uint8_t(in[at]);
        const int length = b < 0x80 ? 1 : b < 0xc2 ? 0 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : b < 0xf5 ? 4 : 0;
        if (length == 0 || in.size() - at < length) return at;
        char16_t out[2];
        if (decodeWhole(in.sliced(at, length), out) < 0) return at;
        at += length;
    }
    return at;
}

}  // namespace

void Utf8StreamDecoder::track(QByteArrayView bytes, bool wasUnfinished) {
    if (hasError()) {
        if (!_beforeError.isNull()) return;
        QByteArray input = _carry + bytes.toByteArray();
        // Qt drops a byte order mark at the start of the body.
        if (_consumed == _carry.size() && input.startsWith("\xef\xbb\xbf")) input.remove(0, 3);
        // A byte order mark after the first read is text (QString::fromUtf8 would drop it).
        QStringDecoder whole(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        _beforeError = whole.decode(input.first(wellFormedLength(input)));
        return;
    }
    if (state.remainingChars == 0) {
        _carry.clear();
        return;
    }
    // The started sequence is at most three bytes long: it begins at the last lead byte.
    if (!wasUnfinished) _carry.clear();
    _carry += bytes.last(std::min<qsizetype>(bytes.size(), 3)).toByteArray();
    qsizetype lead = _carry.size() - 1;
    while (lead > 0 && isContinuation(std::uint8_t(_carry[lead]))) --lead;
    _carry.remove(0, lead);
}

QStringView Utf8StreamDecoder::decode(QByteArrayView bytes, QString &buffer) {
    const qsizetype need = requiredSpace(bytes.size());
    if (buffer.size() < need) buffer.resize(need);
    char16_t *const begin = reinterpret_cast<char16_t *>(buffer.data());
    if (_started && state.remainingChars == 0 && !hasError()) {
        const qsizetype units = decodeWhole(bytes, begin);
        if (units >= 0) {
            _consumed += bytes.size();
            return QStringView(begin, units);
        }
    }
    const bool wasUnfinished = state.remainingChars != 0;
    _started = _started || !bytes.isEmpty();
    const QChar *end = appendToBuffer(buffer.data(), bytes);
    track(bytes, wasUnfinished);
    _consumed += bytes.size();
    return QStringView(reinterpret_cast<const QChar *>(begin), end - reinterpret_cast<const QChar *>(begin));
}
