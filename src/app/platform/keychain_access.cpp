#include "app/platform/keychain_access.h"

#include <QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#endif

bool KeychainAnswer::notFound() const {
    return error == QKeychain::EntryNotFound;
}

QCoro::Task<KeychainAnswer> runKeychainJob(QKeychain::Job *job) {
    job->setAutoDelete(false);
    // Never the insecure plain-file store QtKeychain could fall back to: the preferences are ours.
    job->setInsecureFallback(false);
    // Started from the event loop, so the wait below is in place before any answer (some errors
    // answer from within start()).
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    co_await qCoro(job, &QKeychain::Job::finished);
    KeychainAnswer answer{int(job->error()), job->errorString(), {}};
    if (const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job)) answer.text = read->textData();
    job->deleteLater();
    co_return answer;
}

QCoro::Task<KeychainAnswer> keychainRead(QString service, QString account) {
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    co_return co_await runKeychainJob(job);
}

QCoro::Task<KeychainAnswer> keychainWrite(QString service, QString account, QString text) {
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setTextData(text);
    co_return co_await runKeychainJob(job);
}

QCoro::Task<KeychainAnswer> keychainDelete(QString service, QString account) {
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    KeychainAnswer answer = co_await runKeychainJob(job);
    if (answer.notFound()) answer = KeychainAnswer{};
    co_return answer;
}

bool keychainReachable(QString *why) {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    const QString secrets = QStringLiteral("org.freedesktop.secrets");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *why = QStringLiteral("no session bus");
        return false;
    }
    // Short bounded calls: a bus that does not answer at once counts as none.
    constexpr int kTimeoutMs = 1000;
    const auto ask = [&](const char *method, const QVariantList &args) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QLatin1String(method));
        call.setArguments(args);
        return bus.call(call, QDBus::Block, kTimeoutMs);
    };
    const QDBusMessage owner = ask("NameHasOwner", {secrets});
    if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toBool()) return true;
    const QDBusMessage names = ask("ListActivatableNames", {});
    if (names.type() == QDBusMessage::ReplyMessage && names.arguments().value(0).toStringList().contains(secrets))
        return true;
    *why = QStringLiteral("no Secret Service on the session bus");
    return false;
#else
    Q_UNUSED(why);
    return true;
#endif
}
