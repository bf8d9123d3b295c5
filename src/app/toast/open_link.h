#pragma once

#include <QString>
#include <functional>

#include "app/toast/toast.h"

// The system browser for an address. When none takes it (no browser, no handler for the scheme)
// the address goes to the clipboard and the user is told, so the link is never lost silently.
// `open` is the system's opener; a test gives its own.
bool openLink(const QString &url, const Toast &toast, const std::function<bool(const QString &url)> &open = {});

inline const QString kLinkNotOpenedText = QStringLiteral("无法打开浏览器，链接已复制，可粘贴到浏览器中打开");
