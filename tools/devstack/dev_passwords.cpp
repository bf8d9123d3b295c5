/*
 * Hashes and checks passwords with libsodium, which both functions initialise on first use through
 * one shared guard; if that fails, hash returns an empty string and verify returns false.
 */
#include "dev_passwords.h"

#include <sodium.h>

#include "stack_log.h"

namespace {

bool ready() {
    static const bool initialised = [] {
        // A repeated sodium_init returns 1, which is success too.
        if (sodium_init() >= 0) return true;
        qCCritical(lcDevstack) << "libsodium failed to initialise";
        return false;
    }();
    return initialised;
}

}  // namespace

namespace DevPasswords {

QString hash(const QString &password) {
    if (!ready()) return {};
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verify(const QString &hash, const QString &password) {
    const QByteArray h = hash.toLatin1();
    const QByteArray p = password.toUtf8();
    // The order matters: libsodium is ready before it is called.
    return ready() && !h.isEmpty() && crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
}

}  // namespace DevPasswords
