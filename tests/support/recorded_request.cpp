/*
 * Looks up a recorded request's headers by name and parses its body as JSON; the first matching
 * header wins.
 */
#include <QJsonArray>

#include "support/fake_http_names.h"
#include "support/fake_http_server.h"

using fake_http::sameName;

QByteArray RecordedRequest::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (sameName(h.first, name)) return h.second;
    }
    return {};
}

QJsonValue RecordedRequest::jsonValue() const {
    // Wrapping lets QJsonDocument parse scalars too.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]");
    // An empty body becomes [] and "1,2" becomes two elements; both give Undefined.
    if (!doc.isArray() || doc.array().size() != 1) return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}
