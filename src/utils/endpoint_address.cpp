/*
 * Checks and normalises through the same trimmed, strict parse, so normalise() edits only text
 * that problem() has accepted. The request addresses are then plain concatenation onto that root.
 */
#include "utils/endpoint_address.h"

#include <QRegularExpression>
#include <QUrl>

namespace EndpointAddress {

namespace {

QUrl parsed(const QString &text) {
    return QUrl(text.trimmed(), QUrl::StrictMode);
}

}  // namespace

QString problem(const QString &text) {
    const QUrl url = parsed(text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return kNotHttpText;
    // Paths are later appended as text, so they would land inside a query or fragment.
    if (url.hasQuery() || url.hasFragment())
        return QStringLiteral("接口地址不应带有 ? 或 # 后面的部分，请只填写服务的基础地址");
    return {};
}

QString normalise(const QString &text) {
    if (!problem(text).isEmpty()) return {};
    QUrl url = parsed(text);
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    // A full request address pasted in place of the base.
    for (const QString &tail : {QStringLiteral("/chat/completions"), QStringLiteral("/models")}) {
        // Trailing slashes are already gone, so "/v1/models/" arrives as "/v1/models" and leaves
        // "/v1".
        if (path.endsWith(tail)) path.chop(tail.size());
    }
    static const QRegularExpression versioned(QStringLiteral("/v\\d+$"));
    // Only a final version segment counts: "/api/v4" stays, "/v1beta" becomes "/v1beta/v1", and an
    // empty path becomes "/v1".
    if (!versioned.match(path).hasMatch()) path += QStringLiteral("/v1");
    url.setPath(path);
    url.setScheme(url.scheme().toLower());
    return url.toString();
}

QString chatUrl(const QString &root) {
    return root + QStringLiteral("/chat/completions");
}

QString modelsUrl(const QString &root) {
    return root + QStringLiteral("/models");
}

}  // namespace EndpointAddress
