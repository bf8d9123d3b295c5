#pragma once

#include "app/platform/toast_sink.h"

// Toasts of the logic go to the window's overlay.
class QmlToastSink : public ToastSink {
public:
    void show(ToastKind kind, const QString &text, double seconds, const QColor &background) override;
};
