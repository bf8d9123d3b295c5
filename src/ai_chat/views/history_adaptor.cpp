/*
 * Passes what the history page does in QML on to a HistoryController and turns the outcome of its
 * coroutines back into signals. Plain getters ask the controller or hand out the session list.
 * Longer work starts as a detached task, so the call from QML returns at once and the answer comes
 * later as a signal. Such a task holds the adaptor through a QPointer and checks it after the
 * wait, since the page's object may be gone by then.
 */
#include "ai_chat/views/history_adaptor.h"

#include <QPointer>

#include "ai_chat/view_model/history_controller.h"
#include "ai_chat/view_model/session_list_model.h"
#include "app/platform/file_picker.h"
#include "utils/coro.h"

namespace {

// Runs a task and then emits done on obj, if obj is still there.
template <typename T, typename Signal>
QCoro::Task<> thenEmit(QCoro::Task<> task, QPointer<T> obj, Signal signal) {
    // The dialogs wait for this signal to end their busy state: it comes however the work ended.
    try {
        // clang-tidy 14 sees the operand once per await_ready/await_suspend/await_resume call.
        co_await std::move(task);  // NOLINT(bugprone-use-after-move)
    } catch (...) {
        // The signal goes out before the rethrow, so the dialog is released while the exception
        // still reaches whoever runs the task.
        if (obj) emit(obj->*signal)();
        throw;
    }
    // This stands outside the try block: were it inside, a slot that throws here would land in the
    // catch and the signal would go out twice.
    if (obj) emit(obj->*signal)();
}

}  // namespace

HistoryAdaptor::HistoryAdaptor(HistoryController *controller, SessionListModel *sessions, SignalFilePicker *picker,
                               AuthBloc *auth, QObject *parent)
    : QObject(parent), _controller(controller), _sessions(sessions), _picker(picker), _auth(auth) {
    connect(_controller, &HistoryController::restoreChanged, this, &HistoryAdaptor::restoreChanged);
    // The second argument of the picker's signal, a string list, is dropped here; QML gets the
    // title and the start folder.
    connect(_picker, &SignalFilePicker::fileRequested, this,
            [this](const QString &title, const QStringList &, const QString &startFolder) {
                emit fileRequested(title, startFolder);
            });
}

QAbstractItemModel *HistoryAdaptor::sessions() const {
    return _sessions;
}
bool HistoryAdaptor::restoring() const {
    return _controller->restoring();
}
double HistoryAdaptor::restoreProgress() const {
    return _controller->restoreProgress();
}
bool HistoryAdaptor::menuAllowed() const {
    return _controller->menuAllowed();
}
bool HistoryAdaptor::backupAvailable() const {
    return _controller->backupAvailable();
}
QString HistoryAdaptor::backupNotice() const {
    return _controller->backupNotice();
}

bool HistoryAdaptor::needsStoragePermission() const {
    return _controller->needsStoragePermission();
}

void HistoryAdaptor::requestStoragePermission() {
    // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
    // coroutine's frame, while captures would belong to the local lambda object, which is gone
    // once this method returns and the task is still waiting.
    const auto run = [](QPointer<HistoryAdaptor> self, HistoryController *controller) -> QCoro::Task<> {
        const bool granted = co_await controller->requestStoragePermission();
        if (self) emit self->storagePermissionFinished(granted);
    };
    xingyu::detach(run(QPointer<HistoryAdaptor>(this), _controller), "storage-permission");
}

void HistoryAdaptor::confirmBackup() {
    // The picker asks QML through signals of its own; this page answers them with its dialogs.
    const auto run = [](QPointer<HistoryAdaptor> self, HistoryController *controller) -> QCoro::Task<> {
        const bool close = co_await controller->confirmBackup();
        if (self) emit self->backupFinished(close);
    };
    xingyu::detach(run(QPointer<HistoryAdaptor>(this), _controller), "history-backup");
}

void HistoryAdaptor::restore() {
    // No signal of its own follows: progress and the end of a restore show through restoreChanged,
    // which the constructor forwards.
    xingyu::detach(_controller->restore(), "history-restore");
}

void HistoryAdaptor::clearAll() {
    xingyu::detach(thenEmit(_controller->clearAll(), QPointer<HistoryAdaptor>(this), &HistoryAdaptor::actionFinished),
                   "history-clear");
}

void HistoryAdaptor::rename(qint64 sessionId, const QString &title) {
    xingyu::detach(thenEmit(_controller->rename(sessionId, title), QPointer<HistoryAdaptor>(this),
                            &HistoryAdaptor::actionFinished),
                   "history-rename");
}

void HistoryAdaptor::remove(qint64 sessionId) {
    xingyu::detach(
        thenEmit(_controller->remove(sessionId), QPointer<HistoryAdaptor>(this), &HistoryAdaptor::actionFinished),
        "history-delete");
}

void HistoryAdaptor::answerPath(const QString &path) {
    _picker->answer(path);
}
void HistoryAdaptor::dismissPath() {
    _picker->dismiss();
}
