#include "components/views/page_request_guard.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWebEngineUrlRequestInfo>

namespace {

Q_LOGGING_CATEGORY(lcPageGuard, "xingyu.components.pageguard")

QString cleanLocalPath(const QUrl &url) {
    return QDir::cleanPath(url.toLocalFile());
}

}  // namespace

bool PageRequestGuard::allows(const QUrl &page, const QUrl &target) {
    if (!target.isLocalFile() && target.scheme() != QLatin1String("file")) return true;
    if (!page.isLocalFile()) return false;
    const QString folder = QFileInfo(cleanLocalPath(page)).path();
    const QString path = cleanLocalPath(target);
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

void PageRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info) {
    // The top document is chosen by the app (and held to its folder by the view): what it loads
    // is judged against it.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
    if (allows(info.firstPartyUrl(), info.requestUrl())) return;
    qCInfo(lcPageGuard, "blocked %s from %s", qUtf8Printable(info.requestUrl().toDisplayString()),
           qUtf8Printable(info.firstPartyUrl().toDisplayString()));
    info.block(true);
}
