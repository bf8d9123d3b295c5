#include "app/umeng/logging_uploader.h"

#include "app/app_log.h"
#include "app/globals.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/platform_info.h"

#include <exception>

namespace {

// Analytics must never disturb its caller: every failure ends here.
template <typename Work>
void guarded(const LoggingUploader &uploader, const char *what, Work work) {
    try {
        if (!uploader.enabled()) return;
        work();
    } catch (const std::exception &e) {
        qCDebug(lcApp) << what << "not sent:" << e.what();
    } catch (...) {
        qCDebug(lcApp) << what << "not sent";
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
    guarded(*this, "event", [&] { _sink->event(event, eventMap(pageName, status, extraInfo)); });
}

void LoggingUploader::onEventOne(const QString &event, const QString &pageName, int status) const {
    onEventTwo(event, pageName, status, QString());
}

void LoggingUploader::onEvent(const QString &event, const QString &pageName) const {
    onEventOne(event, pageName, 1);
}

void LoggingUploader::onError(const QString &tag, const QString &text) const {
    guarded(*this, "error report", [&] { _sink->reportError(tag + QLatin1Char(':') + text); });
}

void UmengMixin::startPage(const QString &pageName) const {
    guarded(_uploader, "page start", [&] { _uploader.sink().pageStart(pageName); });
}

void UmengMixin::endPage(const QString &pageName) const {
    guarded(_uploader, "page end", [&] { _uploader.sink().pageEnd(pageName); });
}

void UmActions::saveHistory() const {
    _uploader.onEvent(QStringLiteral("save_chatlog"), QStringLiteral("chatpage_online"));
}
void UmActions::shareSaveSession() const {
    _uploader.onEvent(QStringLiteral("export_chatlog_directly"), QStringLiteral("chatpage_online"));
}
void UmActions::editHistory() const {
    _uploader.onEvent(QStringLiteral("edit_chatlog"), QStringLiteral("history_log"));
}
void UmActions::deleteHistory() const {
    _uploader.onEvent(QStringLiteral("delete_chatlog"), QStringLiteral("history_log"));
}
void UmActions::useHistory() const {
    _uploader.onEvent(QStringLiteral("use_saved_chatlog"), QStringLiteral("read_history_log"));
}

LoggingUploader LegacyLoggingUploader::get() {
    return LoggingUploader(appAnalyticsSink(), appPlatform());
}
