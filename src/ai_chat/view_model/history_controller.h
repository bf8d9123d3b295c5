#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <functional>
#include <optional>

#include "ai_chat/model/message.h"
#include "app/services.h"
#include "authentication/model/auth_state.h"

class AiChatBloc;
class FilePicker;
class StoragePermission;
class UserBloc;

// The history screens' actions without their dialogs: the busy refusal of both menus, backup into
// a folder, restore from a ".xybk" file with progress, clear-all, rename, delete, and a saved
// session's page (its messages, "使用对话", "导出分享"). Every notice is a toast; each action reports
// whether its dialog may close.
class HistoryController : public QObject {
    Q_OBJECT
public:
    using Busy = std::function<bool()>;

    static inline const QString kBusyText = QStringLiteral("当前有未完成的发送请求，请先停止发送或等待！");
    static inline const QString kNoFolderText = QStringLiteral("当前设备无法访问文件夹!");
    static inline const QString kFolderNotChosenText = QStringLiteral("未选取文件夹，请重试!");
    static inline const QString kBackupDoneText = QStringLiteral("备份成功!");
    static inline const QString kRestoreDoneText = QStringLiteral("恢复成功!");
    static inline const QString kRestoreFailedText = QStringLiteral("无法读取备份文件，未导入任何记录");
    // The file was fine; the local store refused the records.
    static inline const QString kRestoreNotWritableText =
        QStringLiteral("无法写入本地数据，未导入任何记录。请检查数据目录的写入权限和磁盘空间。");

    // supportDir: the application-support folder (the base folder on iOS); storageRoot: the shared
    // storage root on Android ("" when the device gives none).
    HistoryController(AppServices services, AiChatBloc *chat, UserBloc *user, FilePicker *picker,
                      StoragePermission *storage, QString supportDir, QString storageRoot, Busy busy,
                      QObject *parent = nullptr);

    // A menu choice may go on; otherwise the busy toast.
    bool menuAllowed() const;

    // "备份数据": whether the backup dialog can open (phones without a folder: the toast), and its text.
    bool backupAvailable() const;
    QString backupNotice() const;
    // Android writes backups to the shared storage only with the permission: the "读取权限" dialog
    // shows first while it is missing, and its "确定" asks for it (whether it was granted).
    bool needsStoragePermission() const;
    QCoro::Task<bool> requestStoragePermission();
    // The dialog's "确定": folder (desktops ask), the file, the notices. True: close the dialog.
    QCoro::Task<bool> confirmBackup();
    // The file written by the last backup.
    QString lastBackupFile() const { return _lastBackupFile; }

    // "恢复数据" after its dialog: a file chosen, ".xybk" only, then the import with progress.
    QCoro::Task<> restore();
    // Where the file picker starts: the backup folder of the phone's base folder ("" on desktops).
    QString restoreStartFolder() const;
    bool restoring() const { return _restoring; }
    double restoreProgress() const { return _restoreProgress; }

    QCoro::Task<> clearAll();
    QCoro::Task<> rename(qint64 sessionId, QString title);
    QCoro::Task<> remove(qint64 sessionId);

    // What "使用对话" does to the mode: whether ravo is switched, and the toast.
    struct UseOutcome {
        bool toggleApp = false;
        QString text;
        bool operator==(const UseOutcome &) const = default;
    };
    // A visitor never enters ravo (it needs a login): a page-generation session stays in chat mode.
    static UseOutcome useOutcome(bool appMode, bool autoCodeSession, bool visitor = false);
    static inline const QString kVisitorStaysInChatText =
        QStringLiteral("使用成功! ravo 需要登录后才能使用，当前仍为普通模式");
    // Puts the messages into the chat page's conversation and sets the mode to the session's kind.
    QCoro::Task<> useSession(QList<Message> messages, bool autoCodeSession);

    // ---- a saved session's page ----
    // The session's stored messages in conversation order.
    QCoro::Task<QList<Message>> sessionMessages(qint64 sessionId) const;
    // "导出分享": the messages as text, named for the logged-in user (see shareSaveMessage).
    QCoro::Task<> share(QList<Message> messages, AuthState authState);
    // Analytics of a double tap on a message.
    void detailOpened() const;

signals:
    void restoreChanged();

private:
    std::optional<QString> baseFolder() const;
    void setRestore(bool running, double progress);

    AppServices _services;
    AiChatBloc *_chat;
    UserBloc *_user;
    FilePicker *_picker;
    StoragePermission *_storage;
    QString _supportDir;
    QString _storageRoot;
    Busy _busy;
    QString _lastBackupFile;
    bool _restoring = false;
    double _restoreProgress = 0;
};
