#include "ai_chat/model/character_length.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
const char kHex[] = "0123456789abcdef";

void appendValue(QString &out, const QJsonValue &value) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            out += QLatin1String("null");
            break;
        case QJsonValue::Bool:
            out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
            break;
        case QJsonValue::Double: {
            const double d = value.toDouble();
            if (d == static_cast<double>(static_cast<qint64>(d)) && qAbs(d) < 9.007199254740992e15) {
                out += QString::number(static_cast<qint64>(d));
            } else {
                out += QString::number(d, 'g', QLocale::FloatingPointShortest);
            }
            break;
        }
        case QJsonValue::String:
            appendJsonString(out, value.toString());
            break;
        case QJsonValue::Array: {
            out += QLatin1Char('[');
            bool first = true;
            for (const QJsonValue &v : value.toArray()) {
                if (!first) out += QLatin1Char(',');
                first = false;
                appendValue(out, v);
            }
            out += QLatin1Char(']');
            break;
        }
        case QJsonValue::Object: {
            out += QLatin1Char('{');
            const QJsonObject object = value.toObject();
            bool first = true;
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (!first) out += QLatin1Char(',');
                first = false;
                appendJsonString(out, it.key());
                out += QLatin1Char(':');
                appendValue(out, it.value());
            }
            out += QLatin1Char('}');
            break;
        }
    }
}
}  // namespace

void appendJsonEscaped(QString &out, QStringView text) {
    // No reserve: it would move a string whose front was removed on every call.
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        // Runs that need no escape are appended whole.
        const char16_t *run = p;
        while (p < end && *p >= 0x20 && *p != u'"' && *p != u'\\') ++p;
        if (p > run) out.append(QStringView(run, p - run));
        if (p == end) break;
        const char16_t u = *p++;
        if (u == u'"') {
            out += QLatin1String("\\\"");
        } else if (u == u'\\') {
            out += QLatin1String("\\\\");
        } else if (u < 0x20) {
            switch (u) {
                case u'\b':
                    out += QLatin1String("\\b");
                    break;
                case u'\f':
                    out += QLatin1String("\\f");
                    break;
                case u'\n':
                    out += QLatin1String("\\n");
                    break;
                case u'\r':
                    out += QLatin1String("\\r");
                    break;
                case u'\t':
                    out += QLatin1String("\\t");
                    break;
                default:
                    out += QLatin1String("\\u00");
                    out += QLatin1Char(kHex[u >> 4]);
                    out += QLatin1Char(kHex[u & 0xf]);
            }
        }
    }
}

void appendJsonString(QString &out, QStringView text) {
    out += QLatin1Char('"');
    appendJsonEscaped(out, text);
    out += QLatin1Char('"');
}

QString jsonString(QStringView text) {
    QString out;
    appendJsonString(out, text);
    return out;
}

QString compactJson(const ChatContext &context) {
    QString out = QStringLiteral("[");
    bool first = true;
    for (const ChatEntry &entry : context) {
        if (!first) out += QLatin1Char(',');
        first = false;
        out += QLatin1String("{\"role\":");
        appendJsonString(out, entry.role);
        out += QLatin1String(",\"content\":");
        appendJsonString(out, entry.content);
        out += QLatin1Char('}');
    }
    out += QLatin1Char(']');
    return out;
}

QString compactJsonValue(const QJsonValue &value) {
    QString out;
    appendValue(out, value);
    return out;
}

qsizetype graphemeCount(QStringView text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

qsizetype characterLength(QStringView text) {
    return graphemeCount(jsonString(text));
}
qsizetype characterLength(const ChatContext &context) {
    return graphemeCount(compactJson(context));
}

namespace {
// A cluster that starts with one of these is a safe place to measure from: the character has a
// script of its own that Qt does not tailor, so the characters after it get the same script runs
// as in the whole text. (Qt's boundaries inside Indic, Thai, Tibetan, Myanmar and Khmer runs depend
// on where the run starts, e.g. an emoji drawn into a Devanagari run counts twice.)
bool isAsciiLetter(char16_t u) {
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}
// Printable ASCII that JSON writes as it is.
bool isPlainAscii(char16_t u) {
    return u >= 0x20 && u < 0x7f && u != u'"' && u != u'\\';
}
// The end of the run of such characters from p: eight at a time where the processor can.
const char16_t *plainAsciiEnd(const char16_t *p, const char16_t *end) {
#ifdef __SSE2__
    // u + 0x7fe0 as a signed number is below -0x8000 + 0x5f exactly for u in 0x20..0x7e.
    const __m128i shift = _mm_set1_epi16(short(0x7fe0));
    const __m128i limit = _mm_set1_epi16(short(-0x8000 + 0x5f));
    const __m128i quote = _mm_set1_epi16(short(u'"'));
    const __m128i backslash = _mm_set1_epi16(short(u'\\'));
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i printable = _mm_cmplt_epi16(_mm_add_epi16(units, shift), limit);
        const __m128i escaped = _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash));
        if (_mm_movemask_epi8(_mm_andnot_si128(escaped, printable)) != 0xffff) break;
        p += 8;
    }
#endif
    while (p < end && isPlainAscii(*p)) ++p;
    return p;
}
bool isAnchor(char16_t u) {
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= 0x3040 && u <= 0x30ff) ||
           (u >= 0x3400 && u <= 0x4dbf) || (u >= 0x4e00 && u <= 0x9fff) || (u >= 0xac00 && u <= 0xd7a3);
}
// Scripts whose cluster boundaries Qt tailors (with Qt GUI loaded) by whole script runs: Indic,
// Thai, Lao, Tibetan, Myanmar, Khmer.
bool isTailoredScript(char16_t u) {
    return (u >= 0x0900 && u <= 0x109f) || (u >= 0x1780 && u <= 0x17ff);
}
bool hasTailoredScript(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isTailoredScript(c.unicode()); });
}

// Characters that form a cluster of their own whatever stands beside them, as long as the
// neighbours are such characters too (Grapheme_Cluster_Break "Other", BMP only): printable ASCII,
// Latin-1, general punctuation, CJK punctuation and ideographs, full-width forms. A run of them
// has a boundary before every character, so it is counted without segmenting it.
bool isPlainCluster(char16_t u) {
    if (u < 0x2010) return (u >= 0x20 && u <= 0x7e) || (u >= 0xa0 && u <= 0xff && u != 0xad);
    return (u <= 0x2027) || (u >= 0x2030 && u <= 0x205e) || (u >= 0x3001 && u <= 0x3003) ||
           (u >= 0x3008 && u <= 0x3011) || (u >= 0x3400 && u <= 0x4dbf) || (u >= 0x4e00 && u <= 0x9fff) ||
           (u >= 0xff01 && u <= 0xff5e);
}
}  // namespace

qsizetype RunningCharacterLength::clusterCount(QStringView text) {
    if (const qsizetype known = KnownClusters::count(text); known >= 0) return known;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size(), _attributes,
                               sizeof(_attributes));
    qsizetype clusters = 0;
    while (finder.toNextBoundary() != -1) ++clusters;
    return clusters;
}

void RunningCharacterLength::append(QStringView piece, QStringView whole) {
    if (piece.isEmpty()) return;
    if (!_tailored && !_known) _tailored = hasTailoredScript(piece);
    if (_tailored) {
        // Boundaries in these scripts depend on text far back: measure the whole text.
        _value = characterLength(whole);
        return;
    }
    if (_known) {
        appendKnown(piece, whole);
    } else {
        appendOpen(piece);
    }
}

void RunningCharacterLength::appendKnown(QStringView piece, QStringView whole) {
    using KnownClusters::Kind;
    const qsizetype base = whole.size() - piece.size();
    qsizetype clusters = _value - 1;  // the opening quote's and the text's, without the closing quote
    const char16_t *const begin = piece.utf16();
    const char16_t *const end = begin + piece.size();
    for (const char16_t *p = begin; p < end;) {
        const char16_t *const at = p;
        if (isPlainAscii(*p)) {
            // A run of printable ASCII is a cluster per character (what follows it may only join its
            // last one, which the segmenter's state after it tells); its last letter is the anchor.
            p = plainAsciiEnd(p, end);
            for (const char16_t *q = p; q > at;) {
                if (!isAsciiLetter(*--q)) continue;
                _anchorAt = base + (q - begin);
                _clustersBeforeAnchor = clusters + (q - at);
                break;
            }
            clusters += p - at;
            _segmenter.startsCluster(Kind::Other);
            continue;
        }
        const char32_t c = KnownClusters::nextCharacter(p, end);
        if (c < 0x20 || c == u'"' || c == u'\\') {
            // Written as \n, \" or \u0001: ASCII characters, one cluster each.
            const bool shortForm =
                c == u'"' || c == u'\\' || c == u'\b' || c == u'\f' || c == u'\n' || c == u'\r' || c == u'\t';
            _segmenter.startsCluster(Kind::Other);
            clusters += shortForm ? 2 : 6;
            continue;
        }
        if (c >= 0x4e00 && c <= 0x9fff) {  // a CJK ideograph: a cluster and an anchor, as ASCII letters
            _anchorAt = base + (at - begin);
            _clustersBeforeAnchor = clusters;
            _segmenter.startsCluster(Kind::Other);
            ++clusters;
            continue;
        }
        const Kind kind = KnownClusters::kindOf(c);
        if (kind == Kind::Unknown) {
            // Tailored scripts are all of an unknown kind: the piece is looked at for them from here.
            if (hasTailoredScript(piece.sliced(at - begin))) {
                _tailored = true;
                _value = characterLength(whole);
                return;
            }
            // From here on the text since the last anchor that starts a cluster is measured again
            // on each append.
            _known = false;
            const qsizetype done = base + (at - begin);
            if (_anchorAt >= 0) {
                _open.clear();
                appendJsonEscaped(_open, whole.sliced(_anchorAt, done - _anchorAt));
                _closedClusters = _clustersBeforeAnchor;
            } else {
                _open = QStringLiteral("\"");
                appendJsonEscaped(_open, whole.first(done));
                _closedClusters = 0;
            }
            _value = clusters + 1;
            appendOpen(piece.sliced(at - begin));
            return;
        }
        if (!_segmenter.startsCluster(kind)) continue;
        if (c <= 0xffff && isAnchor(char16_t(c))) {  // not a kana mark that joins the character before
            _anchorAt = base + (at - begin);
            _clustersBeforeAnchor = clusters;
        }
        ++clusters;
    }
    _value = clusters + 1;  // the closing quote is a cluster of its own after any known character
}

void RunningCharacterLength::appendOpen(QStringView piece) {
    const qsizetype openBefore = _open.size();
    appendJsonEscaped(_open, piece);
    const QStringView added = QStringView(_open).sliced(openBefore);
    // The open text never ends in the closing quote between appends; it is never empty (it starts
    // at the opening quote or at an anchor).
    if (isPlainCluster(_open.at(openBefore - 1).unicode()) &&
        std::all_of(added.begin(), added.end(), [](QChar c) { return isPlainCluster(c.unicode()); })) {
        // Every added character is a cluster, and the closing quote stays one after a plain one.
        const qsizetype openClusters = _value - 1 - _closedClusters;
        _value += added.size();
        for (qsizetype i = added.size() - 1; i >= 0; --i) {
            if (!isAnchor(added[i].unicode())) continue;
            _closedClusters += openClusters + i;
            _open.remove(0, openBefore + i);
            break;
        }
        return;
    }
    // The open text starts at a cluster boundary before an anchor character (or at the opening
    // quote); no later text moves the boundaries before it, so only the open text is measured
    // again. When it ends in a run of plain characters that holds an anchor after a plain one,
    // only the text up to that anchor is segmented: the run counts one cluster per character.
    qsizetype plainFrom = _open.size();
    while (plainFrom > 0 && isPlainCluster(_open.at(plainFrom - 1).unicode())) --plainFrom;
    for (qsizetype a = plainFrom + 1; a < _open.size(); ++a) {
        if (!isAnchor(_open.at(a).unicode())) continue;
        _closedClusters += clusterCount(QStringView(_open).first(a));
        _open.remove(0, a);
        _value = _closedClusters + _open.size() + 1;
        return;
    }
    _open += QLatin1Char('"');
    const qsizetype quote = _open.size() - 1;
    qsizetype anchor = 0;
    qsizetype clustersBeforeAnchor = 0;
    qsizetype clusters = 0;
    const auto atBoundary = [&](qsizetype pos) {
        ++clusters;
        if (pos < quote && isAnchor(_open.at(pos).unicode())) {
            anchor = pos;
            clustersBeforeAnchor = clusters;
        }
    };
    if (!KnownClusters::forEachBoundary(_open, atBoundary)) {
        anchor = clustersBeforeAnchor = clusters = 0;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, _open.constData(), _open.size(), _attributes,
                                   sizeof(_attributes));
        for (qsizetype pos; (pos = finder.toNextBoundary()) != -1;) atBoundary(pos);
    }
    _open.chop(1);
    _value = _closedClusters + clusters;
    if (anchor > 0) {
        _closedClusters += clustersBeforeAnchor;
        _open.remove(0, anchor);
    }
}

void RunningCharacterLength::reset() {
    *this = RunningCharacterLength();
}
