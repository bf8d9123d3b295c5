#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "support/fake_http_server.h"

class DevStack;

// The object store: PutObject with the V1 signature and the security token of credentials this
// stack issued, and plain GET of stored objects with their content types (share links open in a
// browser). Secrets of issued credentials are derived from a key of the store, never kept.
class ObjectStoreDouble {
public:
    static inline const QString kBucket = QStringLiteral("xingyu-spells");
    static constexpr qint64 kCredentialLifetimeMs = 3600 * 1000;

    explicit ObjectStoreDouble(DevStack *stack) : _stack(stack) {}

    FakeResponse answer(const RecordedRequest &request);
    FakeResponse serve(const QString &key) const;

    // Temporary credentials for the app ("Aliyun-OSS"): the members of the app's credential record.
    QJsonObject issueCredentials(const QString &userId);
    // Puts the built-in example pages into the store once.
    void seedExamples();
    // The recommended examples of the gallery ({userId, title, contentUrl, mainPrompt, md5, useModel}).
    QList<QJsonObject> examples() const;

private:
    FakeResponse put(const RecordedRequest &request);
    FakeResponse refuse(int status, const QString &code, const QString &message) const;
    QByteArray secretFor(const QString &accessKeyId) const;
    QByteArray masterKey() const;

    DevStack *_stack;
};
