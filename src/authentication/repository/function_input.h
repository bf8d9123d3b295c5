#pragma once

#include <QString>
#include <QUrl>

// Texts as the server functions expect them in their input.
namespace function_input {

// encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) is percent-encoded.
inline QString uriEncoded(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

// The first n characters, never splitting a surrogate pair.
inline QString firstChars(const QString &text, int n) {
    if (text.size() <= n) return text;
    QString cut = text.left(n);
    if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

}  // namespace function_input
