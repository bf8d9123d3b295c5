#include "app/config/strict_json.h"

#include <QStringBuilder>
#include <QStringList>
#include <cmath>
#include <limits>

namespace {

// Bounds the recursion and with it the stack. The outermost value has depth 0, so 257 arrays
// inside one another still parse and the 258th is refused.
constexpr int kMaxDepth = 256;  // deeper nesting is no configuration document

class Parser {
public:
    explicit Parser(const QString &text) : _s(text) {}

    // Whitespace may surround the value, but nothing else may: "1 2" stops at offset 2, and an
    // empty text fails as an unexpected end.
    StrictJsonValue parseDocument() {
        skipSpace();
        StrictJsonValue value = parseValue(0);
        skipSpace();
        if (_i != _s.size()) fail("unexpected text after the value");
        return value;
    }

private:
    // The offset counts UTF-16 units from 0 and is the cursor's position at the time of the throw.
    // Where a character was consumed before being judged, as in strings and escapes, it points one
    // past that character.
    [[noreturn]] void fail(const char *what) const {
        throw StrictJsonError(QStringLiteral("JSON error at %1: %2").arg(_i).arg(QLatin1String(what)).toStdString());
    }

    bool atEnd() const { return _i >= _s.size(); }
    // At the end this gives the null character, which matches nothing the parser looks for, so
    // callers can compare without testing for the end first.
    QChar peek() const { return atEnd() ? QChar() : _s.at(_i); }

    void skipSpace() {
        while (!atEnd()) {
            const char16_t c = _s.at(_i).unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') break;
            ++_i;
        }
    }

    // Looks only at the word's own letters. In "truex" the word passes, and the left-over x is
    // refused by whoever called parseValue.
    void expectWord(const char *word) {
        for (const char *p = word; *p; ++p, ++_i) {
            if (atEnd() || _s.at(_i) != QLatin1Char(*p)) fail("invalid literal");
        }
    }

    StrictJsonValue parseValue(int depth) {
        if (depth > kMaxDepth) fail("nesting too deep");
        if (atEnd()) fail("unexpected end");
        StrictJsonValue value;
        const char16_t c = peek().unicode();
        switch (c) {
            case u'{':
                parseObject(value, depth);
                break;
            case u'[':
                parseArray(value, depth);
                break;
            case u'"':
                value.kind = StrictJsonValue::Kind::String;
                value.string = parseString();
                break;
            case u't':
                expectWord("true");
                value.kind = StrictJsonValue::Kind::Bool;
                value.boolean = true;
                break;
            case u'f':
                expectWord("false");
                value.kind = StrictJsonValue::Kind::Bool;
                break;
            case u'n':
                expectWord("null");
                break;
            default:
                if (c == u'-' || (c >= u'0' && c <= u'9')) {
                    parseNumber(value);
                } else {
                    fail("unexpected character");
                }
        }
        return value;
    }

    // A comma leads back to the check for a quote, so {"a":1,} fails for want of a member name.
    // Repeated names are all stored; member() decides which one counts.
    void parseObject(StrictJsonValue &value, int depth) {
        value.kind = StrictJsonValue::Kind::Object;
        ++_i;  // {
        skipSpace();
        if (peek() == QLatin1Char('}')) {
            ++_i;
            return;
        }
        while (true) {
            skipSpace();
            if (peek() != QLatin1Char('"')) fail("expected a member name");
            QString key = parseString();
            skipSpace();
            if (peek() != QLatin1Char(':')) fail("expected ':'");
            ++_i;
            skipSpace();
            StrictJsonMember member{std::move(key), parseValue(depth + 1)};
            value.members.push_back(std::move(member));
            skipSpace();
            if (peek() == QLatin1Char(',')) {
                ++_i;
                continue;
            }
            if (peek() == QLatin1Char('}')) {
                ++_i;
                return;
            }
            fail("expected ',' or '}'");
        }
    }

    void parseArray(StrictJsonValue &value, int depth) {
        value.kind = StrictJsonValue::Kind::Array;
        ++_i;  // [
        skipSpace();
        if (peek() == QLatin1Char(']')) {
            ++_i;
            return;
        }
        while (true) {
            skipSpace();
            // After a comma a value is required: in [1,] this call meets the bracket and fails.
            value.array.push_back(parseValue(depth + 1));
            skipSpace();
            if (peek() == QLatin1Char(',')) {
                ++_i;
                continue;
            }
            if (peek() == QLatin1Char(']')) {
                ++_i;
                return;
            }
            fail("expected ',' or ']'");
        }
    }

    // Gives 0 to 15 for either letter case; fail() does not return, so no value is needed after
    // it.
    int hexDigit(char16_t c) const {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        fail("invalid \\u escape");
    }

    QString parseString() {
        ++_i;  // opening quote
        QString out;
        while (true) {
            if (atEnd()) fail("unterminated string");
            const char16_t c = _s.at(_i++).unicode();
            if (c == u'"') return out;
            if (c < 0x20) fail("control character in string");
            if (c != u'\\') {
                out.append(QChar(c));
                continue;
            }
            if (atEnd()) fail("unterminated escape");
            const char16_t e = _s.at(_i++).unicode();
            switch (e) {
                case u'"':
                    out.append(QLatin1Char('"'));
                    break;
                case u'\\':
                    out.append(QLatin1Char('\\'));
                    break;
                case u'/':
                    out.append(QLatin1Char('/'));
                    break;
                case u'b':
                    out.append(QChar(0x08));
                    break;
                case u'f':
                    out.append(QChar(0x0c));
                    break;
                case u'n':
                    out.append(QLatin1Char('\n'));
                    break;
                case u'r':
                    out.append(QLatin1Char('\r'));
                    break;
                case u't':
                    out.append(QLatin1Char('\t'));
                    break;
                case u'u': {
                    if (_i + 4 > _s.size()) fail("invalid \\u escape");
                    int code = 0;
                    for (int k = 0; k < 4; ++k) code = code * 16 + hexDigit(_s.at(_i++).unicode());
                    out.append(QChar(char16_t(code)));  // surrogate pairs arrive as two escapes
                    break;
                }
                default:
                    fail("invalid escape");
            }
        }
    }

    // Walks the JSON number grammar to find where the literal ends, noting whether a fraction or
    // exponent occurred, and only then converts the whole slice. Thus 1 is an Integer, while 1.0
    // and 1e0 are Reals.
    void parseNumber(StrictJsonValue &value) {
        const qsizetype start = _i;
        bool isInteger = true;
        if (peek() == QLatin1Char('-')) ++_i;
        // A leading zero stands alone: in 012 the number ends after the 0 and the caller refuses
        // the rest. The bound of 128 in the next branch is needed because isDigit() also accepts
        // digits of other scripts.
        if (peek() == QLatin1Char('0')) {
            ++_i;
        } else if (peek().isDigit() && peek().unicode() < 128) {
            while (!atEnd() && peek().unicode() >= u'0' && peek().unicode() <= u'9') ++_i;
        } else {
            fail("invalid number");
        }
        if (peek() == QLatin1Char('.')) {
            isInteger = false;
            ++_i;
            if (!(peek().unicode() >= u'0' && peek().unicode() <= u'9')) fail("invalid fraction");
            while (!atEnd() && peek().unicode() >= u'0' && peek().unicode() <= u'9') ++_i;
        }
        if (peek() == QLatin1Char('e') || peek() == QLatin1Char('E')) {
            isInteger = false;
            ++_i;
            if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-')) ++_i;
            if (!(peek().unicode() >= u'0' && peek().unicode() <= u'9')) fail("invalid exponent");
            while (!atEnd() && peek().unicode() >= u'0' && peek().unicode() <= u'9') ++_i;
        }
        const QString literal = _s.mid(start, _i - start);
        if (isInteger) {
            value.kind = StrictJsonValue::Kind::Integer;
            bool ok = false;
            // Beyond 64 bits the conversion reports failure and gives 0, so integer means
            // something only while integerOverflow is false. For 9223372036854775808, one above
            // the largest value, the flag is set and real holds the approximate size.
            value.integer = literal.toLongLong(&ok);
            value.integerOverflow = !ok;
            value.real = literal.toDouble();
        } else {
            value.kind = StrictJsonValue::Kind::Real;
            bool ok = false;
            value.real = literal.toDouble(&ok);
            // A literal such as 1e400 has no finite double and is refused, unlike an oversized
            // integer, which is kept and flagged.
            if (!ok || !std::isfinite(value.real)) fail("number out of range");
        }
    }

    const QString &_s;
    qsizetype _i = 0;
};

QString quoted(const QString &text) {
    QString out = QStringLiteral("\"");
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
            case u'"':
                out += QStringLiteral("\\\"");
                break;
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            case 0x08:
                out += QStringLiteral("\\b");
                break;
            case 0x0c:
                out += QStringLiteral("\\f");
                break;
            default:
                if (c < 0x20) {
                    out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
                } else {
                    out += ch;
                }
        }
    }
    return out + QLatin1Char('"');
}

}  // namespace

// Scans to the end without stopping at a match, so for {"a":1,"a":2} it finds 2. A value that is
// not an object has no members and gives nullptr. The pointer leads into this value's own storage
// and is valid only while that stays alive and unchanged.
const StrictJsonValue *StrictJsonValue::member(const QString &key) const {
    const StrictJsonValue *found = nullptr;
    for (const auto &[name, value] : members) {
        if (name == key) found = &value;
    }
    return found;
}

QString StrictJsonValue::toCompactJson() const {
    switch (kind) {
        case Kind::Null:
            return QStringLiteral("null");
        case Kind::Bool:
            return boolean ? QStringLiteral("true") : QStringLiteral("false");
        case Kind::Integer:
            return integerOverflow ? QString::number(real, 'g', 17) : QString::number(integer);
        case Kind::Real:
            return QString::number(real, 'g', 17);
        case Kind::String:
            return quoted(string);
        case Kind::Array: {
            QStringList parts;
            for (const auto &element : array) parts << element.toCompactJson();
            return QLatin1Char('[') % parts.join(QLatin1Char(',')) % QLatin1Char(']');
        }
        case Kind::Object: {
            QStringList parts;
            for (const auto &[name, value] : members) parts << quoted(name) % QLatin1Char(':') % value.toCompactJson();
            return QLatin1Char('{') % parts.join(QLatin1Char(',')) % QLatin1Char('}');
        }
    }
    return {};
}

// Only a string at the top loses its quotes; strings within an array or object keep them, so ["a"]
// stays ["a"].
QString StrictJsonValue::textForm() const {
    return kind == Kind::String ? string : toCompactJson();
}

const char *StrictJsonValue::kindName(Kind kind) {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "a bool";
        case Kind::Integer:
            return "an integer";
        case Kind::Real:
            return "a real";
        case Kind::String:
            return "a string";
        case Kind::Array:
            return "an array";
        case Kind::Object:
            return "an object";
    }
    return "?";
}

// The parser lives only for this call, and the returned tree owns its strings, so text may be
// discarded afterwards.
StrictJsonValue parseStrictJson(const QString &text) {
    return Parser(text).parseDocument();
}
