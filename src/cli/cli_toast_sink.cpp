/*
 * Forwards toasts to CliOutput, ignoring their duration and background colour.
 */
#include "cli/cli_toast_sink.h"

#include "cli/cli_output.h"

void CliToastSink::show(ToastKind kind, const QString &text, double, const QColor &) {
    CliOutput::instance().toast(kind, text);
}
