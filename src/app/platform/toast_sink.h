#pragma once

#include <QColor>
#include <QString>

enum class ToastKind { Success, Warning, Error, Plain };

// Where toasts go: the QML overlay, stderr in the terminal client, a recorder in tests.
class ToastSink {
public:
    virtual ~ToastSink() = default;
    virtual void show(ToastKind kind, const QString &text, double seconds, const QColor &background) = 0;
};
