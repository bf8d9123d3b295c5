#pragma once

// What the spell upload and share tests share: a generated answer of three files, the credentials
// the loopback object store accepts, and a plain GET of a share link.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include "ai_chat/repository/auto_code/oss_client.h"
#include "support/fake_object_store.h"

inline const QString kAnswer = QStringLiteral(
    "index.html\n```html\n<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
    "<body><script src=\"js/app.js\"></script></body></html>\n```\n"
    "style.css\n```css\nbody { color: red; }\n```\n"
    "js/app.js\n```javascript\nconsole.log('计算');\n```\n");

inline OssCredentials storeCredentials(const FakeObjectStore &store) {
    return OssCredentials{store.accessKeyId(),   store.accessKeySecret(),
                          store.securityToken(), QStringLiteral("2099-01-01T00:00:00Z"),
                          store.endpoint(),      store.bucket()};
}

// The body of a GET; the test fails (and "" comes back) when no answer came in time.
inline QByteArray httpGet(const QString &url) {
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !done.wait(10000)) {
        QTest::qFail(qPrintable("no answer in time: " + url), __FILE__, __LINE__);
        delete reply;
        return {};
    }
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}
