#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "components/views/qml_singleton.h"

class AppRelations;
class BlocWrapper;

// The user page, the account page, the nickname page and the about page: which entries the
// operators' switches show, the security mode, and the account's own actions (rename, avatar,
// logout, deletion, update check).
class UserActionsAdaptor : public QObject, public QmlSingleton<UserActionsAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(UserActions)
    QML_SINGLETON
    Q_PROPERTY(bool autoCodeEntry READ autoCodeEntry NOTIFY changed)
    Q_PROPERTY(bool privateKeyEntry READ privateKeyEntry NOTIFY changed)
    Q_PROPERTY(bool commentEntry READ commentEntry NOTIFY changed)
    Q_PROPERTY(bool securityEntry READ securityEntry NOTIFY changed)
    Q_PROPERTY(bool inviteEntry READ inviteEntry NOTIFY changed)
    Q_PROPERTY(bool payEnabled READ payEnabled NOTIFY changed)
    Q_PROPERTY(bool securityMode READ securityMode NOTIFY changed)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString officialWebsite READ officialWebsite NOTIFY changed)
    Q_PROPERTY(bool renaming READ renaming NOTIFY busyChanged)
    Q_PROPERTY(bool checkingUpdate READ checkingUpdate NOTIFY busyChanged)
    Q_PROPERTY(QString avatarDir READ avatarDir CONSTANT)
public:
    // The upgrade package's check (force, showToastLast); it tells the user what it found.
    using CheckUpgrade = std::function<void(bool force, bool showToastLast)>;

    UserActionsAdaptor(BlocWrapper &wrapper, AppRelations &relations, CheckUpgrade checkUpgrade,
                       QObject *parent = nullptr);
    ~UserActionsAdaptor() override;

    bool autoCodeEntry() const;
    bool privateKeyEntry() const;
    bool commentEntry() const;
    bool securityEntry() const;
    bool inviteEntry() const;
    bool payEnabled() const;
    bool securityMode() const;
    QString version() const;
    QString officialWebsite() const;
    bool renaming() const { return _renaming; }
    bool checkingUpdate() const { return _checkingUpdate; }
    QString avatarDir() const;

    // An analytics event of a page.
    Q_INVOKABLE void track(const QString &event, const QString &page);
    // "安全模式": on shows why for 5 s; off also stops the automatic switch-on for a while.
    Q_INVOKABLE void setSecurityMode(bool on);
    Q_INVOKABLE void openCommentLink();
    Q_INVOKABLE void openWebsite();
    // "退出登录" confirmed.
    Q_INVOKABLE void logout();
    // "删除账号" confirmed: on success the user leaves as after a logout; on failure stays.
    Q_INVOKABLE void deleteAccount();
    // "保存" of the nickname page: nameSaved when done.
    Q_INVOKABLE void changeName(const QString &name);
    // "检查更新": the configuration again, then the forced upgrade check.
    Q_INVOKABLE void checkUpdate();
    // The clipped avatar file becomes the user's avatar.
    // "" (the clip could not be written) keeps the avatar and says so.
    Q_INVOKABLE void setAvatar(const QString &path);
    // The picked file is no picture the app can read: said (the clipping page shows it too).
    Q_INVOKABLE void pictureUnreadable();
    static inline const QString kAvatarNotSavedText = QStringLiteral("头像保存失败，请检查存储空间后重试");
    static inline const QString kPictureUnreadableText = QStringLiteral("无法读取这张图片，请换一张图片");

signals:
    void changed();
    void busyChanged();
    void nameSaved();

private:
    QCoro::Task<> deleteUser(QString userId);
    QCoro::Task<> rename(QString name);
    QCoro::Task<> runUpdateCheck();

    BlocWrapper &_wrapper;
    AppRelations &_relations;
    CheckUpgrade _checkUpgrade;
    bool _renaming = false;
    bool _checkingUpdate = false;
};
