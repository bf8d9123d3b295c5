/*
 * Puts text on the application's clipboard, if there is one, and passes links to openLink with the
 * toast.
 */
#include "ai_chat/views/device_services.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/toast/open_link.h"

void DeviceServices::setText(const QString &text) {
    if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void DeviceServices::openUrl(const QString &url) {
    openLink(url, _toast);
}
