/*
 * Runs a throwaway session bus and GNOME keyring for tests and drives them through command-line
 * tools. start() builds one environment, adds the address its bus prints, and the tools run after
 * that inherit it and so reach the private bus. lock(), pause() and lookup() therefore need a
 * successful start() first. Failures come back as text, false or no value.
 */
#include "support/private_secret_service.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>

namespace {

const QByteArray kPassword = "xingyu-test-keyring";

}  // namespace

QString PrivateSecretService::start() {
    for (const char *tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "secret-tool"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    if (!_home.isValid()) return QStringLiteral("no temporary folder");
    const QDir home(_home.path());
    for (const char *sub : {"data", "config", "run", "cache"}) home.mkpath(QLatin1String(sub));
    // Owner-only access is what the XDG base directory specification demands of a runtime
    // directory.
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    _env = QProcessEnvironment::systemEnvironment();
    _env.insert(QStringLiteral("HOME"), home.path());
    _env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    _env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    _env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    _env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    // Inherited values would lead the child processes to the user's own bus and keyring.
    _env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    _env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));

    // The session configuration: gnome-keyring is started by the bus when first asked.
    _bus.setProcessEnvironment(_env);
    // With --nofork the daemon stays the direct child held in _bus, so stop() can end it; the
    // address goes to stdout, where the loop below reads it.
    _bus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!_bus.waitForStarted(10000)) return QStringLiteral("dbus-daemon did not start: ") + _bus.errorString();
    // Waits for a complete line, since output may arrive in pieces; the 20 seconds apply to each
    // wait, not to the whole loop.
    while (!_bus.canReadLine())
        if (!_bus.waitForReadyRead(20000)) return QStringLiteral("dbus-daemon printed no address");
    const QString address = QString::fromUtf8(_bus.readLine()).trimmed();
    // Must come before unlock(), whose daemon has to register on this bus.
    _env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

    if (!unlock()) return QStringLiteral("gnome-keyring-daemon --unlock failed");

    // The keyring answers a write and a read before the test relies on it.
    QProcess store;
    store.setProcessEnvironment(_env);
    store.start(QStringLiteral("secret-tool"), {QStringLiteral("store"), QStringLiteral("--label=probe"),
                                                QStringLiteral("probe"), QStringLiteral("1")});
    store.write("probe");
    // secret-tool reads the secret up to the end of input, so with the channel left open it would
    // wait until the timeout.
    store.closeWriteChannel();
    if (!store.waitForFinished(30000) || store.exitCode() != 0)
        return QStringLiteral("the keyring refused a write: ") + QString::fromUtf8(store.readAllStandardError());

    // Set only after the probe was stored, so a failed start leaves this process's own address as
    // it was.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return {};
}

bool PrivateSecretService::unlock() {
    QProcess p;
    p.setProcessEnvironment(_env);
    p.start(QStringLiteral("gnome-keyring-daemon"),
            {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!p.waitForStarted(10000)) return false;
    // Sent without a line end, because the daemon takes its input up to the end as the password.
    p.write(kPassword);
    p.closeWriteChannel();
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

bool PrivateSecretService::lock() {
    QProcess p;
    p.setProcessEnvironment(_env);
    // With --print-reply dbus-send waits for the answer and exits non-zero on an error reply;
    // without it, success would only mean that the message was sent.
    p.start(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.secrets"),
             QStringLiteral("--type=method_call"), QStringLiteral("--print-reply"),
             QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service.Lock"),
             QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// The process id is asked of the bus itself, not of the keyring, so resuming works while the
// keyring is stopped.
bool PrivateSecretService::pause(bool paused) {
    // The daemon the bus started for us: its process is the owner of the Secret Service name.
    QProcess p;
    p.setProcessEnvironment(_env);
    p.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.DBus"),
                                          QStringLiteral("--print-reply"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                                          QStringLiteral("string:org.freedesktop.secrets")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return false;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("uint32 (\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    // A reply containing "uint32 4711" gives 4711; a reply without a number gives 0, which the
    // next line rejects.
    const pid_t pid = m.hasMatch() ? pid_t(m.captured(1).toLongLong()) : 0;
    // The check matters because kill() with 0 signals the caller's whole process group, which
    // would freeze the test itself.
    return pid > 0 && ::kill(pid, paused ? SIGSTOP : SIGCONT) == 0;
}

void PrivateSecretService::stop() {
    // Lets the destructor call this after an explicit stop() or a start() that never launched the
    // bus.
    if (_bus.state() == QProcess::NotRunning) return;
    _bus.terminate();
    if (!_bus.waitForFinished(10000)) {
        _bus.kill();
        _bus.waitForFinished(5000);
    }
}

std::optional<QString> PrivateSecretService::lookup(const QString &service, const QString &account) const {
    QProcess p;
    p.setProcessEnvironment(_env);
    // QtKeychain's Secret Service schema: the account under "user", the service under "server".
    p.start(QStringLiteral("secret-tool"),
            {QStringLiteral("lookup"), QStringLiteral("user"), account, QStringLiteral("server"), service});
    // A missing entry, a timeout and a tool that cannot start all give the same empty result.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return std::nullopt;
    // Not trimmed, so stray whitespace in a stored secret shows up in comparisons.
    return QString::fromUtf8(p.readAllStandardOutput());
}
