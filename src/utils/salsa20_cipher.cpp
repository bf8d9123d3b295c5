#include "utils/salsa20_cipher.h"

#include <QStringDecoder>
#include <sodium.h>
#include <stdexcept>

Salsa20Cipher::Salsa20Cipher(QByteArray key, QByteArray iv) : _key(std::move(key)), _iv(std::move(iv)) {
    if (_key.size() != crypto_stream_salsa20_KEYBYTES) throw std::invalid_argument("Salsa20 key must be 32 bytes");
    if (_iv.size() != crypto_stream_salsa20_NONCEBYTES) throw std::invalid_argument("Salsa20 vector must be 8 bytes");
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// With a fixed key and vector the key stream always starts at block 0, so the same text always
// gives the same cipher text, and encrypting twice decrypts.
QByteArray Salsa20Cipher::xorStream(const QByteArray &in) const {
    QByteArray out(in.size(), Qt::Uninitialized);
    if (in.isEmpty()) return out;
    crypto_stream_salsa20_xor(
        reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(in.constData()),
        static_cast<unsigned long long>(in.size()), reinterpret_cast<const unsigned char *>(_iv.constData()),
        reinterpret_cast<const unsigned char *>(_key.constData()));
    return out;
}

QString Salsa20Cipher::encrypt(const QString &text) const {
    return QString::fromLatin1(xorStream(text.toUtf8()).toBase64());
}

QString Salsa20Cipher::decrypt(const QString &text) const {
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters outside Latin-1 into '?', which the strict decoder rejects.
    if (!decoded) throw std::invalid_argument("Salsa20: the cipher text is not Base64");
    const QByteArray plain = xorStream(*decoded);
    // A wrong key or vector gives bytes that are not UTF-8: report it rather than return garbage.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString out = utf8(plain);
    if (utf8.hasError()) throw std::invalid_argument("Salsa20: the plain text is not UTF-8 (wrong key or vector)");
    return out;
}
