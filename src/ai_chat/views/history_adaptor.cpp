#include "ai_chat/views/history_adaptor.h"

#include <QPointer>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/share_save_message.h"
#include "ai_chat/view_model/history_chat_model.h"
#include "ai_chat/view_model/history_controller.h"
#include "ai_chat/view_model/session_list_model.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/file_picker.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/bloc/auth_bloc.h"
#include "utils/coro.h"

namespace {

// Runs a task and then emits done on obj, if obj is still there.
template <typename T, typename Signal>
QCoro::Task<> thenEmit(QCoro::Task<> task, QPointer<T> obj, Signal signal) {
    // clang-tidy 14 sees the operand once per await_ready/await_suspend/await_resume call.
    co_await std::move(task);  // NOLINT(bugprone-use-after-move)
    if (obj) emit(obj->*signal)();
}

}  // namespace

HistoryAdaptor::HistoryAdaptor(HistoryController *controller, SessionListModel *sessions, SignalFilePicker *picker,
                               AuthBloc *auth, QObject *parent)
    : QObject(parent), _controller(controller), _sessions(sessions), _picker(picker), _auth(auth) {
    connect(_controller, &HistoryController::restoreChanged, this, &HistoryAdaptor::restoreChanged);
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

// ---- one saved session ----

HistoryChatAdaptor::HistoryChatAdaptor(QObject *parent)
    : QObject(parent), _model(std::make_unique<HistoryChatModel>()) {
    connect(_model.get(), &HistoryChatModel::selectionChanged, this, &HistoryChatAdaptor::selectionChanged);
}

HistoryChatAdaptor::~HistoryChatAdaptor() = default;

void HistoryChatAdaptor::setSessionId(qint64 id) {
    if (id == _sessionId) return;
    _sessionId = id;
    emit sessionIdChanged();
    const auto load = [](QPointer<HistoryChatAdaptor> self, qint64 sessionId) -> QCoro::Task<> {
        QList<Message> stored = co_await AiChatBloc::loadSessionMessages(sessionId);
        if (!self) co_return;
        self->_model->setMessages(HistoryChatModel::visible(stored));
        self->_loaded = true;
        emit self->loadedChanged();
    };
    xingyu::detach(load(QPointer<HistoryChatAdaptor>(this), id), "history-load");
}

QAbstractItemModel *HistoryChatAdaptor::messages() const {
    return _model.get();
}
bool HistoryChatAdaptor::selectMode() const {
    return _model->selectMode();
}
int HistoryChatAdaptor::selectedCount() const {
    return int(_model->selects().size());
}
QString HistoryChatAdaptor::cancelText() const {
    return _model->cancelText();
}
void HistoryChatAdaptor::select(int row) {
    _model->select(row);
}
void HistoryChatAdaptor::cancelSelect() {
    _model->cancelSelect();
}
QString HistoryChatAdaptor::text(int row) const {
    return _model->text(row);
}

bool HistoryChatAdaptor::menuAllowed() const {
    HistoryAdaptor *history = HistoryAdaptor::instance();
    return history && history->menuAllowed();
}

void HistoryChatAdaptor::useSession() {
    HistoryAdaptor *history = HistoryAdaptor::instance();
    if (!history) return;
    xingyu::detach(thenEmit(history->controller()->useSession(_model->messages(), _model->isAutoCodeSession()),
                            QPointer<HistoryChatAdaptor>(this), &HistoryChatAdaptor::actionFinished),
                   "history-use");
}

void HistoryChatAdaptor::share() {
    HistoryAdaptor *history = HistoryAdaptor::instance();
    if (!history) return;
    ShareSaveContext context;
    context.authState = history->auth()->state();
    context.filePicker = history->picker();
    xingyu::detach(shareSaveMessage(context, _model->messages()), "history-share");
}

void HistoryChatAdaptor::detailOpened() {
    LegacyLoggingUploader::onEvent(QStringLiteral("double_click"), QStringLiteral("read_history_log"));
}

QVariantList HistoryChatAdaptor::selectedMessages() const {
    QVariantList out;
    for (const Message &m : _model->selectedMessages())
        out << QVariantMap{{QStringLiteral("type"), m.type},
                           {QStringLiteral("content"), m.content},
                           {QStringLiteral("subType"), m.subType}};
    return out;
}
