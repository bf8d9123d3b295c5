#include "utils/salsa20_util.h"

#include <QStringDecoder>
#include <sodium.h>
#include <stdexcept>

namespace {

struct CipherState {
    QByteArray key;
    QByteArray iv;
};

CipherState &state() {
    static CipherState s;
    return s;
}

// With a fixed key and vector the key stream always starts at block 0, so the same text always
// gives the same cipher text, and encrypting twice decrypts.
QByteArray xorStream(const QByteArray &in) {
    const CipherState &s = state();
    if (s.key.size() != crypto_stream_salsa20_KEYBYTES || s.iv.size() != crypto_stream_salsa20_NONCEBYTES)
        throw std::logic_error("Salsa20Util is not configured");
    QByteArray out(in.size(), Qt::Uninitialized);
    if (in.isEmpty()) return out;
    crypto_stream_salsa20_xor(
        reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(in.constData()),
        static_cast<unsigned long long>(in.size()), reinterpret_cast<const unsigned char *>(s.iv.constData()),
        reinterpret_cast<const unsigned char *>(s.key.constData()));
    return out;
}

}  // namespace

void Salsa20Util::configure(const QByteArray &key, const QByteArray &iv) {
    if (key.size() != crypto_stream_salsa20_KEYBYTES) throw std::invalid_argument("Salsa20 key must be 32 bytes");
    if (iv.size() != crypto_stream_salsa20_NONCEBYTES) throw std::invalid_argument("Salsa20 vector must be 8 bytes");
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    state() = CipherState{key, iv};
}

bool Salsa20Util::isConfigured() {
    return !state().key.isEmpty();
}

QString Salsa20Util::encrypt(const QString &text) {
    return QString::fromLatin1(xorStream(text.toUtf8()).toBase64());
}

QString Salsa20Util::decrypt(const QString &text) {
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters outside Latin-1 into '?', which the strict decoder rejects.
    if (!decoded) throw std::invalid_argument("Salsa20Util::decrypt: the text is not Base64");
    const QByteArray plain = xorStream(*decoded);
    // A wrong key or vector gives bytes that are not UTF-8: report it rather than return garbage.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString out = utf8(plain);
    if (utf8.hasError()) throw std::invalid_argument("Salsa20Util::decrypt: the plain text is not UTF-8");
    return out;
}
