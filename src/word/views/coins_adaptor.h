#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/services.h"
#include "authentication/model/invite_model.h"
#include "components/views/qml_singleton.h"

class AppWriterRepository;
class FileDownloader;
class Gallery;
class UserBloc;

// Permanent coins: redeeming a code, the invitation page's data, and saving the purchase pictures.
// Every success refreshes the balances the user page shows.
class CoinsAdaptor : public QObject, public QmlSingleton<CoinsAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(Coins)
    QML_SINGLETON
    Q_PROPERTY(bool redeeming READ redeeming NOTIFY busyChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(double saveProgress READ saveProgress NOTIFY busyChanged)
    Q_PROPERTY(QString payUrlWX READ payUrlWX CONSTANT)
    Q_PROPERTY(QString payUrlOther READ payUrlOther CONSTANT)
    Q_PROPERTY(QString inviteStatus READ inviteStatus NOTIFY inviteChanged)
    Q_PROPERTY(QString rewardBefore READ rewardBefore NOTIFY inviteChanged)
    Q_PROPERTY(QString rewardNumber READ rewardNumber NOTIFY inviteChanged)
    Q_PROPERTY(QString rewardAfter READ rewardAfter NOTIFY inviteChanged)
    Q_PROPERTY(QString inviteDescript READ inviteDescript NOTIFY inviteChanged)
    Q_PROPERTY(QString myInviteCode READ myInviteCode NOTIFY inviteChanged)
    Q_PROPERTY(QVariantList invitedUsers READ invitedUsers NOTIFY inviteChanged)
public:
    CoinsAdaptor(AppServices services, AppWriterRepository *repository, UserBloc *user, FileDownloader *downloader,
                 Gallery *gallery, QString downloadDir, QObject *parent = nullptr);

    bool redeeming() const { return _redeeming; }
    bool saving() const { return _saving; }
    double saveProgress() const { return _saveProgress; }
    QString payUrlWX() const;
    QString payUrlOther() const;
    QString inviteStatus() const { return _inviteStatus; }  // "loading", "ready" or "error"
    QString rewardBefore() const;
    QString rewardNumber() const;
    QString rewardAfter() const;
    QString inviteDescript() const { return _invite.inviteDescript; }
    QString myInviteCode() const { return _invite.myInviteCode; }
    QVariantList invitedUsers() const;

    // "兑 换" for the logged-in user; ignored while a redeem runs.
    Q_INVOKABLE void redeem(const QString &code);
    // The invitation page opened (or "点击重试"): a logged-in user's data, shown after the
    // configured minimum loading time; a visitor's page keeps loading.
    Q_INVOKABLE void loadInvite();
    // "复制给好友".
    Q_INVOKABLE void copyInvite();
    // "保存到相册": download, keep in the gallery, tell the user.
    Q_INVOKABLE void savePicture(const QString &url);

signals:
    void busyChanged();
    void inviteChanged();

private:
    QCoro::Task<> addVipCoin(QString userId, QString code);
    QCoro::Task<> queryInvite(int generation, QString userId);
    QCoro::Task<> keep(QString path);
    void savingEnded(bool kept);

    AppServices _services;
    AppWriterRepository *_repository;
    UserBloc *_user;
    FileDownloader *_downloader;
    Gallery *_gallery;
    QString _downloadDir;
    bool _redeeming = false;
    bool _saving = false;
    double _saveProgress = 0;
    QString _saveUrl;
    QString _inviteStatus = QStringLiteral("loading");
    InviteModel _invite;
    int _inviteGeneration = 0;
};
