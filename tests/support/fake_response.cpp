/*
 * Builds a scripted HTTP response as a list of body pieces, each with a delay or a gate of its
 * own. The static functions make a complete response, and the chained setters change one in place.
 * Setting a body or a list of pieces replaces what was there, while piece() appends. The split
 * functions join the current pieces and cut the bytes anew, so they belong after the body has been
 * set.
 */
#include <QJsonArray>

#include "support/fake_http_names.h"
#include "support/fake_http_server.h"

using fake_http::sameName;

FakeResponse FakeResponse::json(int status, const QJsonValue &value) {
    FakeResponse r(status);
    r.jsonBody(value);
    return r;
}

// The bytes are not parsed, so a test can send malformed JSON under a JSON content type.
FakeResponse FakeResponse::json(int status, const QByteArray &rawJson) {
    FakeResponse r(status);
    r.jsonBody(rawJson);
    return r;
}

FakeResponse FakeResponse::text(int status, const QByteArray &bytes, const QByteArray &type) {
    FakeResponse r(status);
    r.contentType(type).body(bytes);
    return r;
}

FakeResponse FakeResponse::never() {
    FakeResponse r;
    r.neverAnswer();
    return r;
}

FakeResponse &FakeResponse::jsonBody(const QByteArray &rawJson) {
    contentType("application/json; charset=utf-8");
    return body(rawJson);
}

FakeResponse &FakeResponse::header(const QByteArray &name, const QByteArray &value) {
    // A name already present keeps its position and gets the new value, so this setter never adds
    // a second header of the same name.
    for (auto &h : _headers) {
        if (sameName(h.first, name)) {
            h.second = value;
            return *this;
        }
    }
    _headers.append({name, value});
    return *this;
}

FakeResponse &FakeResponse::body(const QByteArray &bytes) {
    _pieces = {Piece{bytes, 0, {}}};
    return *this;
}

FakeResponse &FakeResponse::jsonBody(const QJsonValue &value) {
    QByteArray bytes;
    // QJsonDocument holds only an object or an array at its top level, hence the separate way for
    // other values.
    if (value.isObject()) {
        bytes = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    } else if (value.isArray()) {
        bytes = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    } else {
        // Scalars: serialise inside an array and strip the brackets.
        bytes = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // For example true is written as "[true]", six bytes, and the middle four are kept.
        bytes = bytes.mid(1, bytes.size() - 2);
    }
    contentType("application/json; charset=utf-8");
    return body(bytes);
}

FakeResponse &FakeResponse::piece(const QByteArray &bytes, int delayMs) {
    // Appends, so calls after body() or pieces() continue that body.
    _pieces.append(Piece{bytes, delayMs, {}});
    return *this;
}

FakeResponse &FakeResponse::piece(const QByteArray &bytes, std::shared_ptr<FakeGate> gate) {
    _pieces.append(Piece{bytes, 0, std::move(gate)});
    return *this;
}

FakeResponse &FakeResponse::pieces(const QList<QByteArray> &parts, int delayMs) {
    _pieces.clear();
    // The delay lies between pieces: the first one has none, so three pieces with 30 ms have 60 ms
    // of delays in total.
    for (const auto &p : parts) _pieces.append(Piece{p, _pieces.isEmpty() ? 0 : delayMs, {}});
    return *this;
}

// Joins the bytes only; delays and gates are not carried over, so splitting drops them.
QByteArray FakeResponse::wholeBody() const {
    QByteArray all;
    for (const auto &p : _pieces) all += p.bytes;
    return all;
}

FakeResponse &FakeResponse::splitAt(const QList<int> &offsets, int delayMs) {
    const QByteArray all = wholeBody();
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (int at : offsets) {
        // Each cut is held between the previous cut and the end. "abcdef" at {2, 4} gives "ab",
        // "cd", "ef"; at {4, 2} it gives "abcd", an empty piece and "ef". There is always one
        // piece more than there are offsets.
        const qsizetype cut = qBound<qsizetype>(from, at, all.size());
        parts.append(all.mid(from, cut - from));
        from = cut;
    }
    parts.append(all.mid(from));
    return pieces(parts, delayMs);
}

FakeResponse &FakeResponse::splitEvery(int n, int delayMs) {
    const QByteArray all = wholeBody();
    QList<QByteArray> parts;
    // A step below 1 would keep the loop from advancing. With n = 2, "abcde" becomes "ab", "cd",
    // "e".
    const int step = qMax(1, n);
    for (qsizetype i = 0; i < all.size(); i += step) parts.append(all.mid(i, step));
    // An empty body still gets one empty piece.
    if (parts.isEmpty()) parts.append(QByteArray());
    return pieces(parts, delayMs);
}

QList<QByteArray> FakeResponse::sseEvents(const QList<QByteArray> &datas) {
    QList<QByteArray> out;
    out.reserve(datas.size());
    // Each entry becomes one data line closed by a blank line, so an entry must not contain a line
    // break itself.
    for (const auto &d : datas) out.append("data: " + d + "\n\n");
    return out;
}

FakeResponse &FakeResponse::sse(const QList<QByteArray> &datas, int delayMs) {
    contentType("text/event-stream; charset=utf-8");
    return pieces(sseEvents(datas), delayMs);
}

FakeResponse &FakeResponse::sse(const QStringList &datas, int delayMs) {
    QList<QByteArray> bytes;
    for (const auto &d : datas) bytes.append(d.toUtf8());
    return sse(bytes, delayMs);
}
