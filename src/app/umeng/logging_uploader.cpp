/*
 * Sends analytics through the sink, with every sink call wrapped in guarded(), which checks the
 * platform first and then runs the work at once on the caller's thread. The event methods form a
 * chain: onEvent adds status 1, onEventOne adds an empty extra text, and onEventTwo builds the map
 * and sends it.
 */
#include "app/umeng/logging_uploader.h"

#include "app/platform/analytics_sink.h"
#include "app/platform/platform_info.h"
#include "app/process/process_values.h"

#include <QLoggingCategory>
#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcAppAnalytics, "xingyu.app.analytics")

// Analytics must never disturb its caller: every failure ends here.
template <typename Work>
void guarded(const LoggingUploader &uploader, const char *what, Work work) {
    try {
        // This check sits inside the try block so that a failure in it is swallowed too.
        if (!uploader.enabled()) return;
        work();
    } catch (const std::exception &e) {
        qCDebug(lcAppAnalytics) << what << "not sent:" << e.what();
    } catch (...) {
        // Catches what does not derive from std::exception, so there is no message to log.
        qCDebug(lcAppAnalytics) << what << "not sent";
    }
}

}  // namespace

bool LoggingUploader::enabled() const {
    return _platform->isMobile();
}

QVariantMap LoggingUploader::eventMap(const QString &pageName, int status, const QString &extraInfo) {
    return QVariantMap{
        {QStringLiteral("page_name"), pageName},
        {QStringLiteral("status"), status},
        {QStringLiteral("extra_info"), extraInfo},
        {QStringLiteral("user_id"), currentUserId()},
    };
}

QString LoggingUploader::chatPageName() {
    return privateKeyMode() ? QStringLiteral("chatpage_offline") : QStringLiteral("chatpage_online");
}

void LoggingUploader::onEventTwo(const QString &event, const QString &pageName, int status,
                                 const QString &extraInfo) const {
    // The map is built inside the lambda, so desktops never read the user id, and a failure while
    // building it is caught as well. Capturing by reference works because guarded() runs the
    // lambda before it returns.
    guarded(*this, "event", [&] { _sink->event(event, eventMap(pageName, status, extraInfo)); });
}

void LoggingUploader::onEventOne(const QString &event, const QString &pageName, int status) const {
    onEventTwo(event, pageName, status, QString());
}

void LoggingUploader::onEvent(const QString &event, const QString &pageName) const {
    onEventOne(event, pageName, 1);
}

void LoggingUploader::onError(const QString &tag, const QString &text) const {
    // Tag "net" with text "timeout" is reported as "net:timeout".
    guarded(*this, "error report", [&] { _sink->reportError(tag + QLatin1Char(':') + text); });
}

void LoggingUploader::onPageStart(const QString &pageName) const {
    guarded(*this, "page start", [&] { _sink->pageStart(pageName); });
}

void LoggingUploader::onPageEnd(const QString &pageName) const {
    guarded(*this, "page end", [&] { _sink->pageEnd(pageName); });
}
