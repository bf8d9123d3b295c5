#pragma once

#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "app/toast/toast.h"

// The window's clipboard and browser for the page-generation screens; a link no browser takes is
// copied and the user told (toast).
class DeviceServices : public TextClipboard, public UrlOpener {
public:
    explicit DeviceServices(Toast toast) : _toast(toast) {}
    void setText(const QString &text) override;
    void openUrl(const QString &url) override;

private:
    Toast _toast;
};
