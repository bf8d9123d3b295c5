#pragma once

#include <QByteArray>
#include <QString>

// The process-wide Salsa20Cipher, configured when DeploymentSettings are installed, for code that
// is not yet handed the deployment (DeploymentSettings::cipher() is the form to use). Using the
// cipher unconfigured throws std::logic_error.
class Salsa20Util {
public:
    static void configure(const QByteArray &key, const QByteArray &iv);
    static bool isConfigured();

    static QString encrypt(const QString &text);
    static QString decrypt(const QString &text);
};
