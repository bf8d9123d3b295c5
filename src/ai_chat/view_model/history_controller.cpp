/*
 * Runs the history screens' actions and turns each outcome into toasts. Work on stored data goes
 * to the chat bloc and to ChatBackup, while the platform decides the folder: baseFolder() answers
 * for backup, its notice and the restore start folder alike. The longer actions are coroutines
 * that wait for a picker or the store and then report. Restore progress is kept in this object and
 * published through setRestore().
 */
#include "ai_chat/view_model/history_controller.h"

#include <QDir>
#include <QPointer>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/chat_backup.h"
#include "ai_chat/logic/share_save_message.h"
#include "app/platform/file_picker.h"
#include "app/platform/platform_info.h"
#include "app/platform/storage_permission.h"
#include "app/storage/db/db_error.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/user/user_bloc.h"

HistoryController::HistoryController(AppServices services, AiChatBloc *chat, UserBloc *user, FilePicker *picker,
                                     StoragePermission *storage, QString supportDir, QString storageRoot, Busy busy,
                                     QObject *parent)
    : QObject(parent),
      _services(services),
      _chat(chat),
      _user(user),
      _picker(picker),
      _storage(storage),
      _supportDir(std::move(supportDir)),
      _storageRoot(std::move(storageRoot)),
      _busy(std::move(busy)) {}

bool HistoryController::menuAllowed() const {
    // An empty callback counts as not busy; it is tested first because calling an empty
    // std::function throws.
    if (_busy && _busy()) {
        _services.toast().warning(kBusyText);
        return false;
    }
    return true;
}

// An empty path becomes nullopt, so callers have one test for "no folder". On desktops nullopt is
// the normal answer and not an error.
std::optional<QString> HistoryController::baseFolder() const {
    const PlatformInfo &platform = _services.platform;
    if (platform.isAndroid()) return _storageRoot.isEmpty() ? std::nullopt : std::optional(_storageRoot);
    if (platform.isIOS()) return _supportDir.isEmpty() ? std::nullopt : std::optional(_supportDir);
    return std::nullopt;  // desktops choose a folder when the user confirms
}

bool HistoryController::backupAvailable() const {
    // The mobile test has to stay: baseFolder() is also empty on desktops, where confirmBackup()
    // asks for the folder later.
    if (_services.platform.isMobile() && !baseFolder()) {
        _services.toast().warning(kNoFolderText);
        return false;
    }
    return true;
}

QString HistoryController::backupNotice() const {
    const PlatformInfo &platform = _services.platform;
    // Linux chooses its folder as macOS and Windows do.
    if (platform.isDesk()) return QStringLiteral("确定后，将选取存储的文件夹后,在 [星屿备份] 中保存备份数据。");
    if (platform.isAndroid())
        return QStringLiteral("确定后，备份文件将存储在 [根目录] 的 [星屿备份] 文件夹中，请妥善保存。");
    return QStringLiteral("确定后，备份文件将存储在: \n") + baseFolder().value_or(QString()) +
           QStringLiteral(" 文件夹中，请妥善保存。");
}

bool HistoryController::needsStoragePermission() const {
    // Off Android the test stops at the platform, so the storage object is not asked.
    return _services.platform.isAndroid() && !_storage->granted();
}

QCoro::Task<bool> HistoryController::requestStoragePermission() {
    StoragePermission *storage = _storage;
    const bool granted = co_await storage->request();
    co_return granted;
}

// Returns false just when a desktop pick gave no folder, so the dialog stays open for another try.
// After a backup that succeeded, found nothing or failed it returns true, because the toast has
// told the result.
QCoro::Task<bool> HistoryController::confirmBackup() {
    std::optional<QString> folder = baseFolder();
    if (_services.platform.isDesk()) {
        const QString title = QStringLiteral("备份历史");
        folder = co_await _picker->getDirectoryPath(title);
        if (!folder || folder->isEmpty()) {
            _services.toast().warning(kFolderNotChosenText);
            co_return false;
        }
    }
    // Empty here means a platform that is not a desktop and has no base folder. For phones
    // backupAvailable() shows the toast, so the dialog simply closes.
    if (!folder) co_return true;
    try {
        // The path is assigned after the write has finished, so a failed backup leaves the path of
        // the previous one in place.
        _lastBackupFile = co_await ChatBackup::writeBackup(_services, *folder, _chat->sessionId());
        _services.toast().success(kBackupDoneText);
    } catch (const NothingToBackUp &) {
        // Handlers are tried in order; this one stays ahead of the general one so that an empty
        // history gives a warning and not an error.
        _services.toast().warning(NothingToBackUp::kText);
    } catch (const std::exception &e) {
        _services.toast().error(QStringLiteral("备份失败: ") + QString::fromUtf8(e.what()));
    }
    co_return true;
}

// Both fields change before the signal, so a slot that reads restoring() and restoreProgress()
// gets a matching pair.
void HistoryController::setRestore(bool running, double progress) {
    _restoring = running;
    _restoreProgress = progress;
    emit restoreChanged();
}

QCoro::Task<> HistoryController::restore() {
    // One import at a time: a call while one runs returns without a toast.
    if (_restoring) co_return;
    const QString title = QStringLiteral("恢复数据");
    const QStringList anyType;
    const QString start = restoreStartFolder();
    const std::optional<QString> file = co_await _picker->pickFile(title, anyType, start);
    if (!file || file->isEmpty()) co_return;
    // Only the name is checked here, before any progress shows. A file with the right name but bad
    // content fails in importData() and ends in a handler below.
    if (!ChatBackup::isBackupFileName(*file)) {
        _services.toast().warning(ChatBackupWrongFile().what());
        co_return;
    }
    setRestore(true, 0);
    // The controller may be destroyed while the import is suspended. The QPointer then turns null,
    // and both the progress callback and the final reset skip setRestore().
    QPointer<HistoryController> self(this);
    try {
        AiChatBloc::OnImportProgress onProgress = [self](double done) {
            if (self) self->setRestore(true, done);
        };
        co_await _chat->importData(*file, std::move(onProgress));
        _services.toast().success(kRestoreDoneText);
    } catch (const DbError &) {
        // Store errors have their own handler so that the user is pointed to write access and disk
        // space, not to the chosen file.
        _services.toast().error(kRestoreNotWritableText);
    } catch (const std::exception &) {
        _services.toast().error(kRestoreFailedText);
    }
    // Reached after success and after both handlers, so the progress display ends either way.
    if (self) setRestore(false, 0);
}

QString HistoryController::restoreStartFolder() const {
    const std::optional<QString> base = baseFolder();
    if (!base) return {};
    const QString folder = QDir(*base).filePath(ChatBackup::kFolderName);
    // Before a backup folder exists the answer is "", the same as for a platform without a base
    // folder.
    return QDir(folder).exists() ? folder : QString();
}

QCoro::Task<> HistoryController::clearAll() {
    try {
        // Unlike rename() and remove(), success gives no toast and no usage event here.
        co_await _chat->deleteAllSession();
    } catch (const DbError &) {
        _services.toast().error(AiChatBloc::kChangeNotWritableText);
    }
}

QCoro::Task<> HistoryController::rename(qint64 sessionId, QString title) {
    try {
        co_await _chat->editSessionTitle(sessionId, title);
    } catch (const DbError &) {
        _services.toast().error(AiChatBloc::kChangeNotWritableText);
        // Leaving here keeps the success toast and the usage event from following a refused write.
        co_return;
    }
    _services.toast().success(QStringLiteral("修改成功!"));
    _services.umActions().editHistory();
}

QCoro::Task<> HistoryController::remove(qint64 sessionId) {
    try {
        co_await _chat->deleteSession(sessionId);
    } catch (const DbError &) {
        _services.toast().error(AiChatBloc::kChangeNotWritableText);
        co_return;
    }
    _services.toast().success(QStringLiteral("删除成功!"));
    _services.umActions().deleteHistory();
}

HistoryController::UseOutcome HistoryController::useOutcome(bool appMode, bool autoCodeSession, bool visitor) {
    // The mode is toggled when it does not fit the session: app mode with a chat session gives
    // true here, while app mode with a page-generation session falls through to the last line and
    // gives false.
    if (appMode && !autoCodeSession) return {true, QStringLiteral("使用成功，已切换到普通模式!")};
    // Must come before the next test, which would match a visitor too and toggle the mode.
    if (!appMode && autoCodeSession && visitor) return {false, kVisitorStaysInChatText};
    if (!appMode && autoCodeSession) return {true, QStringLiteral("使用成功，已切换到 \"ravo\" 模式!")};
    return {false, QStringLiteral("使用成功!")};
}

QCoro::Task<> HistoryController::useSession(QList<Message> messages, bool autoCodeSession) {
    co_await _chat->useSession(std::move(messages));
    // The user state is read after the wait, so a login or mode change made meanwhile counts.
    const UseOutcome outcome = useOutcome(common(_user->state()).useApp, autoCodeSession, isVisitor(_user->state()));
    if (outcome.toggleApp) _user->toggleUseApp();
    _services.toast().success(outcome.text);
    _services.umActions().useHistory();
}

QCoro::Task<QList<Message>> HistoryController::sessionMessages(qint64 sessionId) const {
    // This is no coroutine itself: it hands on the chat's task, so a load error reaches whoever
    // awaits it, without a toast from here.
    return _chat->loadSessionMessages(sessionId);
}

// The arguments are taken by value because the coroutine outlives the call expression; references
// could dangle after the first wait.
QCoro::Task<> HistoryController::share(QList<Message> messages, AuthState authState) {
    ShareSaveContext context;
    context.authState = std::move(authState);
    context.filePicker = _picker;
    co_await shareSaveMessage(_services, std::move(context), std::move(messages));
}

void HistoryController::detailOpened() const {
    _services.analytics().onEvent(QStringLiteral("double_click"), QStringLiteral("read_history_log"));
}
