#pragma once

#include <QByteArray>
#include <QString>

// Keeps API keys and cached credentials out of the preference store in plain form.
// Key (32 bytes) and vector (8 bytes) are deployment settings; the app configures them at start
// (DeploymentSettings does so when it is installed). Using the cipher unconfigured throws.
class Salsa20Util {
public:
    static void configure(const QByteArray &key, const QByteArray &iv);
    static bool isConfigured();

    // UTF-8 bytes of text, Salsa20-encrypted, as standard Base64.
    static QString encrypt(const QString &text);
    // Reverse of encrypt; throws std::invalid_argument on text that is not Base64.
    static QString decrypt(const QString &text);
};
