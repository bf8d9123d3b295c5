#include "ai_chat/views/device_services.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

void DeviceServices::setText(const QString &text) {
    if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void DeviceServices::openUrl(const QString &url) {
    QDesktopServices::openUrl(QUrl(url));
}
