/*
 * Runs three independent flows for QML: redeeming a code, loading the invitation page and saving a
 * purchase picture. Redeeming and saving each hold a busy flag from start to outcome, which turns
 * a second press away, and both end in a toast and an analytics event. Invitation loads may
 * overlap instead, and a generation number picks the one that counts. Saving passes through the
 * downloader's signals: finished leads to keep() and then savingEnded(), failed goes straight to
 * savingEnded().
 */
#include "word/views/coins_adaptor.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoroTimer>

#include "app/config/global_remote_config.h"
#include "app/platform/clock.h"
#include "app/platform/gallery.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "authentication/view_model/invite_texts.h"
#include "upgrade/file_downloader.h"
#include "utils/coro.h"
#include "word/views/word_views_log.h"

namespace {

const QString kTopUp = QStringLiteral("topup");

QString json(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

CoinsAdaptor::CoinsAdaptor(AppServices services, AppWriterRepository *repository, UserBloc *user,
                           FileDownloader *downloader, Gallery *gallery, QString downloadDir, QObject *parent)
    : QObject(parent),
      _services(services),
      _repository(repository),
      _user(user),
      _downloader(downloader),
      _gallery(gallery),
      _downloadDir(std::move(downloadDir)) {
    connect(_downloader, &FileDownloader::progress, this, [this](qint64 received, qint64 total) {
        // A total of zero or less means the size is unknown, so the progress stays 0 instead of
        // dividing by it. The casts keep the fraction: 512 of 2048 bytes gives 0.25, where
        // whole-number division would give 0.
        _saveProgress = total > 0 ? double(received) / double(total) : 0;
        emit busyChanged();
    });
    // A finished download is only half of the work: saving stays true until the gallery has
    // answered.
    connect(_downloader, &FileDownloader::finished, this,
            [this](const QString &path) { xingyu::detach(keep(path), "save-pay-picture"); });
    connect(_downloader, &FileDownloader::failed, this, [this](const QString &error) {
        qCWarning(lcWordViews).noquote() << "downloading a purchase picture failed:" << error;
        savingEnded(false);
    });
}

// The property is declared CONSTANT, so a QML binding is not told if the configuration changes
// later.
QString CoinsAdaptor::payUrlWX() const {
    return remoteConfig().payUrlWX;
}
QString CoinsAdaptor::payUrlOther() const {
    return remoteConfig().payUrlOther;
}
QString CoinsAdaptor::rewardBefore() const {
    // All three reward getters split the same _invite again on each read, so the parts always
    // belong together and no cached copy can go stale.
    return InviteTexts::rewardParts(_invite).before;
}
QString CoinsAdaptor::rewardNumber() const {
    return InviteTexts::rewardParts(_invite).number;
}
QString CoinsAdaptor::rewardAfter() const {
    return InviteTexts::rewardParts(_invite).after;
}

QVariantList CoinsAdaptor::invitedUsers() const {
    QVariantList rows;
    for (const InviteUser &u : _invite.inviteUserList)
        rows.append(QVariantMap{{QStringLiteral("date"), u.inviteDate}, {QStringLiteral("phone"), u.inviteUserPhone}});
    return rows;
}

void CoinsAdaptor::redeem(const QString &code) {
    if (_redeeming) return;
    // An empty code is answered here without a request, and is still counted as a failed attempt.
    if (code.isEmpty()) {
        _services.toast().error(QStringLiteral("兑换码不可为空!"));
        _services.analytics().onEventOne(QStringLiteral("token_get"), kTopUp, 0);
        return;
    }
    // The task runs at once up to its first wait, so _redeeming is already true when this call
    // returns and the guard above holds for the next press.
    xingyu::detach(addVipCoin(currentUserId(), code), "redeem");
}

QCoro::Task<> CoinsAdaptor::addVipCoin(QString userId, QString code) {
    _redeeming = true;
    emit busyChanged();
    const Result<bool> result = co_await _repository->addVipCoin(userId, code);
    if (result.status) {
        // Busy until the new balance shows with its toast: a press meanwhile would spend the used
        // code again and answer "兑换码已使用" over the success.
        _services.analytics().onEventOne(QStringLiteral("token_get"), kTopUp, 1);
        // Uses the id captured when the button was pressed, so the refresh concerns the account
        // that redeemed even if the login changes during the request.
        co_await _user->updateUserVipCoin(userId);
        _services.toast().success(result.msg);
        _redeeming = false;
        emit busyChanged();
        co_return;
    }
    // The server's message goes into the event as well as the toast, so failed attempts can be
    // told apart by reason.
    _services.analytics().onEventTwo(QStringLiteral("token_get"), kTopUp, 0, json({{"msg", result.msg}}));
    _services.toast().error(result.msg);
    _redeeming = false;
    emit busyChanged();
}

void CoinsAdaptor::loadInvite() {
    // A new opening: an answer still coming for the previous one is dropped.
    const int generation = ++_inviteGeneration;
    // Cleared before the request, so the page never shows the previous data under a "loading"
    // status.
    _invite = {};
    _inviteStatus = QStringLiteral("loading");
    emit inviteChanged();
    // Only a logged-in state carries a user id. For a visitor the method ends here, after the
    // generation was raised, so an answer still under way for an earlier user is dropped too.
    const auto *user = std::get_if<UserAuthState>(&_user->state());
    if (!user) return;
    xingyu::detach(queryInvite(generation, user->performance.userId), "invite-page");
}

QCoro::Task<> CoinsAdaptor::queryInvite(int generation, QString userId) {
    QElapsedTimer shown;
    shown.start();
    const Result<InviteModel> result = co_await _repository->queryInviteModel(userId);
    // The configured value is in seconds and the timer in milliseconds: a setting of 2 gives 2000,
    // so an answer after 600 ms waits about 1400 ms more and one after 2500 ms not at all.
    // Failures wait as well.
    const qint64 least = qint64(remoteConfig().networkParam.loadInviteDataMinDuration) * 1000;
    if (shown.elapsed() < least) co_await QCoro::sleepFor(std::chrono::milliseconds(least - shown.elapsed()));
    // Checked after both waits, because the page may be reopened during either. If load 1 is
    // followed by load 2, the first finds 1 != 2 and leaves the page alone.
    if (generation != _inviteGeneration) co_return;
    // A successful status without data counts as an error, so "ready" always comes with a model.
    if (result.status && result.data) {
        _invite = *result.data;
        _inviteStatus = QStringLiteral("ready");
    } else {
        _inviteStatus = QStringLiteral("error");
    }
    emit inviteChanged();
}

void CoinsAdaptor::copyInvite() {
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(InviteTexts::copyText(_invite));
    _services.analytics().onEvent(QStringLiteral("copy_invitation_code"), QStringLiteral("invite"));
    _services.toast().success(QStringLiteral("复制成功!"));
}

void CoinsAdaptor::savePicture(const QString &url) {
    if (_saving || url.isEmpty()) return;
    _saving = true;
    _saveProgress = 0;
    // Kept in a member because the downloader's signals carry only a file path or an error, and
    // the success event needs the address.
    _saveUrl = url;
    emit busyChanged();
    // Taken from the URL's path alone, so a query string does not end up in the extension:
    // "a.png?x=1" gives "png".
    const QString suffix = QFileInfo(QUrl(url).path()).suffix();
    // The time in milliseconds keeps one saved picture from overwriting another, as in
    // lumo_pay_1700000000000.png.
    _downloader->start(
        QUrl(url),
        QDir(_downloadDir).filePath(QStringLiteral("lumo_pay_%1.%2").arg(_services.clock.nowMs()).arg(suffix)));
}

QCoro::Task<> CoinsAdaptor::keep(QString path) {
    // Starts as false, so an exception from the gallery takes the same failure path as a refusal.
    bool kept = false;
    try {
        const QVariantMap answer = co_await _gallery->saveFile(path);
        kept = answer.value(QStringLiteral("isSuccess")).toBool();
    } catch (const std::exception &e) {
        qCWarning(lcWordViews) << "keeping a purchase picture failed:" << e.what();
    }
    // The downloaded file is removed only once the gallery has its own copy; after a failure it
    // stays in the download folder.
    if (kept) QFile::remove(path);
    savingEnded(kept);
}

void CoinsAdaptor::savingEnded(bool kept) {
    if (kept) {
        _services.toast().success(QStringLiteral("保存成功"));
        _services.analytics().onEventTwo(QStringLiteral("save_token_image"), kTopUp, 1, json({{"url", _saveUrl}}));
    } else {
        _services.analytics().onEventOne(QStringLiteral("save_token_image"), kTopUp, 0);
        _services.toast().error(QStringLiteral("保存失败"));
    }
    // Cleared on both outcomes, and only here: a path that skipped this method would leave saving
    // blocked for good.
    _saving = false;
    emit busyChanged();
}
