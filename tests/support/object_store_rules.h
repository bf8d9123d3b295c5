#pragma once

// How the object store (Aliyun OSS PutObject subset) judges one upload, shared by the tests'
// FakeObjectStore and the demo stack's store, so that both refuse what the service refuses and
// take what its official SDKs send:
//   - the bucket as the first label of the Host header, or (a loopback or IP endpoint, which the
//     SDKs address path-style) as the first segment of the path;
//   - the V1 signature recomputed from the received request (HMAC-SHA1, sorted x-oss-* headers,
//     raw key in the resource), with the Date header or, when sent, x-oss-date in the date line;
//   - the security token, its expiry, the date skew (15 minutes), the ACL, storage-class and
//     overwrite values, 409 for x-oss-forbid-overwrite: true over an existing key, Content-MD5, and
//     a well-formed upload-callback description.
// Refusals are the service's XML error bodies.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "support/fake_http_server.h"

class ObjectStoreRules {
public:
    // What the store knows of an access key id.
    struct Issued {
        QByteArray secret;
        bool tokenMatches = false;  // the request's x-oss-security-token belongs to the key
        bool expired = false;
    };
    // The issued credentials of an access key id given the request's token; nothing for an unknown id.
    using Lookup = std::function<std::optional<Issued>(const QString &accessKeyId, const QByteArray &securityToken)>;

    struct Refusal {
        Refusal(int status_, QString code_, QString message_, QByteArray extra_ = {})
            : status(status_), code(std::move(code_)), message(std::move(message_)), extra(std::move(extra_)) {}
        int status = 0;
        QString code;
        QString message;
        QByteArray extra;  // more elements of the error body
        FakeResponse response() const;
        QString line() const;  // "<status> <code>"
    };
    struct Verdict {
        std::optional<Refusal> refusal;  // set when the upload is refused
        QString key;                     // the object key (decoded)
        bool withCallback = false;       // a callback URL was given: the answer carries its JSON
    };

    // The judgement of one PUT against bucket; exists tells whether a key is stored already.
    static Verdict judgePut(const RecordedRequest &request, const QString &bucket, const Lookup &lookup,
                            const std::function<bool(const QString &key)> &exists);
    // The object key of a request (path-style or virtual-hosted); "" when the bucket is not named.
    static QString keyOf(const RecordedRequest &request, const QString &bucket);
    static QByteArray stringToSign(const RecordedRequest &request, const QString &bucket, const QString &key);
    static FakeResponse refuse(int status, const QString &code, const QString &message, const QByteArray &extra = {});
    // 200 for a stored object: its ETag, and the simulated app server's JSON when a callback was asked.
    static FakeResponse stored(const QByteArray &body, bool withCallback);

    static constexpr qint64 kMaxDateSkewSecs = 15 * 60;
    static inline const QByteArray kRequestId = "5C3D0000000000000000DEV0";
};
