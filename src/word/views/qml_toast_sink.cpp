/*
 * Hands the text, duration and colour to the shared ToastModel; the kind is dropped.
 */
#include "word/views/qml_toast_sink.h"

#include "components/views/toast_model.h"

void QmlToastSink::show(ToastKind, const QString &text, double seconds, const QColor &background) {
    ToastModel::instance()->show(text, seconds, background);
}
