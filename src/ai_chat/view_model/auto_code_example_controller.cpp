/*
 * Drives a spell list through its phases and applies the card actions to the copy held in memory.
 * load() fetches the spells, holds the result back until the minimum loading time has passed, then
 * sets the list or the error and emits changed(). Deleting and pinning alter _list first and tell
 * the backend afterwards, while sharing, copying and opening only read the entry found. Each load
 * raises a serial number, which makes an older load that is still waiting give up.
 */
#include "ai_chat/view_model/auto_code_example_controller.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>

#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/preferences.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "authentication/repository/app_writer_repository.h"

namespace {
constexpr double kLongToastSeconds = 5.0;
}

AutoCodeExampleController::AutoCodeExampleController(AppServices services, bool isRecommend, Peers peers,
                                                     QObject *parent)
    : QObject(parent), _services(services), _isRecommend(isRecommend), _peers(std::move(peers)) {}

QStringList AutoCodeExampleController::actions() const {
    if (_isRecommend) return {QStringLiteral("完整预览"), QStringLiteral("分享")};
    // An action's index differs between the lists: 完整预览 is at 2 here and at 0 in the recommended
    // list.
    return {QStringLiteral("删除"), QStringLiteral("置顶"), QStringLiteral("完整预览"), QStringLiteral("分享")};
}

QCoro::Task<> AutoCodeExampleController::load() {
    QElapsedTimer started;
    started.start();
    // Lets this load notice after a wait that a newer one has begun: if it holds 1 and a retry has
    // raised _loadSerial to 2, it returns without touching the state.
    const int serial = ++_loadSerial;
    const QString userId = _peers.loggedInUserId ? _peers.loggedInUserId() : QString();
    if (userId.isEmpty()) co_return;
    _userId = userId;

    // The controller can be destroyed while the query is pending. self is then null and has to be
    // tested before _loadSerial, which could no longer be read.
    QPointer<AutoCodeExampleController> self(this);
    const Result<AutoCodeExampleModel> result = co_await _peers.repository->queryAutoCodeExample(userId, _isRecommend);
    if (!self || serial != _loadSerial) co_return;
    const bool ok = result.status && result.data.has_value();
    if (ok && result.data->autoCodeExampleList.isEmpty())
        _services.toast().successD(QStringLiteral("暂无法术，可以使用 'ravo' 功能生成法术!"), kLongToastSeconds);

    // A fast backend still shows the loading view for the configured minimum.
    const auto minimum = secondUnit * remoteConfig().autoCodeParam.loadAutoCodeExampleMinDuration;
    // The time the query took counts towards the minimum: 2000 ms with an answer after 700 ms
    // leaves 1300 ms. A failed query waits as well.
    const auto rest = minimum - std::chrono::milliseconds(started.elapsed());
    if (rest.count() > 0 && _peers.waitFor) {
        co_await _peers.waitFor(rest);
    } else if (rest.count() > 0) {
        co_await QCoro::sleepFor(rest);
    }
    // The wait was another suspension, so both conditions are checked again before members are
    // written.
    if (!self || serial != _loadSerial) co_return;

    if (ok) {
        _list = result.data->autoCodeExampleList;
        _error.clear();
        _phase = Phase::list;
    } else {
        _list.clear();
        _error = result.msg;
        _phase = Phase::error;
    }
    emit changed();

    // The swipe hint is for a list the user can swipe; an error view gets none.
    if (!ok) co_return;
    Preferences &prefs = _services.preferences;
    const qint64 shown = prefs.getInt(kGuildSpKey, 0);
    if (shown >= kGuildTimes) co_return;
    // With kGuildTimes at 2 the stored count goes from 0 to 1 to 2, and the third successful load
    // stops above.
    prefs.setInt(kGuildSpKey, shown + 1);
    emit hintRequested(QStringLiteral("提示"),
                       randomOneCopywritingMessage(
                           _services.platform, _services.random, QStringLiteral("kAutoCodeExamplePageGuildCKey"),
                           QStringLiteral("列表左滑可以触发更多功能：例如完整预览、分享、删除、置顶等等")),
                       QStringLiteral("确定"));
}

QCoro::Task<> AutoCodeExampleController::retry() {
    // With the list empty, find() matches nothing, so card actions do nothing while the reload
    // runs.
    _list.clear();
    _error.clear();
    _phase = Phase::loading;
    emit changed();
    co_await load();
}

// The pointer leads into _list and holds only until the list changes, so remove() and pin() copy
// the entry before they modify it.
const AutoCodeExample *AutoCodeExampleController::find(const QString &md5) const {
    for (const AutoCodeExample &e : _list)
        if (e.md5 == md5) return &e;
    return nullptr;
}

QCoro::Task<> AutoCodeExampleController::remove(QString md5) {
    const AutoCodeExample *found = find(md5);
    if (!found) co_return;
    const AutoCodeExample spell = *found;
    _list.removeIf([&](const AutoCodeExample &e) { return e.md5 == md5; });
    emit changed();
    co_await backendShare(spell, true, QStringLiteral("删除成功!"));
}

QCoro::Task<> AutoCodeExampleController::pin(QString md5) {
    const AutoCodeExample *found = find(md5);
    if (!found) co_return;
    const AutoCodeExample spell = *found;
    _list.removeIf([&](const AutoCodeExample &e) { return e.md5 == md5; });
    // Pinning C in A, B, C gives C, A, B; taking the entry out first keeps it from appearing
    // twice.
    _list.prepend(spell);
    emit changed();
    co_await backendShare(spell, false, QStringLiteral("置顶成功!"));
}

// The list already shows the change; the backend's answer is not reported, so the toast follows
// whatever it says (offline included).
QCoro::Task<> AutoCodeExampleController::backendShare(AutoCodeExample spell, bool deleted, QString toast) {
    try {
        // load() sets _userId before it fills _list, so an entry found there implies that the id
        // is set.
        const Result<QString> ignored = co_await _peers.repository->autoCodeShare(
            _userId, spell.title, spell.contentUrl, spell.mainPrompt, spell.useModel, spell.md5, deleted);
        Q_UNUSED(ignored);
    } catch (...) {
    }
    _services.toast().success(toast);
}

void AutoCodeExampleController::share(const QString &md5) {
    const AutoCodeExample *spell = find(md5);
    if (!spell) return;
    _peers.clipboard->setText(QStringLiteral("我用 星屿APP 做了一个 “") + spell->title +
                              QStringLiteral("” 应用，快来看看吧：") + spell->contentUrl);
    _services.toast().successD(QStringLiteral("分享链接已复制!"), kLongToastSeconds);
}

void AutoCodeExampleController::copyPrompt(const QString &md5) {
    const AutoCodeExample *spell = find(md5);
    if (!spell) return;
    _peers.clipboard->setText(spell->mainPrompt);
    _services.toast().success(QStringLiteral("咒语已复制!"));
}

void AutoCodeExampleController::openInBrowser(const QString &md5) {
    const AutoCodeExample *spell = find(md5);
    if (spell) _peers.urlOpener->openUrl(spell->contentUrl);
}
