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

Kind kindOf(char32_t c);

// Calls onBoundary(pos) for every boundary after the start of text, the end included (the
// positions QTextBoundaryFinder::toNextBoundary yields); false, after some calls, when text holds
// a character of an unknown kind. text never holds half a surrogate pair.
template <typename OnBoundary>
bool forEachBoundary(QStringView text, OnBoundary onBoundary) {
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    Kind previous = Kind::Unknown;  // nothing before the first character
    bool pictographicRun = false;   // Pictographic Extend* so far: a ZWJ after it joins the next one
    bool joinsPictographic = false; // the previous character is a ZWJ that ends such a run
    bool oddIndicators = false;     // a regional indicator that pairs with the next one ends here
    for (const char16_t *p = begin; p < end;) {
        char32_t c = *p;
        const char16_t *next = p + 1;
        if (c >= 0xd800 && c <= 0xdbff && next < end && *next >= 0xdc00 && *next <= 0xdfff) {
            c = 0x10000 + ((c - 0xd800) << 10) + (*next - 0xdc00);
            ++next;
        }
        const Kind kind = kindOf(c);
        if (kind == Kind::Unknown) return false;
        if (previous != Kind::Unknown) {
            const bool joins = kind == Kind::Extend || kind == Kind::Zwj ||
                               (kind == Kind::Pictographic && joinsPictographic) ||
                               (kind == Kind::RegionalIndicator && oddIndicators);
            if (!joins) onBoundary(qsizetype(p - begin));
        }
        joinsPictographic = kind == Kind::Zwj && pictographicRun;
        pictographicRun = kind == Kind::Pictographic || (kind == Kind::Extend && pictographicRun);
        // Qt does not start a pair at an indicator right after a pictograph: the pairs start at
        // the next one.
        oddIndicators = kind == Kind::RegionalIndicator && previous != Kind::Pictographic && !oddIndicators;
        previous = kind;
        p = next;
    }
    if (begin != end) onBoundary(qsizetype(end - begin));
    return true;
}

// Clusters in text, or -1 when it holds a character of an unknown kind.
qsizetype count(QStringView text);

}  // namespace KnownClusters
