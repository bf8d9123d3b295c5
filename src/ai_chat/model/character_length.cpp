#include "ai_chat/model/character_length.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {
const char kHex[] = "0123456789abcdef";

void appendValue(QString &out, const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += QLatin1String("null"); break;
    case QJsonValue::Bool: out += value.toBool() ? QLatin1String("true") : QLatin1String("false"); break;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)) && qAbs(d) < 9.007199254740992e15) {
            out += QString::number(static_cast<qint64>(d));
        } else {
            out += QString::number(d, 'g', QLocale::FloatingPointShortest);
        }
        break;
    }
    case QJsonValue::String: appendJsonString(out, value.toString()); break;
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
    out.reserve(out.size() + text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"') {
            out += QLatin1String("\\\"");
        } else if (u == u'\\') {
            out += QLatin1String("\\\\");
        } else if (u < 0x20) {
            switch (u) {
            case u'\b': out += QLatin1String("\\b"); break;
            case u'\f': out += QLatin1String("\\f"); break;
            case u'\n': out += QLatin1String("\\n"); break;
            case u'\r': out += QLatin1String("\\r"); break;
            case u'\t': out += QLatin1String("\\t"); break;
            default:
                out += QLatin1String("\\u00");
                out += QLatin1Char(kHex[u >> 4]);
                out += QLatin1Char(kHex[u & 0xf]);
            }
        } else {
            out += c;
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

qsizetype characterLength(QStringView text) { return graphemeCount(jsonString(text)); }
qsizetype characterLength(const ChatContext &context) { return graphemeCount(compactJson(context)); }
qsizetype jsonCharacterLength(const QJsonValue &value) { return graphemeCount(compactJsonValue(value)); }

namespace {
// A cluster that starts with one of these is a safe place to measure from: the character has a
// script of its own that Qt does not tailor, so the characters after it get the same script runs
// as in the whole text. (Qt's boundaries inside Indic, Thai, Tibetan, Myanmar and Khmer runs depend
// on where the run starts, e.g. an emoji drawn into a Devanagari run counts twice.)
bool isAnchor(char16_t u) {
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= 0x3040 && u <= 0x30ff) ||
           (u >= 0x3400 && u <= 0x4dbf) || (u >= 0x4e00 && u <= 0x9fff) || (u >= 0xac00 && u <= 0xd7a3);
}
// Scripts whose cluster boundaries Qt tailors (with Qt GUI loaded) by whole script runs: Indic,
// Thai, Lao, Tibetan, Myanmar, Khmer.
bool isTailoredScript(char16_t u) { return (u >= 0x0900 && u <= 0x109f) || (u >= 0x1780 && u <= 0x17ff); }
}  // namespace

void RunningCharacterLength::append(QStringView piece, QStringView whole) {
    if (piece.isEmpty()) return;
    if (!_tailored) _tailored = std::any_of(piece.begin(), piece.end(), [](QChar c) { return isTailoredScript(c.unicode()); });
    if (_tailored) {
        // Boundaries in these scripts depend on text far back: measure the whole text.
        _value = characterLength(whole);
        return;
    }
    // The open text starts at a cluster boundary before an anchor character (or at the opening
    // quote); no later text moves the boundaries before it, so only the open text is measured again.
    _open.reserve(_open.size() + piece.size() + 8);
    appendJsonEscaped(_open, piece);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, _open.constData(), _open.size());
    qsizetype anchor = 0;
    qsizetype clustersBeforeAnchor = 0;
    qsizetype clusters = 0;
    qsizetype pos = 0;
    while ((pos = finder.toNextBoundary()) != -1) {
        ++clusters;
        if (pos < _open.size() && isAnchor(_open.at(pos).unicode())) {
            anchor = pos;
            clustersBeforeAnchor = clusters;
        }
    }
    if (anchor > 0) {
        _closedClusters += clustersBeforeAnchor;
        _open.remove(0, anchor);
    }
    _scratch = _open;
    _scratch += QLatin1Char('"');
    _value = _closedClusters + graphemeCount(_scratch);
}

void RunningCharacterLength::reset() { *this = RunningCharacterLength(); }
