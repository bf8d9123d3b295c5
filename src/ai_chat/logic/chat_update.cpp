/*
 * Runs one pass of periodic refreshes for the chat: balance, remote configuration, proxy choice, a
 * timed setting, two keys and the system messages. Apart from the system messages, each step has a
 * timestamp in the preferences and runs only when checkKeyTime reports its window as over. The
 * order matters, since the configuration loaded early in the pass supplies the proxies and windows
 * for the steps after it. chatUpdate wraps the pass and keeps its exceptions from the caller.
 */
#include "ai_chat/logic/chat_update.h"

#include <algorithm>

#include "ai_chat/logic/chat_log.h"
#include "app/config/app_repository_impl.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "utils/coro.h"

namespace {

// The backend's configuration call as a document source: its text, or "" on any failure.
QCoro::Task<QString> backendConfigText(AppWriterRepository *repository) {
    const Result<QString> result = co_await repository->initRequest();
    co_return result.status &&result.data ? *result.data : QString();
}

QCoro::Task<> coinCheck(AppWriterRepository *repository, QString userId) {
    co_await repository->getCoinOrFull(std::move(userId));
}

QCoro::Task<> runPass(AppServices services, AppWriterRepository *repository, AppRepositoryImpl *appRepository,
                      UserBloc *userBloc) {
    Preferences *sp = &services.preferences;
    const Clock *clock = &services.clock;
    const NetworkParam network = remoteConfig().networkParam;
    // A configured value of 0 or less becomes one hour, so these two checks cannot come due on
    // every pass.
    const int hours = std::max(1, network.chatUpdateHourDuration);
    const bool visitor = isVisitor(userBloc->state());

    if (co_await GlobalRemoteConfig::checkKeyTime(sp, clock, kFullCoinSpKeyUpdateTime, {.hour = hours}) &&
        !currentUserId().isEmpty()) {
        // Stamped before the request is started, so a failed one waits for the next window instead
        // of repeating on each pass. The request is detached and does not hold up the steps below.
        sp->setInt(kFullCoinSpKeyUpdateTime, clock->nowMs());
        xingyu::detach(coinCheck(repository, currentUserId()), "chatUpdate getCoinOrFull");
    }

    if (co_await GlobalRemoteConfig::checkKeyTime(sp, clock, AppRepositoryImpl::kRemoteConfigUpdateTimeSpKey,
                                                  {.hour = hours})) {
        AppRepositoryImpl::InitRequest fromBackend = [repository]() { return backendConfigText(repository); };
        co_await appRepository->initRemoteConfig(std::move(fromBackend), !visitor);
    }

    // Read after the load above: a new document may bring new proxies and windows.
    const GlobalRemoteConfig &config = remoteConfig();
    if (co_await GlobalRemoteConfig::checkKeyTime(sp, clock, kDynamicProxyUrlUpdateTimeSpKey,
                                                  {.hour = config.networkParam.proxyUrlUpdateHourDuration})) {
        const QString proxy = config.randomOneProxyUrl(services.random, services.deployment);
        sp->setInt(kDynamicProxyUrlUpdateTimeSpKey, clock->nowMs());
        sp->setString(kDynamicProxyUrlSpKey, proxy);
    }

    // When the window of days is over, the setting is switched off and a new window starts.
    if (co_await GlobalRemoteConfig::checkKeyTime(sp, clock, kAutoEnableSecurityTimeSpKey,
                                                  {.day = remoteConfig().networkParam.autoSecurityModeLengthDay})) {
        sp->setInt(kAutoEnableSecurityTimeSpKey, clock->nowMs());
        sp->setBool(kAutoEnableSecuritySpKey, false);
    }

    const int keyHours = remoteConfig().networkParam.keyUpdateHourDuration;
    if (co_await GlobalRemoteConfig::checkKeyTime(sp, clock, k35KeyUpdateTime, {.hour = keyHours}) &&
        !currentUserId().isEmpty()) {
        sp->setInt(k35KeyUpdateTime, clock->nowMs());
        const Result<QString> key = co_await repository->requestKey(false);
        // A failed or empty reply leaves the key in use untouched. As the stamp is already
        // written, the next request comes after keyHours.
        if (key.status && key.data && !key.data->isEmpty()) co_await userBloc->updateKey(*key.data);
    }

    if (co_await GlobalRemoteConfig::checkKeyTime(sp, clock, k4KeyUpdateTime, {.hour = keyHours}) &&
        !currentUserId().isEmpty()) {
        sp->setInt(k4KeyUpdateTime, clock->nowMs());
        const Result<QString> key = co_await repository->requestKey(true);
        // Same steps as above under a separate stamp, but this key goes to the global setter
        // instead of the user's state.
        if (key.status && key.data && !key.data->isEmpty()) setGpt4ApiKey(*key.data);
    }

    // Has no time window, so it is reached on every pass that gets this far without an exception.
    repository->requestSystemMessageAndFill();
}

}  // namespace

QCoro::Task<> chatUpdate(AppServices services, AppWriterRepository *repository, AppRepositoryImpl *appRepository,
                         UserBloc *userBloc) {
    // An exception in one step skips the remaining ones. Stamps written before it stay, so those
    // steps still wait for their next window.
    try {
        co_await runPass(services, repository, appRepository, userBloc);
    } catch (const std::exception &e) {
        qCDebug(lcChatUpdate).noquote() << "chatUpdate failed:" << QString::fromUtf8(e.what());
    } catch (...) {
        qCDebug(lcChatUpdate) << "chatUpdate failed: unknown error";
    }
}
