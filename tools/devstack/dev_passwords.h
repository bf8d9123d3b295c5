#pragma once

#include <QString>

// Password hashing of the demo stack's accounts (libsodium's crypto_pwhash_str, argon2id).
namespace DevPasswords {
QString hash(const QString &password);
bool verify(const QString &hash, const QString &password);
}  // namespace DevPasswords
