#include "ai_chat/logic/chat_backup_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cctype>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "ai_chat/logic/chat_backup.h"

namespace {

[[noreturn]] void fail(const std::string &why) {
    throw ChatBackupError("not a chat backup: " + why);
}

struct Span {
    const char *from = nullptr;
    const char *to = nullptr;
    QByteArray bytes() const { return QByteArray::fromRawData(from, to - from); }
};

// A position in the text. Only the frame (the outer object, its keys, the two lists and the
// bounds of their records) is walked here; every value is checked by Qt's JSON parser when it is
// read, so the whole file is validated exactly once.
struct Cursor {
    const char *p;
    const char *end;

    char peek() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
        return p < end ? *p : '\0';
    }

    void expect(char c) {
        if (peek() != c) fail(std::string("'") + c + "' expected");
        ++p;
    }

    // Every text of the file passes here, so this is where an escape JSON does not know (which Qt's
    // parser lets through as the bare character) is refused.
    void skipString() {
        ++p;  // the opening quote
        while (p < end) {
            const char c = *p++;
            if (c == '\\') {
                skipEscape();
            } else if (c == '"') {
                return;
            }
        }
        fail("unterminated text");
    }

    void skipEscape() {
        if (p >= end) fail("unterminated text");
        const char c = *p++;
        if (c == 'u') {
            for (int i = 0; i < 4; ++i, ++p)
                if (p >= end || !std::isxdigit(static_cast<unsigned char>(*p))) fail("a broken \\u escape");
        } else if (!std::strchr("\"\\/bfnrt", c) || c == '\0') {
            fail("an escape JSON does not have");
        }
    }

    // The extent of the next value: a text, an object or list by its brackets, else a bare word.
    Span skipValue() {
        peek();
        Span span{p, p};
        if (p < end && *p == '"') {
            skipString();
        } else if (p < end && (*p == '{' || *p == '[')) {
            int depth = 0;
            while (p < end) {
                const char c = *p;
                if (c == '"') {
                    skipString();
                    continue;
                }
                ++p;
                if (c == '{' || c == '[') ++depth;
                if ((c == '}' || c == ']') && --depth == 0) break;
            }
            if (depth != 0) fail("unexpected end");
        } else {
            while (p < end && *p != ',' && *p != '}' && *p != ']' && *p != ' ' && *p != '\t' && *p != '\n' &&
                   *p != '\r')
                ++p;
        }
        span.to = p;
        return span;
    }
};

// One value of the frame that is not a record (a key, another entry), parsed in a list of its own.
QJsonValue parseLoose(const Span &span) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + span.bytes() + ']', &error);
    if (error.error != QJsonParseError::NoError) fail(error.errorString().toStdString());
    return doc.array().at(0);
}

// The members of the object at span, walked over (the parser checks their values).
qsizetype memberCount(const Span &span) {
    Cursor c{span.from, span.to};
    c.expect('{');
    if (c.peek() == '}') return 0;
    qsizetype count = 0;
    for (;;) {
        c.skipValue();
        c.expect(':');
        c.skipValue();
        ++count;
        if (c.peek() != ',') return count;
        ++c.p;
    }
}

QJsonObject parseRecord(const Span &span) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(span.bytes(), &error);
    if (error.error != QJsonParseError::NoError) fail(error.errorString().toStdString());
    if (!doc.isObject()) fail("a record is not an object");
    // The parser keeps one of two equal keys: fewer keys than members is a key given twice.
    if (doc.object().size() != memberCount(span)) fail("a key given twice in a record");
    return doc.object();
}

// A session or message record with its required keys and types.
template <typename Po>
Po rowOf(const QJsonObject &record) {
    try {
        return Po::fromJson(record);
    } catch (const std::invalid_argument &e) {
        fail(e.what());
    }
}

// Calls onRecord with every element of the list at span.
template <typename OnRecord>
void forEachRecord(const Span &list, OnRecord onRecord) {
    Cursor c{list.from, list.to};
    c.expect('[');
    if (c.peek() == ']') return;
    for (;;) {
        onRecord(parseRecord(c.skipValue()));
        if (c.peek() == ',') {
            ++c.p;
            continue;
        }
        c.expect(']');
        return;
    }
}

}  // namespace

ChatBackupReader::ChatBackupReader(QByteArray text) : _text(std::move(text)) {
    Cursor c{_text.constData(), _text.constData() + _text.size()};
    std::optional<Span> sessions;
    std::optional<Span> messages;
    QSet<QString> keys;
    c.expect('{');
    if (c.peek() == '}') {
        ++c.p;
    } else {
        for (;;) {
            if (c.peek() != '"') fail("a key expected");
            const QString key = parseLoose(c.skipValue()).toString();
            if (keys.contains(key)) fail("\"" + key.toStdString() + "\" given twice");
            keys.insert(key);
            c.expect(':');
            const Span value = c.skipValue();
            if (key == QLatin1String("sessions")) {
                sessions = value;
            } else if (key == QLatin1String("messages")) {
                messages = value;
            } else {
                parseLoose(value);
            }
            if (c.peek() == ',') {
                ++c.p;
                continue;
            }
            c.expect('}');
            break;
        }
    }
    c.peek();
    if (c.p != c.end) fail("text after the backup object");
    if (!sessions || !messages || *sessions->from != '[' || *messages->from != '[')
        fail("\"sessions\" and \"messages\" lists required");
    forEachRecord(*sessions, [this](const QJsonObject &record) { _sessions.append(rowOf<SessionPo>(record)); });
    _messagesBegin = messages->from - _text.constData();
    _messagesEnd = messages->to - _text.constData();
}

qsizetype ChatBackupReader::forEachMessageFrom(qsizetype position, qsizetype limit,
                                               const std::function<void(MessagePo &&)> &onMessage) const {
    const char *begin = _text.constData() + _messagesBegin;
    Cursor c{begin + position, _text.constData() + _messagesEnd};
    if (position == 0) {
        c.expect('[');
        if (c.peek() == ']') return -1;
    }
    for (qsizetype n = 0; n < limit; ++n) {
        onMessage(rowOf<MessagePo>(parseRecord(c.skipValue())));
        if (c.peek() == ',') {
            ++c.p;
            continue;
        }
        c.expect(']');
        return -1;
    }
    return c.p - begin;
}

void ChatBackupReader::forEachMessage(const std::function<void(MessagePo &&)> &onMessage) const {
    const Span list{_text.constData() + _messagesBegin, _text.constData() + _messagesEnd};
    forEachRecord(list, [&onMessage](const QJsonObject &record) { onMessage(rowOf<MessagePo>(record)); });
}
