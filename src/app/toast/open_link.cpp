/*
 * Tries the given opener, or Qt's desktop service when none is given; on failure it copies the
 * address before showing the notice that mentions the copy.
 */
#include "app/toast/open_link.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

bool openLink(const QString &url, const Toast &toast, const std::function<bool(const QString &url)> &open) {
    const bool opened = open ? open(url) : QDesktopServices::openUrl(QUrl(url));
    if (opened) return true;
    if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(url);
    toast.error(kLinkNotOpenedText);
    return false;
}
