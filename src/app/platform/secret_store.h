#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>

class Preferences;
struct KeychainAnswer;
struct DeploymentSettings;

// Where the app keeps its secrets: the user's private key, the server-issued keys, the login
// session cookie and the cached storage credentials. Each is named by its preference key.
//
// Without a keychain (no session bus, no Secret Service, a keychain that does not answer in time)
// each is an encrypted preference entry, as it always was. With one (open() decides), they live in
// the system keychain under service() with the account names of accountFor(), and the preference
// file holds none of them: an entry left there by an earlier run is moved into the keychain once it
// confirms the write, then removed. A readable preference entry always wins over the keychain's
// copy, since it is only ever written after the keychain's (a fallback, or a run without keychain);
// an empty entry marks a secret removed while the keychain could not be reached.
//
// Reads are answered from memory at once; keychain writes run in the background, in order. A write
// the keychain refuses (locked, gone) puts every secret this run knows back into the preferences and
// keeps them there for the rest of the run, saying so in one log line. No secret reaches a log line.
class SecretStore : public QObject {
    Q_OBJECT
public:
    SecretStore(Preferences &preferences, const DeploymentSettings &deployment, QObject *parent = nullptr);

    // The preference keys of every secret the app keeps.
    static const QStringList &names();
    // The keychain account of a secret ("private-api-key" for "save-private-openai-api-key").
    static QString accountFor(const QString &name);
    // The keychain service of a data folder: "xingyu" for the standard one, else the folder named.
    static QString serviceFor(const QString &dataDir, bool standardFolder);

    // Asks the system keychain, waiting at most `bound` for it to answer with the secrets it holds;
    // returns at once when no keychain can answer (one info line). Called once, before any read.
    void open(const QString &service, std::chrono::milliseconds bound);
    bool usesKeychain() const { return _keychain; }
    QString service() const { return _service; }

    // The secret in force; "" when none is kept (or the kept one cannot be read).
    QString get(const QString &name) const;
    // In force at once. False when it could not be kept for the next start (writeError() says why).
    bool set(const QString &name, const QString &value);
    bool remove(const QString &name);
    QString writeError() const;

    // No keychain write is waiting for its answer.
    bool idle() const { return _pending == 0; }
    // Before the process ends: waits at most `bound` for the writes still out, and keeps the
    // secrets in the preferences when the keychain has not answered by then.
    void settle(std::chrono::milliseconds bound);

signals:
    void becameIdle();

private:
    QString _fromPreferences(const QString &name) const;
    bool _toPreferences(const QString &name, const QString &value);
    void _write(const QString &name, const QString &value);
    static QCoro::Task<> _confirm(QPointer<SecretStore> self, QString name, QCoro::Task<KeychainAnswer> job);
    void _answered(const QString &name, bool ok, const QString &reason);
    void _fallBack(const QString &reason);

    Preferences &_preferences;
    const DeploymentSettings &_deployment;
    QString _service;
    bool _keychain = false;
    QHash<QString, QString> _values;  // with a keychain: every secret this run has read or set
    int _pending = 0;
    mutable QSet<QString> _unreadableLogged;
};
