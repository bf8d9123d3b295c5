/*
 * Fetches pages, configuration text, storage credentials and help messages through server
 * functions, and turns each Envelope into a Result with the server's message. The plain queries
 * make one call and keep nothing, while credentials and help messages also have a stored copy.
 * fetchAliOSSData chooses between that copy and a new request by age, expiry and the caller's
 * force flag. Help messages are tried remotely first, with the stored and then the built-in list
 * behind them; requestSystemMessageAndFill starts this in the background and records the version
 * once a remote list has been applied.
 */
#include "authentication/repository/pages_api.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "authentication/auth_log.h"
#include "authentication/model/json_read.h"
#include "authentication/repository/appwrite_backend.h"
#include "authentication/repository/function_input.h"
#include "utils/coro.h"
#include "app/settings/deployment_settings.h"
#include "app/platform/secret_store.h"

using Envelope = AppwriteBackend::Envelope;

PagesApi::PagesApi(AppwriteBackend &backend) : _backend(backend) {}

// Sends an empty text as the body instead of a JSON object. The configuration comes back as a
// string in "data" and is handed on unparsed; if that field is not a string, toString() yields an
// empty text and the Result is still ok, so callers must be ready for an empty one.
QCoro::Task<Result<QString>> PagesApi::initRequest() {
    try {
        const Envelope e = co_await _backend.executeEnvelopeText(QStringLiteral("Init-Request"), QString());
        qCInfo(lcAuthRepository).noquote() << "initRequest code:" << e.code << "message:" << e.message;
        if (e.ok()) co_return Result<QString>::ok(e.body.value(QLatin1String("data")).toString().trimmed(), e.message);
        co_return Result<QString>::error(e.message);
    } catch (...) {
        co_return _backend.mappedFailure<QString>(std::current_exception(), QStringLiteral("initRequest"),
                                                  QStringLiteral("load the server's configuration"));
    }
}

// Exceptions become only an error text here, without mappedFailure, so showing the problem is left
// to the caller. queryAutoCodeExample does the same.
QCoro::Task<Result<InviteModel>> PagesApi::queryInviteModel(QString userId) {
    try {
        const QJsonObject input{{"userId", userId}};
        const Envelope e = co_await _backend.executeEnvelope(QStringLiteral("Reward-Lumo-Coin-Page"), input);
        qCInfo(lcAuthRepository).noquote()
            << "queryInviteModel user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<InviteModel>::error(e.message);
        co_return Result<InviteModel>::ok(InviteModel::fromJson(e.body.value(QLatin1String("pageData")).toObject()),
                                          e.message);
    } catch (...) {
        co_return Result<InviteModel>::error(_backend.commonErrorString(std::current_exception()));
    }
}

QCoro::Task<Result<AutoCodeExampleModel>> PagesApi::queryAutoCodeExample(QString userId, bool isRecommend) {
    try {
        const QJsonObject input{{"userId", userId}, {"isRecommend", isRecommend}};
        const Envelope e = co_await _backend.executeEnvelope(QStringLiteral("Auto-Code-Example-Page"), input);
        qCInfo(lcAuthRepository).noquote()
            << "queryAutoCodeExample user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<AutoCodeExampleModel>::error(e.message);
        // A reply without "pageData" reaches fromJson as an empty object, because toObject()
        // returns one for a missing value.
        co_return Result<AutoCodeExampleModel>::ok(
            AutoCodeExampleModel::fromJson(e.body.value(QLatin1String("pageData")).toObject()), e.message);
    } catch (...) {
        co_return Result<AutoCodeExampleModel>::error(_backend.commonErrorString(std::current_exception()));
    }
}

// Title, address and prompt are percent-encoded, while the model name, hash and ids go as they
// are. Success returns an empty string, so the only text to show is the Result's message.
QCoro::Task<Result<QString>> PagesApi::autoCodeShare(QString userId, QString title, QString contentUrl,
                                                     QString mainPrompt, QString useModel, QString md5, bool deleted) {
    using function_input::uriEncoded;
    try {
        const QJsonObject input{{"userId", userId},
                                {"title", uriEncoded(title)},
                                {"contentUrl", uriEncoded(contentUrl)},
                                {"mainPrompt", uriEncoded(mainPrompt)},
                                {"useModel", useModel},
                                {"md5", md5},
                                {"deleted", deleted}};
        const Envelope e = co_await _backend.executeEnvelope(QStringLiteral("Auto-Code-Share"), input);
        qCInfo(lcAuthRepository).noquote()
            << "autoCodeShare user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<QString>::error(e.message);
        co_return Result<QString>::ok(QString(), e.message);
    } catch (...) {
        // Reported under the request log's tag, as the error reports have always counted it.
        co_return _backend.mappedFailure<QString>(std::current_exception(), QStringLiteral("requestLog"),
                                                  QStringLiteral("share the page"));
    }
}

// Returns the stored credentials only if the window has not passed, the caller does not force a
// request, they have not expired and they could be read. Otherwise new ones are requested. The
// window and the expiry are separate tests: credentials that run out in the middle of a window are
// still replaced.
QCoro::Task<std::optional<AliyunOSSModel>> PagesApi::fetchAliOSSData(bool force) {
    const AppServices &services = _backend.services();
    Preferences &sp = services.preferences;
    const bool windowPassed =
        GlobalRemoteConfig::checkKeyTimeSP(kFetchAliOSSDataTimeSpKey, sp, _backend.services().clock, 0,
                                           remoteConfig().networkParam.fetchAliOSSDataHourDuration, 0);
    std::optional<AliyunOSSModel> cached;
    bool expired = false;
    const QString stored = services.secrets.get(kAliOSSDataSpKey);
    if (!stored.isEmpty()) {
        // An unreadable entry counts as absent.
        const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
        if (doc.isObject()) cached = AliyunOSSModel::fromJson(doc.object());
        if (cached) {
            // The expiry is tried with milliseconds and then without. If neither form parses,
            // expired stays false and the time window alone decides how long the entry is used.
            // The comparison is made in milliseconds since the epoch, so the local time zone does
            // not matter, and the entry is still valid at the exact moment of expiry.
            QDateTime expiration = QDateTime::fromString(cached->expiration, Qt::ISODateWithMs);
            if (!expiration.isValid()) expiration = QDateTime::fromString(cached->expiration, Qt::ISODate);
            expired = expiration.isValid() && services.clock.nowMs() > expiration.toMSecsSinceEpoch();
        }
    }
    if (!windowPassed && !force && !expired && cached) co_return cached;

    const Result<AliyunOSSModel> fresh = co_await fetchAliOSSDataReal(currentUserId());
    // A failed request gives nullopt even if an older entry was read above. Neither the entry nor
    // the time stamp is touched, so the next call under the same conditions asks the server again.
    if (!fresh.status || !fresh.data) co_return std::nullopt;
    // The credentials go to the secret store and only the time of the fetch to the preferences.
    // Both are written after a successful reply, which keeps the stamp from vouching for
    // credentials that never came.
    services.secrets.set(kAliOSSDataSpKey, json_read::compact(fresh.data->toJson()));
    sp.setInt(kFetchAliOSSDataTimeSpKey, services.clock.nowMs());
    co_return fresh.data;
}

// Makes the request without reading or writing the stored copy; fetchAliOSSData looks after that.
QCoro::Task<Result<AliyunOSSModel>> PagesApi::fetchAliOSSDataReal(QString userId) {
    try {
        const QJsonObject input{{"userId", userId}};
        const Envelope e = co_await _backend.executeEnvelope(QStringLiteral("Aliyun-OSS"), input);
        qCInfo(lcAuthRepository).noquote()
            << "fetchAliOSSDataReal user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<AliyunOSSModel>::error(e.message);
        co_return Result<AliyunOSSModel>::ok(AliyunOSSModel::fromJson(e.body.value(QLatin1String("data")).toObject()),
                                             e.message);
    } catch (...) {
        co_return _backend.mappedFailure<AliyunOSSModel>(std::current_exception(),
                                                         QStringLiteral("fetchAliOSSDataReal"),
                                                         QStringLiteral("get the file storage credentials"));
    }
}

// Returns at once, with the fetch left running on its own. The switch is off unless the
// configuration turns it on.
void PagesApi::requestSystemMessageAndFill() {
    if (!remoteConfig().funcEnable(QStringLiteral("EnableSystemMessageRequest"), currentUserId(),
                                   _backend.services().platform, {.defaultValue = false}))
        return;
    // The list built into the program counts as applied too, so the higher of the two versions is
    // compared. With 3 stored, 5 built in and 5 in the configuration nothing is fetched; a 6 in
    // the configuration starts a fetch.
    const qint64 applied =
        std::max<qint64>(_backend.services().preferences.getInt(QString::fromLatin1(kSystemMessageVersionKey), 0),
                         kLocalSystemMessageVersion);
    const int version = remoteConfig().systemMessageVersion;
    if (applied >= version) return;
    xingyu::detach(_systemMessageAndFill(version), "requestSystemMessageAndFill");
}

// The version comes in as a parameter so that the number recorded is the one that led to this
// fetch, even if the configuration changes while the request is under way.
QCoro::Task<> PagesApi::_systemMessageAndFill(int version) {
    const SystemMessageFetch fetch = co_await _fetchSystemMessage(currentUserId(), appVersion());
    if (!fetch.result.status || !fetch.result.data) co_return;
    fillSystemMessage(*fetch.result.data);
    // Recorded only once the remote list itself came and was stored: a cached or built-in list
    // standing in for a failed call leaves the version to be asked again.
    if (fetch.fetched) _backend.services().preferences.setInt(QString::fromLatin1(kSystemMessageVersionKey), version);
}

// Gives the same list without the fetched flag, so a caller here cannot tell a remote list from a
// stored one.
QCoro::Task<Result<QList<SystemMessage>>> PagesApi::systemMessage(QString userId, QString version) {
    co_return (co_await _fetchSystemMessage(std::move(userId), std::move(version))).result;
}

// Starts with the stored text and replaces it only after an ok reply, so a refusal or an exception
// leaves the stored list in use. The built-in list is taken when that is empty as well, and an
// error results only if no source has text or the text cannot be parsed.
QCoro::Task<PagesApi::SystemMessageFetch> PagesApi::_fetchSystemMessage(QString userId, QString version) {
    using R = Result<QList<SystemMessage>>;
    const AppServices &services = _backend.services();
    Preferences &sp = services.preferences;
    QString text = sp.getString(QString::fromLatin1(kSystemMessageKey));
    QString message;
    bool fetched = false;
    try {
        const QJsonObject input{{"userId", userId}, {"platform", services.platform.os()}, {"currentVersion", version}};
        const Envelope e = co_await _backend.executeEnvelope(QStringLiteral("System-Message"), input);
        qCInfo(lcAuthRepository).noquote()
            << "systemMessage user:" << userId << "code:" << e.code << "message:" << e.message;
        message = e.message;
        if (e.ok()) {
            // An empty remote list becomes "[]", which is not an empty text. It therefore replaces
            // the stored list and does not bring back the built-in one.
            text = QString::fromUtf8(
                QJsonDocument(e.body.value(QLatin1String("messageList")).toArray()).toJson(QJsonDocument::Compact));
            sp.setString(QString::fromLatin1(kSystemMessageKey), text);
            fetched = true;
        }
    } catch (...) {
        AppwriteBackend::logFailure(QStringLiteral("load the help messages (the stored ones stay)"),
                                    std::current_exception());
    }
    if (text.isEmpty()) text = builtInSystemMessageJson(_backend.services().deployment);
    if (text.isEmpty()) {
        services.analytics().onError(QStringLiteral("systemMessage"), QStringLiteral("empty system message list"));
        co_return SystemMessageFetch{R::error(message), false};
    }
    // Parsing can throw. The fetched flag is then false whatever the source, so
    // _systemMessageAndFill does not record the version and a later call tries again.
    try {
        co_return SystemMessageFetch{R::ok(SystemMessage::listFromJsonText(text), message), fetched};
    } catch (const std::exception &e) {
        services.analytics().onError(QStringLiteral("systemMessage"), QString::fromUtf8(e.what()));
        co_return SystemMessageFetch{R::error(message), false};
    }
}
