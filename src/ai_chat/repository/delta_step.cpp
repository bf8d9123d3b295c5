#include "ai_chat/repository/delta_step.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

enum class R { Ok, End, Bad };  // End: the input ran out; Bad: invalid or left to the full parser

constexpr int kMaxDepth = 32;
constexpr QStringView kChoices = u"choices";
constexpr QStringView kDelta = u"delta";
constexpr QStringView kContent = u"content";
// The reasoning of a thinking model: DeepSeek, Qwen and Kimi name it reasoning_content, OpenRouter
// and Ollama reasoning. A step that carries some is left to the full parser.
constexpr QStringView kReasoningContent = u"reasoning_content";
constexpr QStringView kReasoning = u"reasoning";
// Counts sign, digits and point: 16 characters pass, a 17th gives Bad.
constexpr int kMaxNumberChars = 16;

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool isSurrogate(char16_t u) {
    return u >= 0xd800 && u <= 0xdfff;
}

class Scanner {
public:
    Scanner(QStringView s, QString &out) : _begin(s.utf16()), _p(s.utf16()), _e(s.utf16() + s.size()), _out(out) {}

    DeltaStep::Scan run() {
        const qsizetype before = _out.size();
        const R r = top();
        // Text only where a content value was read: an empty choices array is a whole step without one.
        if (r == R::Ok && _contentEnd)
            return {DeltaStep::Scan::Kind::Text, _contentBegin - _begin, _contentEnd - _begin};
        _out.truncate(before);
        return {r == R::End ? DeltaStep::Scan::Kind::Incomplete : DeltaStep::Scan::Kind::Other};
    }

    // begin must lie inside the input, as the character there is read unchecked. In the example of
    // run, 32 returns 36 and appends Hi. What follows the closing quote is not looked at.
    qsizetype stringAt(qsizetype begin) {
        const qsizetype before = _out.size();
        _p = _begin + begin;
        if (*_p == u'"' && string(&_out) == R::Ok) return _p - _begin;
        _out.truncate(before);
        return -1;
    }

private:
    R ws() {
        while (_p < _e && (*_p == u' ' || *_p == u'\n' || *_p == u'\r' || *_p == u'\t')) ++_p;
        // Ok promises a character at _p, so callers may read it without another bounds check.
        return _p < _e ? R::Ok : R::End;
    }

    R expect(char16_t c) {
        if (ws() != R::Ok) return R::End;
        if (*_p != c) return R::Bad;
        ++_p;
        return R::Ok;
    }

    // After "\u": four hex digits, a surrogate only as a whole pair.
    R unicodeEscape(char16_t &unit) {
        if (_e - _p < 4) {
            for (const char16_t *q = _p; q < _e; ++q)
                if (hexValue(*q) < 0) return R::Bad;
            return R::End;
        }
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(_p[i]);
            if (h < 0) return R::Bad;
            // For 00e9, v runs through 0, 0, 14 and 233.
            v = v * 16 + h;
        }
        _p += 4;
        unit = char16_t(v);
        return R::Ok;
    }

    // A string from its opening quote; its decoded text is appended to sink when given.
    R string(QString *sink) {
        ++_p;
        char16_t high = 0;  // a high surrogate escape waiting for its low half
        for (;;) {
            const char16_t *run = _p;
            while (_p < _e && *_p != u'"' && *_p != u'\\' && *_p >= 0x20) ++_p;
            if (sink && _p > run) sink->append(QStringView(run, _p - run));
            if (_p >= _e) return R::End;
            if (high && _p > run) return R::Bad;
            const char16_t c = *_p++;
            if (c == u'"') return high ? R::Bad : R::Ok;
            if (c != u'\\') return R::Bad;  // a raw control character
            if (_p >= _e) return R::End;
            const char16_t k = *_p++;
            char16_t unit = 0;
            switch (k) {
                case u'"':
                    unit = u'"';
                    break;
                case u'\\':
                    unit = u'\\';
                    break;
                case u'/':
                    unit = u'/';
                    break;
                case u'b':
                    unit = u'\b';
                    break;
                case u'f':
                    unit = u'\f';
                    break;
                case u'n':
                    unit = u'\n';
                    break;
                case u'r':
                    unit = u'\r';
                    break;
                case u't':
                    unit = u'\t';
                    break;
                case u'u':
                    if (const R r = unicodeEscape(unit); r != R::Ok) return r;
                    break;
                default:
                    return R::Bad;
            }
            if (high) {
                if (unit < 0xdc00 || unit > 0xdfff) return R::Bad;
                if (sink) {
                    sink->append(QChar(high));
                    sink->append(QChar(unit));
                }
                high = 0;
            } else if (isSurrogate(unit)) {
                if (unit > 0xdbff) return R::Bad;
                high = unit;
            } else if (sink) {
                sink->append(QChar(unit));
            }
        }
    }

    // A key without escapes, compared as written.
    R key(QStringView &name) {
        if (const R r = ws(); r != R::Ok) return r;
        if (*_p != u'"') return R::Bad;
        const char16_t *start = _p + 1;
        const char16_t *q = start;
        while (q < _e && *q != u'"' && *q != u'\\' && *q >= 0x20) ++q;
        if (q >= _e) return R::End;
        if (*q != u'"') return R::Bad;
        name = QStringView(start, q - start);
        _p = q + 1;
        return expect(u':');
    }

    // Checks and steps over a number without keeping its value. The caller has already seen a
    // minus sign or a digit at _p.
    R number() {
        const char16_t *start = _p;
        if (*_p == u'-') ++_p;
        if (_p >= _e) return R::End;
        if (*_p == u'0') {
            // A leading zero stands alone: in 01 the 1 is left over, and the enclosing object or
            // array rejects it.
            ++_p;
        } else if (*_p >= u'1' && *_p <= u'9') {
            while (_p < _e && *_p >= u'0' && *_p <= u'9') ++_p;
        } else {
            return R::Bad;
        }
        if (_p < _e && *_p == u'.') {
            ++_p;
            const char16_t *digits = _p;
            while (_p < _e && *_p >= u'0' && *_p <= u'9') ++_p;
            if (_p >= _e) return R::End;
            if (_p == digits) return R::Bad;
        }
        // More digits could follow at the end of the input, so a number is complete only when
        // another character comes after it.
        if (_p >= _e) return R::End;
        if (*_p == u'e' || *_p == u'E' || _p - start > kMaxNumberChars) return R::Bad;
        return R::Ok;
    }

    R literal(QStringView word) {
        for (const QChar c : word) {
            if (_p >= _e) return R::End;
            if (*_p++ != c.unicode()) return R::Bad;
        }
        return R::Ok;
    }

    R value(int depth) {
        if (const R r = ws(); r != R::Ok) return r;
        switch (*_p) {
            case u'"':
                return string(nullptr);
            case u'{':
                return members(depth + 1, [this](QStringView, int d) { return value(d); });
            case u'[':
                return elements(depth + 1, [this](qsizetype, int d) { return value(d); });
            case u't':
                return literal(u"true");
            case u'f':
                return literal(u"false");
            case u'n':
                return literal(u"null");
            default:
                return *_p == u'-' || (*_p >= u'0' && *_p <= u'9') ? number() : R::Bad;
        }
    }

    // An object from its opening brace; member(name, depth) reads each value.
    template <typename Member>
    R members(int depth, Member member) {
        if (depth > kMaxDepth) return R::Bad;
        ++_p;
        if (const R r = ws(); r != R::Ok) return r;
        if (*_p == u'}') {
            ++_p;
            return R::Ok;
        }
        for (;;) {
            QStringView name;
            // A key is required after a comma, so a trailing comma before the closing brace fails
            // here.
            if (const R r = key(name); r != R::Ok) return r;
            if (const R r = member(name, depth); r != R::Ok) return r;
            if (const R r = ws(); r != R::Ok) return r;
            const char16_t c = *_p++;
            if (c == u'}') return R::Ok;
            if (c != u',') return R::Bad;
        }
    }

    // The array counterpart of members. The index lets top treat the first choice differently from
    // the rest; an element is required after a comma, so [1,] is Bad.
    template <typename Element>
    R elements(int depth, Element element) {
        if (depth > kMaxDepth) return R::Bad;
        ++_p;
        if (const R r = ws(); r != R::Ok) return r;
        if (*_p == u']') {
            ++_p;
            return R::Ok;
        }
        for (qsizetype i = 0;; ++i) {
            if (const R r = element(i, depth); r != R::Ok) return r;
            if (const R r = ws(); r != R::Ok) return r;
            const char16_t c = *_p++;
            if (c == u']') return R::Ok;
            if (c != u',') return R::Bad;
        }
    }

    // The object holding "content".
    R delta(int depth) {
        bool seen = false;
        const R r = members(depth + 1, [this, &seen](QStringView name, int d) {
            if (name == kReasoningContent || name == kReasoning) {
                if (const R w = ws(); w != R::Ok) return w;
                return *_p == u'n' ? literal(u"null") : R::Bad;
            }
            if (name != kContent) return value(d);
            if (seen) return R::Bad;
            seen = true;
            if (const R w = ws(); w != R::Ok) return w;
            if (*_p != u'"') return R::Bad;
            const char16_t *const begin = _p;
            const R read = string(&_out);
            if (read == R::Ok) {
                _contentBegin = begin;
                _contentEnd = _p;
            }
            return read;
        });
        return r == R::Ok && !seen ? R::Bad : r;
    }

    // choices[0]: the object holding "delta".
    R choice(int depth) {
        bool seen = false;
        const R r = members(depth + 1, [this, &seen](QStringView name, int d) {
            if (name != kDelta) return value(d);
            if (seen) return R::Bad;
            seen = true;
            if (const R w = ws(); w != R::Ok) return w;
            return *_p == u'{' ? delta(d) : R::Bad;
        });
        return r == R::Ok && !seen ? R::Bad : r;
    }

    R top() {
        if (const R r = ws(); r != R::Ok) return r;
        if (*_p != u'{') return R::Bad;
        bool seen = false;
        const R r = members(0, [this, &seen](QStringView name, int d) {
            if (name != kChoices) return value(d);
            if (seen) return R::Bad;
            seen = true;
            if (const R w = ws(); w != R::Ok) return w;
            if (*_p != u'[') return R::Bad;
            return elements(d + 1, [this](qsizetype i, int e) {
                // Later choices are checked for valid JSON, but their text is not taken.
                if (i > 0) return value(e);
                if (const R w = ws(); w != R::Ok) return w;
                return *_p == u'{' ? choice(e) : R::Bad;
            });
        });
        if (r != R::Ok) return r;
        if (!seen) return R::Bad;
        // The result is ignored because reaching the end is what is wanted here; anything but
        // white space after the object gives Bad.
        ws();
        return _p == _e ? R::Ok : R::Bad;
    }

    const char16_t *_begin;
    const char16_t *_p;
    const char16_t *_e;
    QString &_out;
    const char16_t *_contentBegin = nullptr;
    const char16_t *_contentEnd = nullptr;
};

}  // namespace

namespace DeltaStep {

Scan scan(QStringView piece, QString &out) {
    return Scanner(piece, out).run();
}

qsizetype readString(QStringView piece, qsizetype begin, QString &out) {
    // A position outside the piece gives the same -1 as an unreadable string, and out stays
    // untouched.
    if (begin < 0 || begin >= piece.size()) return -1;
    return Scanner(piece, out).stringAt(begin);
}

std::optional<QString> parse(QStringView piece, QString *reasoning) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(piece.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonArray choices = doc.object().value(QLatin1String("choices")).toArray();
    if (choices.isEmpty()) return std::nullopt;
    const QJsonObject delta = choices.at(0).toObject().value(QLatin1String("delta")).toObject();
    const QJsonValue content = delta.value(QLatin1String("content"));
    QJsonValue thinking = delta.value(QLatin1String("reasoning_content"));
    if (!thinking.isString()) thinking = delta.value(QLatin1String("reasoning"));
    if (thinking.isString()) {
        if (reasoning) reasoning->append(thinking.toString());
        // A thinking step: its content is null, absent or a text.
        return content.isString() ? content.toString() : QString();
    }
    if (!content.isString()) return std::nullopt;
    return content.toString();
}

}  // namespace DeltaStep
