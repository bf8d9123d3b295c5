#pragma once

// A Secret Service of the test's own: a session bus and gnome-keyring-daemon in a temporary home,
// its login keyring unlocked with a known password. start() points this process at it
// (DBUS_SESSION_BUS_ADDRESS) before anything has opened the session bus, so the user's own
// keyring is never touched; environment() hands the same to child processes.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <optional>

class PrivateSecretService {
public:
    PrivateSecretService() = default;
    PrivateSecretService(const PrivateSecretService &) = delete;
    PrivateSecretService &operator=(const PrivateSecretService &) = delete;
    ~PrivateSecretService() { stop(); }

    // "" once the keyring answers; else why it could not start on this machine.
    QString start();
    // Locks the login keyring, as a user or a screen lock does: it refuses writes from then on (no
    // prompt can open without a display). False when the keyring did not take the order.
    bool lock();
    // Stops (or resumes) the keyring daemon's process: it then answers nothing, as a hung service.
    bool pause(bool paused);
    // The bus goes, and the keyring daemon with it.
    void stop();

    // The secret QtKeychain keeps under (service, account), read back by secret-tool.
    std::optional<QString> lookup(const QString &service, const QString &account) const;
    QProcessEnvironment environment() const { return _env; }

private:
    // Starts the keyring daemon, creating the login keyring with the known password.
    bool unlock();

    QTemporaryDir _home;
    QProcess _bus;
    QProcessEnvironment _env;
};
