#pragma once

#include "app/platform/toast_sink.h"

// Toasts of the logic go to stderr (and to stdout as JSON lines with --json).
class CliToastSink : public ToastSink {
public:
    void show(ToastKind kind, const QString &text, double seconds, const QColor &background) override;
};
