/*
 * Answers the pages' bindings from the remote configuration and runs the account actions behind
 * their buttons. The getters for switches hold no copy but read the configuration when asked, so
 * QML sees a new value once changed is emitted: after a user state change, a security mode switch
 * or an update check. Slow actions are coroutines detached from the invokable that starts them.
 * Rename and the update check also hold a busy flag, announced through busyChanged, which turns
 * away a second start while one is running.
 */
#include "word/views/user_actions_adaptor.h"

#include "app/config/global_remote_config.h"
#include "app/config/proxy_choice.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"
#include "app/toast/open_link.h"
#include "app/toast/toast.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "utils/coro.h"
#include "word/app_wiring.h"
#include "word/views/word_views_log.h"

namespace {

const QString kAutoEnableSecuritySpKey = QStringLiteral("kAutoEnableSecuritySpKey");
const QString kAutoEnableSecurityTimeSpKey = QStringLiteral("kAutoEnableSecurityTimeSpKey");

// The user id is read at the moment of the call, so after a login the same switch may answer
// differently without anything here being reset.
bool enabled(const PlatformInfo &platform, const QString &name, FuncEnableOptions options = {}) {
    return remoteConfig().funcEnable(name, currentUserId(), platform, options);
}

}  // namespace

// Both references must outlive this object. checkUpgrade may be empty; runUpdateCheck tests for
// that.
UserActionsAdaptor::UserActionsAdaptor(BlocWrapper &wrapper, AppRelations &relations, CheckUpgrade checkUpgrade,
                                       QObject *parent)
    : QObject(parent), _wrapper(wrapper), _relations(relations), _checkUpgrade(std::move(checkUpgrade)) {
    // The switches follow the user: a login or logout changes which ones need a user.
    connect(&_wrapper.userBloc(), &UserBloc::stateChanged, this, &UserActionsAdaptor::changed);
}

UserActionsAdaptor::~UserActionsAdaptor() = default;

bool UserActionsAdaptor::autoCodeEntry() const {
    return enabled(_wrapper.services().platform, QStringLiteral("EnableAutoCode"), {.needLogin = true});
}
// On iOS the answer is false before the switch is even looked up. Elsewhere this entry passes a
// default of false, which the other entries leave unset.
bool UserActionsAdaptor::privateKeyEntry() const {
    return !remoteConfig().isIOS &&
           enabled(_wrapper.services().platform, QStringLiteral("UserPagePrivateKey"), {.defaultValue = false});
}
bool UserActionsAdaptor::commentEntry() const {
    return enabled(_wrapper.services().platform, QStringLiteral("CommentLink"));
}
bool UserActionsAdaptor::securityEntry() const {
    return enabled(_wrapper.services().platform, QStringLiteral("EnableSecurityModeSwitch"));
}
bool UserActionsAdaptor::inviteEntry() const {
    return enabled(_wrapper.services().platform, QStringLiteral("EnableInvite"), {.needLogin = true});
}
bool UserActionsAdaptor::payEnabled() const {
    return enabled(_wrapper.services().platform, QStringLiteral("Pay"));
}
bool UserActionsAdaptor::securityMode() const {
    return ProxyChoice(remoteConfig(), _wrapper.services()).usedSecurityMode();
}
QString UserActionsAdaptor::version() const {
    return appVersion();
}
QString UserActionsAdaptor::officialWebsite() const {
    return remoteConfig().officialWebsite;
}
// Declared CONSTANT, so bindings are not told of a later change of the data directory.
QString UserActionsAdaptor::avatarDir() const {
    return _wrapper.dataDir();
}

void UserActionsAdaptor::track(const QString &event, const QString &page) {
    _wrapper.services().analytics().onEvent(event, page);
}

// The change is attempted first, and the messages depend on its outcome: a failed write shows the
// preferences' error and leaves the two automatic switch-on keys alone.
void UserActionsAdaptor::setSecurityMode(bool on) {
    const AppServices services = _wrapper.services();
    if (!ProxyChoice(remoteConfig(), services).changeSecurityMode(on)) {
        services.toast().error(services.preferences.writeError());
    } else if (on) {
        services.toast().successD(
            randomOneCopywritingMessage(services.platform, services.random, QStringLiteral("kTouchSecurityModeCKey"),
                                        QStringLiteral("开启安全模式可以解决：无法连接星屿服务器 的问题！")),
            5);
    } else {
        // The refusal and its time in ms are stored together, so the age of the refusal can be
        // worked out later.
        services.preferences.setBool(kAutoEnableSecuritySpKey, false);
        services.preferences.setInt(kAutoEnableSecurityTimeSpKey, services.clock.nowMs());
    }
    // Emitted after a failure too, so that a switch already flipped on the page reads securityMode
    // again and shows the real state.
    emit changed();
}

void UserActionsAdaptor::openCommentLink() {
    _wrapper.services().analytics().onEvent(QStringLiteral("comment_link"), QStringLiteral("my"));
    openLink(remoteConfig().commentLink, _wrapper.services().toast());
}

void UserActionsAdaptor::openWebsite() {
    openLink(remoteConfig().officialWebsite, _wrapper.services().toast());
}

void UserActionsAdaptor::logout() {
    xingyu::detach(_relations.logout(), "logout");
}

void UserActionsAdaptor::deleteAccount() {
    // get_if gives null in any state but UserAuthState, so without a logged-in user nothing is
    // tracked or deleted.
    const auto *user = std::get_if<UserAuthState>(&_wrapper.userBloc().state());
    if (!user) return;
    _wrapper.services().analytics().onEvent(QStringLiteral("delete_user"), QStringLiteral("my_info"));
    xingyu::detach(deleteUser(user->performance.userId), "delete-user");
}

// Takes the id by value: the coroutine outlives its caller, and the user state it came from may be
// replaced during the wait.
QCoro::Task<> UserActionsAdaptor::deleteUser(QString userId) {
    const Result<bool> result = co_await _wrapper.repository().deleteUser(userId);
    if (!result.status) {
        _wrapper.services().toast().error(result.msg);
        co_return;
    }
    co_await _relations.accountDeleted();
}

// A QCoro task runs at once up to its first suspension, so _renaming is already set when this
// returns and a quick second tap is ignored.
void UserActionsAdaptor::changeName(const QString &name) {
    if (_renaming) return;
    xingyu::detach(rename(name), "change-name");
}

QCoro::Task<> UserActionsAdaptor::rename(QString name) {
    _renaming = true;
    emit busyChanged();
    // The repository reports a failure itself and answers with the name to keep.
    const QString saved = co_await _wrapper.repository().updateUserName(name);
    // Names just the field to change; setAvatar does the same with the avatar.
    _wrapper.userBloc().updateUser({.username = saved});
    _wrapper.services().toast().success(QStringLiteral("昵称修改成功"));
    // The flag falls before the signals, so a page handling nameSaved already reads renaming as
    // false.
    _renaming = false;
    emit busyChanged();
    emit nameSaved();
}

void UserActionsAdaptor::checkUpdate() {
    if (_checkingUpdate) return;
    _wrapper.services().analytics().onEvent(QStringLiteral("check_update"), QStringLiteral("about"));
    xingyu::detach(runUpdateCheck(), "check-update");
}

QCoro::Task<> UserActionsAdaptor::runUpdateCheck() {
    _checkingUpdate = true;
    emit busyChanged();
    // An exception skips the upgrade check but still reaches the reset below; otherwise
    // _checkingUpdate would stay true and checkUpdate would refuse every later call.
    try {
        co_await _wrapper.appRepository().initRemoteConfig();
        // Runs after the configuration has been loaded again. Calling an empty std::function would
        // throw, hence the test.
        if (_checkUpgrade) _checkUpgrade(true, true);
    } catch (const std::exception &e) {
        qCWarning(lcWordViews) << "update check failed:" << e.what();
    }
    _checkingUpdate = false;
    emit busyChanged();
    // The reloaded configuration may carry other switches or another website address.
    emit changed();
}

void UserActionsAdaptor::setAvatar(const QString &path) {
    if (path.isEmpty()) {
        _wrapper.services().toast().error(kAvatarNotSavedText);
        return;
    }
    _wrapper.userBloc().updateUser({.avatar = path});
}

void UserActionsAdaptor::pictureUnreadable() {
    _wrapper.services().toast().error(kPictureUnreadableText);
}
