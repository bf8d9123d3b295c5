// The static forms of toasts and analytics over the process-wide sinks, for code not yet handed
// its services. They go together with the service accessors of globals.h.
#include "app/globals.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/platform_info.h"
#include "app/platform/toast_sink.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"

void LegacyToast::toast(const QString &text, std::optional<QColor> color, double d) {
    Toast(appToastSink()).toast(text, color, d);
}
void LegacyToast::success(const QString &text) {
    Toast(appToastSink()).success(text);
}
void LegacyToast::error(const QString &text) {
    Toast(appToastSink()).error(text);
}
void LegacyToast::warning(const QString &text) {
    Toast(appToastSink()).warning(text);
}
void LegacyToast::successD(const QString &text, double seconds) {
    Toast(appToastSink()).successD(text, seconds);
}

LoggingUploader LegacyLoggingUploader::get() {
    return LoggingUploader(appAnalyticsSink(), appPlatform());
}
