#pragma once

#include "ai_chat/repository/auto_code/auto_code_share.h"

// The window's clipboard and browser for the page-generation screens.
class DeviceServices : public TextClipboard, public UrlOpener {
public:
    void setText(const QString &text) override;
    void openUrl(const QString &url) override;
};
