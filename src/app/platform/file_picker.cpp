#include "app/platform/file_picker.h"

#include <QCoroSignal>

QCoro::Task<std::optional<QString>> SignalFilePicker::getDirectoryPath(QString title) {
    auto answer = waitForAnswer();
    emit directoryRequested(title);
    co_return co_await answer;
}

QCoro::Task<std::optional<QString>> SignalFilePicker::pickFile(QString title, QStringList extensions,
                                                               QString startFolder) {
    auto answer = waitForAnswer();
    emit fileRequested(title, extensions, startFolder);
    co_return co_await answer;
}

// Connected before the request goes out, so an answer given synchronously is not missed. The
// picker lives as long as the application, so the wait has no time-out: the dialog decides.
QCoro::Task<std::optional<QString>> SignalFilePicker::waitForAnswer() {
    const auto [path, chosen] = co_await qCoro(this, &SignalFilePicker::finished);
    if (!chosen || path.isEmpty()) co_return std::nullopt;
    co_return path;
}
