/*
 * Replaces a share sheet with the clipboard and the desktop's file handler.
 */
#include "app/platform/share_sheet.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

void QtShareSheet::shareText(const QString &text) {
    // Without a GUI application the cast gives null and the text is dropped.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) app->clipboard()->setText(text);
}

void QtShareSheet::shareFile(const QString &path, const QString &) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
