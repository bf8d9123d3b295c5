#pragma once

#include <QCoroTask>
#include <QString>

namespace QKeychain {
class Job;
}

// One answer of the system keychain: error 0 (QKeychain::NoError) with the text read, or the
// keychain's error and its reason (which never holds the secret).
struct KeychainAnswer {
    int error = 0;
    QString reason;
    QString text;
    bool ok() const { return error == 0; }
    bool notFound() const;
};

// Runs one keychain job to its end without blocking: the job is started once the caller awaits,
// and deleted after it answered.
QCoro::Task<KeychainAnswer> runKeychainJob(QKeychain::Job *job);

QCoro::Task<KeychainAnswer> keychainRead(QString service, QString account);
QCoro::Task<KeychainAnswer> keychainWrite(QString service, QString account, QString text);
// Removing what is not there counts as done.
QCoro::Task<KeychainAnswer> keychainDelete(QString service, QString account);

// Whether a keychain can answer at all, decided without waiting on it: on Linux a session bus
// that has (or can start) a Secret Service; elsewhere the system's own keychain always can.
// why: the reason when it cannot.
bool keychainReachable(QString *why);
