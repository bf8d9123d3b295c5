#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "components/views/qml_singleton.h"

class AuthBloc;
class HistoryChatModel;
class HistoryController;
class SessionListModel;
class SignalFilePicker;

// The history page as the views use it: the saved sessions, the menu's actions and their notices.
// Long work (backup, restore) is reported through properties and signals.
class HistoryAdaptor : public QObject, public QmlSingleton<HistoryAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(History)
    QML_SINGLETON
    Q_PROPERTY(QAbstractItemModel *sessions READ sessions CONSTANT)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoreChanged)
    Q_PROPERTY(double restoreProgress READ restoreProgress NOTIFY restoreChanged)
public:
    HistoryAdaptor(HistoryController *controller, SessionListModel *sessions, SignalFilePicker *picker, AuthBloc *auth,
                   QObject *parent = nullptr);

    QAbstractItemModel *sessions() const;
    bool restoring() const;
    double restoreProgress() const;
    HistoryController *controller() const { return _controller; }
    AuthBloc *auth() const { return _auth; }
    SignalFilePicker *picker() const { return _picker; }

    // A menu choice: false (with the busy toast) while the chat page sends.
    Q_INVOKABLE bool menuAllowed() const;
    Q_INVOKABLE bool backupAvailable() const;
    Q_INVOKABLE QString backupNotice() const;
    // Android's "读取权限" dialog: whether it shows before the backup, and its "确定"
    // (storagePermissionFinished tells whether the permission was granted).
    Q_INVOKABLE bool needsStoragePermission() const;
    Q_INVOKABLE void requestStoragePermission();
    // The backup dialog's "确定"; backupFinished(close) tells whether the dialog closes.
    Q_INVOKABLE void confirmBackup();
    Q_INVOKABLE void restore();
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void rename(qint64 sessionId, const QString &title);
    Q_INVOKABLE void remove(qint64 sessionId);
    // The folder and file dialogs' answers to folderRequested / fileRequested.
    Q_INVOKABLE void answerPath(const QString &path);
    Q_INVOKABLE void dismissPath();

signals:
    void restoreChanged();
    void backupFinished(bool close);
    void storagePermissionFinished(bool granted);
    void actionFinished();
    // The picker asks for a backup file (folders are asked through the chat page's dialogs).
    void fileRequested(const QString &title, const QString &startFolder);

private:
    HistoryController *_controller;
    SessionListModel *_sessions;
    SignalFilePicker *_picker;
    AuthBloc *_auth;
};

// One saved session's page: its messages, select mode and menu. Made by QML with a session id.
class HistoryChatAdaptor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(HistorySession)
    Q_PROPERTY(qint64 sessionId READ sessionId WRITE setSessionId NOTIFY sessionIdChanged)
    Q_PROPERTY(QAbstractItemModel *messages READ messages CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool selectMode READ selectMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY selectionChanged)
public:
    explicit HistoryChatAdaptor(QObject *parent = nullptr);
    ~HistoryChatAdaptor() override;

    qint64 sessionId() const { return _sessionId; }
    void setSessionId(qint64 id);
    QAbstractItemModel *messages() const;
    bool loaded() const { return _loaded; }
    bool selectMode() const;
    int selectedCount() const;
    QString cancelText() const;

    Q_INVOKABLE void select(int row);
    Q_INVOKABLE void cancelSelect();
    Q_INVOKABLE QString text(int row) const;
    Q_INVOKABLE bool menuAllowed() const;
    // "使用对话" confirmed; actionFinished when done.
    Q_INVOKABLE void useSession();
    // "导出分享": the messages as text.
    Q_INVOKABLE void share();
    // Analytics of a double tap: "double_click" on "read_history_log".
    Q_INVOKABLE void detailOpened();
    // The selected messages in ascending order as [{type, content}], for the chat picture.
    Q_INVOKABLE QVariantList selectedMessages() const;

signals:
    void sessionIdChanged();
    void loadedChanged();
    void selectionChanged();
    void actionFinished();

private:
    qint64 _sessionId = -1;
    bool _loaded = false;
    std::unique_ptr<HistoryChatModel> _model;
};
