/*
 * Holds the latest toast's values and signals each new one, keeping no queue.
 */
#include "components/views/toast_model.h"

#include <QJSEngine>
#include <cmath>

ToastModel *ToastModel::instance() {
    static ToastModel *model = new ToastModel;  // lives as long as the process
    return model;
}

ToastModel *ToastModel::create(QQmlEngine *, QJSEngine *) {
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void ToastModel::show(const QString &text, double seconds, const QColor &background) {
    _text = text;
    _background = background;
    _durationMs = int(std::lround(seconds * 1000));
    // Changes even when the same text is shown twice, so a repeat can be told apart.
    ++_serial;
    emit shown();
}
