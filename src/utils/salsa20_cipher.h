#pragma once

#include <QByteArray>
#include <QString>

// Keeps API keys and cached credentials out of the preference store in plain form: Salsa20 with a
// fixed key (32 bytes) and vector (8 bytes), the deployment's (DeploymentSettings::cipher()).
class Salsa20Cipher {
public:
    // Throws std::invalid_argument on a key or vector of the wrong length.
    Salsa20Cipher(QByteArray key, QByteArray iv);

    // UTF-8 bytes of text, Salsa20-encrypted, as standard Base64.
    QString encrypt(const QString &text) const;
    // Reverse of encrypt; throws std::invalid_argument on text that is not Base64, or whose plain
    // bytes are not UTF-8 (a wrong key or vector).
    QString decrypt(const QString &text) const;

private:
    QByteArray xorStream(const QByteArray &in) const;

    QByteArray _key;
    QByteArray _iv;
};
