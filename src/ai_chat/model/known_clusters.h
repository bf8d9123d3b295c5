#pragma once

#include <QStringView>
#include <cstdint>

// Extended grapheme cluster boundaries for the characters an answer is mostly made of, found
// without Qt's segmenter (which sets up script runs and attribute tables on every call): printable
// ASCII and Latin-1, general and CJK punctuation, CJK ideographs, full-width forms, box drawing
// and arrows, combining marks, variation selectors, emoji (with skin tones, ZWJ sequences and
// flags). Any other character makes the answer "unknown", and the caller asks Qt.
namespace KnownClusters {

enum class Kind : std::uint8_t { Other, Extend, Zwj, RegionalIndicator, Pictographic, Unknown };

// The kind of a character outside the common ranges kindOf answers at once.
Kind kindOfListed(char32_t c);

inline Kind kindOf(char32_t c) {
    // What answers are mostly made of, before the search of the whole list.
    if ((c >= 0x20 && c <= 0x7e) || (c >= 0x4e00 && c <= 0x9fff)) return Kind::Other;
    if (c == 0x200d) return Kind::Zwj;
    if (c >= 0x1f400 && c <= 0x1f53d) return Kind::Pictographic;  // people, animals, objects
    return kindOfListed(c);
}

// Whether a cluster starts at each character, fed one character at a time (never of an unknown
// kind). The rules between known kinds: a combining mark, variation selector or ZWJ joins what
// stands before it; a pictograph joins a ZWJ that follows a pictograph (and its marks); regional
// indicators pair up.
class Segmenter {
public:
    // previous: the kind of the character before the first one fed (Unknown: none).
    explicit Segmenter(Kind previous = Kind::Unknown) : _previous(previous) {}

    bool startsCluster(Kind kind) {
        const bool joins = _previous != Kind::Unknown && (kind == Kind::Extend || kind == Kind::Zwj ||
                                                          (kind == Kind::Pictographic && _joinsPictographic) ||
                                                          (kind == Kind::RegionalIndicator && _oddIndicators));
        _joinsPictographic = kind == Kind::Zwj && _pictographicRun;
        _pictographicRun = kind == Kind::Pictographic || (kind == Kind::Extend && _pictographicRun);
        // Qt does not start a pair at an indicator right after a pictograph: the pairs start at
        // the next one.
        _oddIndicators = kind == Kind::RegionalIndicator && _previous != Kind::Pictographic && !_oddIndicators;
        _previous = kind;
        return !joins;
    }

private:
    Kind _previous;
    bool _pictographicRun = false;    // Pictographic Extend* so far: a ZWJ after it joins the next one
    bool _joinsPictographic = false;  // the previous character is a ZWJ that ends such a run
    bool _oddIndicators = false;      // a regional indicator that pairs with the next one ends here
};

// The character at p (a surrogate pair whole), p moved past it.
inline char32_t nextCharacter(const char16_t *&p, const char16_t *end) {
    char32_t c = *p++;
    if (c >= 0xd800 && c <= 0xdbff && p < end && *p >= 0xdc00 && *p <= 0xdfff)
        c = 0x10000 + ((c - 0xd800) << 10) + (*p++ - 0xdc00);
    return c;
}

// Calls onBoundary(pos) for every boundary after the start of text, the end included (the
// positions QTextBoundaryFinder::toNextBoundary yields); false, after some calls, when text holds
// a character of an unknown kind.
template <typename OnBoundary>
bool forEachBoundary(QStringView text, OnBoundary onBoundary) {
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    Segmenter segmenter;
    for (const char16_t *p = begin; p < end;) {
        const char16_t *const at = p;
        const Kind kind = kindOf(nextCharacter(p, end));
        if (kind == Kind::Unknown) return false;
        if (segmenter.startsCluster(kind) && at != begin) onBoundary(qsizetype(at - begin));
    }
    if (begin != end) onBoundary(qsizetype(end - begin));
    return true;
}

// Clusters in text, or -1 when it holds a character of an unknown kind.
qsizetype count(QStringView text);

}  // namespace KnownClusters
