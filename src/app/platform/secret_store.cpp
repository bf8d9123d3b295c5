#include "app/platform/secret_store.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "app/platform/keychain_access.h"
#include "app/platform/platform_log.h"
#include "app/platform/preferences.h"
#include "app/settings/deployment_settings.h"
#include "utils/coro.h"
#include "utils/salsa20_cipher.h"

namespace {

struct Secret {
    QString name;     // the preference key
    QString account;  // the keychain account
};

const QList<Secret> &secrets() {
    static const QList<Secret> list = {
        {QStringLiteral("save-private-openai-api-key"), QStringLiteral("private-api-key")},
        {QStringLiteral("save-server-openai-api-key"), QStringLiteral("server-api-key")},
        {QStringLiteral("lumo_login_session_cookie"), QStringLiteral("login-session-cookie")},
        {QStringLiteral("kAliOSSDataSpKey"), QStringLiteral("storage-credentials")},
        {QStringLiteral("kGPT4RequestDataKey"), QStringLiteral("gpt4-request-data")},
    };
    return list;
}

// Set once secrets have lived in a keychain: a removal while it cannot be reached then leaves an
// empty entry behind, so the keychain's older copy does not come back at the next start.
const QString kKeychainUsedKey = QStringLiteral("secretsInKeychain");

// What the start-up read collects; shared with the read, which may outlive the wait.
struct StartRead {
    QHash<QString, QString> found;
    QString failure;
    bool done = false;
    QEventLoop *loop = nullptr;
};

QCoro::Task<> readAll(QString service, std::shared_ptr<StartRead> state) {
    for (const Secret &secret : secrets()) {
        const KeychainAnswer answer = co_await keychainRead(service, secret.account);
        if (!state->loop) co_return;  // the wait is over: this run keeps to the preferences
        if (answer.ok()) {
            state->found.insert(secret.name, answer.text);
        } else if (!answer.notFound()) {
            state->failure = answer.reason;
            break;
        }
    }
    state->done = true;
    if (state->loop) state->loop->quit();
}

}  // namespace

SecretStore::SecretStore(Preferences &preferences, const DeploymentSettings &deployment, QObject *parent)
    : QObject(parent), _preferences(preferences), _deployment(deployment) {}

const QStringList &SecretStore::names() {
    static const QStringList list = [] {
        QStringList out;
        for (const Secret &secret : secrets()) out << secret.name;
        return out;
    }();
    return list;
}

QString SecretStore::accountFor(const QString &name) {
    for (const Secret &secret : secrets())
        if (secret.name == name) return secret.account;
    return name;
}

QString SecretStore::serviceFor(const QString &dataDir, bool standardFolder) {
    // Each chosen data folder is an installation of its own: its secrets must not meet another's.
    return standardFolder ? QStringLiteral("xingyu") : QStringLiteral("xingyu %1").arg(dataDir);
}

void SecretStore::open(const QString &service, std::chrono::milliseconds bound) {
    QString why;
    if (!keychainReachable(&why)) {
        qCInfo(lcAppSecrets, "secrets: %s; they stay encrypted in the preferences", qUtf8Printable(why));
        return;
    }
    auto state = std::make_shared<StartRead>();
    QEventLoop loop;
    state->loop = &loop;
    xingyu::detach(readAll(service, state), "keychain read");
    if (!state->done) {
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    state->loop = nullptr;
    if (!state->done || !state->failure.isEmpty()) {
        const QString reason =
            state->done ? state->failure : QStringLiteral("no answer within %1 ms").arg(qint64(bound.count()));
        qCWarning(lcAppSecrets, "secrets: the keychain cannot be used (%s); they stay encrypted in the preferences",
                  qUtf8Printable(reason));
        return;
    }
    _service = service;
    _keychain = true;
    _values = state->found;
    _preferences.setBool(kKeychainUsedKey, true);
    // Entries of the preferences are newer than the keychain's: move each there, once confirmed.
    int moving = 0;
    for (const QString &name : names()) {
        if (!_preferences.contains(name)) continue;
        const QString value = _fromPreferences(name);
        if (value.isEmpty() && !_preferences.getString(name).isEmpty()) {
            // Unreadable: it cannot be newer than anything, so the keychain's copy stays.
            _preferences.remove(name);
            continue;
        }
        _values.insert(name, value);
        _write(name, value);
        ++moving;
    }
    qCInfo(lcAppSecrets, "secrets: kept in the system keychain (service \"%s\"), %d moved from the preferences",
           qUtf8Printable(service), moving);
}

void SecretStore::settle(std::chrono::milliseconds bound) {
    if (idle()) return;
    QEventLoop loop;
    connect(this, &SecretStore::becameIdle, &loop, &QEventLoop::quit);
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!idle() && _keychain) _fallBack(QStringLiteral("no answer before the end of the run"));
}

QString SecretStore::get(const QString &name) const {
    return _keychain ? _values.value(name) : _fromPreferences(name);
}

bool SecretStore::set(const QString &name, const QString &value) {
    if (!_keychain) return _toPreferences(name, value);
    _values.insert(name, value);
    _write(name, value);
    return true;
}

bool SecretStore::remove(const QString &name) {
    return set(name, QString());
}

QString SecretStore::writeError() const {
    return _preferences.writeError();
}

QString SecretStore::_fromPreferences(const QString &name) const {
    const QString text = _preferences.getString(name);
    if (text.isEmpty()) return {};
    try {
        return _deployment.cipher().decrypt(text);
    } catch (const std::exception &) {
        if (!_unreadableLogged.contains(name)) {
            _unreadableLogged.insert(name);
            qCWarning(lcAppSecrets, "secrets: the entry %s cannot be read; it counts as none", qUtf8Printable(name));
        }
        return {};
    }
}

bool SecretStore::_toPreferences(const QString &name, const QString &value) {
    if (!value.isEmpty()) return _preferences.setString(name, _deployment.cipher().encrypt(value));
    // An empty entry hides a copy the keychain may still hold from an earlier run.
    if (_preferences.getBool(kKeychainUsedKey)) return _preferences.setString(name, QString());
    return _preferences.remove(name);
}

void SecretStore::_write(const QString &name, const QString &value) {
    ++_pending;
    const QString account = accountFor(name);
    QCoro::Task<KeychainAnswer> job =
        value.isEmpty() ? keychainDelete(_service, account) : keychainWrite(_service, account, value);
    // Jobs answer in the order they were started: the last answer for a name is its last value.
    xingyu::detach(_confirm(QPointer<SecretStore>(this), name, std::move(job)), "keychain write");
}

QCoro::Task<> SecretStore::_confirm(QPointer<SecretStore> self, QString name, QCoro::Task<KeychainAnswer> job) {
    const KeychainAnswer answer = co_await std::move(job);
    if (self) self->_answered(name, answer.ok(), answer.reason);
}

void SecretStore::_answered(const QString &name, bool ok, const QString &reason) {
    --_pending;
    if (ok) {
        // Kept by the keychain: the preference copy goes, unless the keychain has failed since.
        if (_keychain && _preferences.contains(name)) _preferences.remove(name);
    } else if (_keychain) {
        _fallBack(QStringLiteral("%1 not kept: %2").arg(accountFor(name), reason));
    }
    if (_pending == 0) emit becameIdle();
}

void SecretStore::_fallBack(const QString &reason) {
    _keychain = false;
    int kept = 0;
    // Only what this run knows: a secret the keychain did not show (locked at start) keeps its
    // keychain copy, rather than an empty entry that would remove it at the next start.
    for (auto it = _values.cbegin(); it != _values.cend(); ++it) {
        const QString &name = it.key();
        const QString &value = it.value();
        if (!_toPreferences(name, value)) {
            qCWarning(lcAppSecrets, "secrets: %s could not be written to the preferences either: %s",
                      qUtf8Printable(name), qUtf8Printable(_preferences.writeError()));
        } else if (!value.isEmpty()) {
            ++kept;
        }
    }
    qCWarning(lcAppSecrets,
              "secrets: the keychain failed (%s); %d secrets are kept encrypted in the preferences from now on",
              qUtf8Printable(reason), kept);
}
