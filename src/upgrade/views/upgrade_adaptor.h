#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "app/services.h"
#include "components/views/qml_singleton.h"
#include "upgrade/announcement_checker.h"

class StoragePermission;
class UpdateDialog;
class UpdatePlatform;

// The version checks, announcements and the update dialog as the window shows them. The checks
// read the configuration in force at the time; every panel to open goes out as panelRequested
// (panels stack in the order they come), the update dialog's state is read from the properties.
class UpgradeAdaptor : public QObject, public QmlSingleton<UpgradeAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(Upgrade)
    QML_SINGLETON
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString title READ title NOTIFY dialogChanged)
    Q_PROPERTY(QString body READ body NOTIFY dialogChanged)
    Q_PROPERTY(double progress READ progress NOTIFY dialogChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY dialogChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY dialogChanged)
public:
    // Loads the remote configuration afresh (the about page's check runs after it).
    using ReloadConfig = std::function<QCoro::Task<>()>;

    UpgradeAdaptor(AppServices services, std::unique_ptr<UpdatePlatform> platform, StoragePermission *storage,
                   ReloadConfig reload, QObject *parent = nullptr);
    ~UpgradeAdaptor() override;

    bool dialogOpen() const { return _dialog != nullptr; }
    QString title() const;
    QString body() const;
    double progress() const;
    QString percentText() const;
    QString sizeText() const;
    UpdateDialog *dialog() const { return _dialog.get(); }

    // The navigation shell was built: update, announcement ("login"), usable version, ravo guide.
    Q_INVOKABLE void shellShown();
    // The login page opened ("init"), or a question was sent ("question").
    Q_INVOKABLE void checkAnnouncement(const QString &scene);
    // "检查更新": a fresh configuration, then the update dialog at once or "当前已是最新版本!".
    Q_INVOKABLE void checkForUpdate();
    void checkUpgrade(bool force, bool showToastLast);
    // The ravo guide whatever its counter and switch say (the screen tour shows it to a visitor).
    Q_INVOKABLE void showGuide();

    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirm();
    // System back or escape; whether the dialog may close.
    Q_INVOKABLE bool back();
    // A panel's button was pressed; a guide opened from the shell then points at the ravo button.
    Q_INVOKABLE void panelClosed(bool fromShellGuide);

signals:
    void dialogChanged();
    void panelRequested(const QString &title, const QString &content, const QString &button, bool isImage,
                        bool shellGuide);

private:
    void openPanel(const std::optional<AnnouncementPanel> &panel, bool shellGuide = false);
    void closeDialog();
    QCoro::Task<> reloadAndCheck();

    AppServices _services;
    std::unique_ptr<UpdatePlatform> _platform;
    StoragePermission *_storage;
    ReloadConfig _reload;
    std::unique_ptr<UpdateDialog> _dialog;
};
