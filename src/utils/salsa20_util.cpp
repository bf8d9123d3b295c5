/*
 * Keeps one optional cipher in a function-local static, empty until configure() assigns it.
 * Encryption and decryption both reach it through cipher(), which turns the empty state into an
 * exception.
 */
#include "utils/salsa20_util.h"

#include <optional>
#include <stdexcept>

#include "utils/salsa20_cipher.h"

namespace {

std::optional<Salsa20Cipher> &configured() {
    static std::optional<Salsa20Cipher> cipher;
    return cipher;
}

const Salsa20Cipher &cipher() {
    if (!configured()) throw std::logic_error("Salsa20Util is not configured");
    return *configured();
}

}  // namespace

void Salsa20Util::configure(const QByteArray &key, const QByteArray &iv) {
    // A later call replaces the cipher, so text encrypted before needs the earlier key and vector.
    configured() = Salsa20Cipher(key, iv);  // validated before anything changes
}

bool Salsa20Util::isConfigured() {
    return configured().has_value();
}

QString Salsa20Util::encrypt(const QString &text) {
    return cipher().encrypt(text);
}

QString Salsa20Util::decrypt(const QString &text) {
    return cipher().decrypt(text);
}
