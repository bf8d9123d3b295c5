/*
 * Turns each kind of notice into one call of the sink, pairing a kind with its colour and
 * duration. The public methods all go through show(), which logs a standard exception from the
 * sink instead of passing it on. Toast keeps only a pointer to the sink, so the sink must outlive
 * it and its copies.
 */
#include "app/toast/toast.h"

#include "app/platform/toast_sink.h"
#include "app/toast/toast_log.h"

#include <exception>

namespace {

void show(ToastSink &sink, ToastKind kind, const QString &text, double seconds, const QColor &background) {
    // A notice must never break the action that raised it.
    try {
        sink.show(kind, text, seconds, background);
    } catch (const std::exception &e) {
        qCWarning(lcAppToast) << "a notice could not be shown:" << e.what();
    }
}

}  // namespace

QColor Toast::themeColor() {
    return QColor(0, 0, 0, 0xDE);  // black at 87 %, the overlay's own toast ground
}
QColor Toast::successColor() {
    return QColor(0x4C, 0xAF, 0x50);
}
QColor Toast::errorColor() {
    return QColor(0xF4, 0x43, 0x36);
}
QColor Toast::warningColor() {
    return QColor(0xFF, 0x98, 0x00);
}

void Toast::toast(const QString &text, std::optional<QColor> color, double d) const {
    // The fallback applies only when no colour was passed; a given QColor goes to the sink as it
    // is, even an invalid one.
    show(*_sink, ToastKind::Plain, text, d, color.value_or(themeColor()));
}

void Toast::success(const QString &text) const {
    show(*_sink, ToastKind::Success, text, kDefaultSeconds, successColor());
}
void Toast::error(const QString &text) const {
    show(*_sink, ToastKind::Error, text, kDefaultSeconds, errorColor());
}
void Toast::warning(const QString &text) const {
    show(*_sink, ToastKind::Warning, text, kDefaultSeconds, warningColor());
}
void Toast::successD(const QString &text, double seconds) const {
    show(*_sink, ToastKind::Success, text, seconds, successColor());
}

QString Toast::successLongText(const QString &officialWebsite) {
    // The address is appended directly after the text's closing colon, with no separator added.
    return QStringLiteral(
               "正在跳转浏览器，自动下载最新版本应用，请允许浏览器下载。如果下载失败，请到官网下载最新版本：") +
           officialWebsite;
}

void Toast::successLong(const QString &officialWebsite) const {
    show(*_sink, ToastKind::Success, successLongText(officialWebsite), kLongSeconds, successColor());
}
