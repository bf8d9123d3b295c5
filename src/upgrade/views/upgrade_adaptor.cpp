/*
 * Turns check results into what the window shows: an update result becomes the single UpdateDialog
 * held in _dialog, while announcement panels are emitted and not kept. The getters read through
 * _dialog and return empty or zero values without one, so both its creation and its removal are
 * followed by dialogChanged. User actions are forwarded to the dialog, which asks to be closed
 * through a signal.
 */
#include "upgrade/views/upgrade_adaptor.h"

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/toast/toast.h"
#include "upgrade/update_dialog.h"
#include "upgrade/update_platform.h"
#include "upgrade/upgrade_checker.h"
#include "utils/coro.h"

UpgradeAdaptor::UpgradeAdaptor(AppServices services, std::unique_ptr<UpdatePlatform> platform,
                               StoragePermission *storage, ReloadConfig reload, QObject *parent)
    : QObject(parent),
      _services(services),
      _platform(std::move(platform)),
      _storage(storage),
      _reload(std::move(reload)) {}

// Defined here, where UpdateDialog and UpdatePlatform are complete types, as unique_ptr needs to
// delete them. _dialog is declared last and so destroyed first, while the platform it points to
// still exists.
UpgradeAdaptor::~UpgradeAdaptor() = default;

QString UpgradeAdaptor::title() const {
    return _dialog ? _dialog->title() : QString();
}
QString UpgradeAdaptor::body() const {
    return _dialog ? _dialog->body() : QString();
}
double UpgradeAdaptor::progress() const {
    return _dialog ? _dialog->progress() : 0;
}
QString UpgradeAdaptor::percentText() const {
    return _dialog ? _dialog->percentText() : QString();
}
QString UpgradeAdaptor::sizeText() const {
    return _dialog ? _dialog->sizeText() : QString();
}

void UpgradeAdaptor::shellShown() {
    checkUpgrade(false, false);
    checkAnnouncement(QStringLiteral("login"));
    openPanel(AnnouncementChecker::checkMinAppVersion(remoteConfig()));
    openPanel(AnnouncementChecker(_services).checkAutoCodeGuild(remoteConfig()), true);
}

void UpgradeAdaptor::checkAnnouncement(const QString &scene) {
    openPanel(AnnouncementChecker(_services).checkAnnouncement(remoteConfig(), scene));
}

void UpgradeAdaptor::showGuide() {
    openPanel(AnnouncementPanel{AnnouncementChecker::kGuildTitle, remoteConfig().autoCodeParam.guildImageUrl,
                                AnnouncementChecker::kGuildButton, true},
              true);
}

void UpgradeAdaptor::checkForUpdate() {
    xingyu::detach(reloadAndCheck(), "check-update");
}

QCoro::Task<> UpgradeAdaptor::reloadAndCheck() {
    // An empty _reload is skipped and the check uses the configuration already loaded. If the
    // reload throws, the check below is not reached and detach() logs the exception.
    if (_reload) co_await _reload();
    checkUpgrade(true, true);
}

void UpgradeAdaptor::checkUpgrade(bool force, bool showToastLast) {
    // While a dialog is open, even a forced check ends here without asking UpgradeChecker.
    if (_dialog) return;  // one update dialog at a time
    std::optional<AppUpdateCheckResult> result =
        UpgradeChecker(_services).checkUpgrade(remoteConfig(), force, showToastLast);
    if (!result) return;
    _dialog = std::make_unique<UpdateDialog>(_services, std::move(*result), _platform.get(), _storage);
    connect(_dialog.get(), &UpdateDialog::changed, this, &UpgradeAdaptor::dialogChanged);
    // Queued because closeDialog() destroys the sender: a direct call would delete the dialog
    // while it is still emitting.
    connect(_dialog.get(), &UpdateDialog::closeRequested, this, &UpgradeAdaptor::closeDialog, Qt::QueuedConnection);
    emit dialogChanged();
}

void UpgradeAdaptor::cancel() {
    if (_dialog) _dialog->cancel();
}

void UpgradeAdaptor::confirm() {
    if (_dialog) _dialog->confirm();
}

bool UpgradeAdaptor::back() {
    if (!_dialog) return true;
    if (!_dialog->back()) return false;
    closeDialog();
    return true;
}

void UpgradeAdaptor::closeDialog() {
    // A queued close request can arrive after back() has already dropped the dialog.
    if (!_dialog) return;
    _dialog.reset();
    emit dialogChanged();
}

void UpgradeAdaptor::panelClosed(bool fromShellGuide) {
    if (fromShellGuide)
        _services.toast().successD(AnnouncementChecker::kGuildClosedText, AnnouncementChecker::kGuildClosedSeconds);
}

void UpgradeAdaptor::openPanel(const std::optional<AnnouncementPanel> &panel, bool shellGuide) {
    if (panel) emit panelRequested(panel->title, panel->content, panel->button, panel->isImage, shellGuide);
}
