#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "components/views/qml_singleton.h"

class AuthBloc;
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
