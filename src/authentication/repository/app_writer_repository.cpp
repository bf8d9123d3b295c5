#include "authentication/repository/app_writer_repository.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCoroTimer>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/platform/window_manager.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/auth_log.h"
#include "utils/coro.h"
#include "utils/salsa20_util.h"

namespace {

struct ErrorInfo {
    bool backend = false;  // an AppwriteException
    int code = 0;          // its HTTP status, 0 when none
    QString message;
    QString text;  // the error's text form
};

// Rethrows the stored exception to learn its type, the only way to look inside an exception_ptr.
// For anything but an AppwriteException, and for a null pointer, backend stays false and code 0,
// with message and text both holding the output of errorText.
ErrorInfo describe(std::exception_ptr error) {
    ErrorInfo info;
    info.text = info.message = errorText(error);
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppwriteException &e) {
        info.backend = true;
        info.code = e.code();
        info.message = e.message();
    } catch (...) {
    }
    return info;
}

QString compact(const QJsonObject &o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

AppWriterRepository::AppWriterRepository(std::shared_ptr<WindowManager> windowManager, QObject *parent)
    : QObject(parent), _client(new AppwriteClient(this)), _windowManager(std::move(windowManager)) {}

AppWriterRepository::~AppWriterRepository() = default;

// Reads the configuration at the moment of the call, so it has to run again after projectServer or
// projectId changes; checkStoredLogin, authByUsername and registerByPhone each do so first.
void AppWriterRepository::initAppWriter() {
    _client->setEndpoint(remoteConfig().projectServer);
    _client->setProject(remoteConfig().projectId);
}

QString AppWriterRepository::commonErrorString(std::exception_ptr error) const {
    const ErrorInfo info = describe(error);
    // The lookup key is built from the status: 429 asks for "kCommonErrorCKey429" and offers a
    // built-in text, other codes offer an empty one. Code 0, which the envelope failures below
    // carry, skips the lookup, and an empty answer falls through to the error's own text.
    if (info.backend && info.code != 0) {
        const QString text =
            randomOneCopywritingMessage(QStringLiteral("kCommonErrorCKey") + QString::number(info.code),
                                        info.code == 429 ? QStringLiteral("操作太频繁，请稍后再试!") : QString());
        if (!text.isEmpty()) return text;
    }
    return info.text;
}

bool AppWriterRepository::loginErrorAction(std::exception_ptr error, const QString &tag) {
    const ErrorInfo info = describe(error);
    qCDebug(lcAuth).noquote() << tag << "failed:" << info.text;
    LegacyLoggingUploader::onError(tag, info.text);
    if (!info.backend || info.code != 401) return false;
    if (!remoteConfig().funcEnable(QStringLiteral("EnableAuthAutoLogout"), currentUserId(),
                                   {.defaultValue = true, .needLogin = true}))
        return false;
    if (isDesk()) {
        LegacyToast::error(QStringLiteral("登录已过期，3秒后APP将退出，请重新登录!"));
        xingyu::detach(closeWindowLater(), "closeWindowLater");
    } else {
        LegacyToast::error(QStringLiteral("登录已过期, 请重新登录!"));
    }
    return true;
}

QCoro::Task<> AppWriterRepository::closeWindowLater() {
    co_await QCoro::sleepFor(_delays.autoLogoutClose);
    if (_windowManager) _windowManager->close();
}

// Hands back the raw execution without looking for an envelope, so the caller has to judge the
// status and response itself.
QCoro::Task<AppwriteExecution> AppWriterRepository::execute(QString functionId, QJsonObject input) {
    co_return co_await _client->createExecution(functionId, compact(input));
}

QCoro::Task<AppWriterRepository::Envelope> AppWriterRepository::executeEnvelope(QString functionId, QJsonObject input) {
    co_return co_await executeEnvelopeText(std::move(functionId), compact(input));
}

// Parses the response before looking at the status: any JSON object counts as an envelope, even
// from a failed run, and its own code then decides. Errors are thrown with code 0, so
// loginErrorAction does not mistake them for a 401.
QCoro::Task<AppWriterRepository::Envelope> AppWriterRepository::executeEnvelopeText(QString functionId,
                                                                                    QString inputText) {
    const AppwriteExecution execution = co_await _client->createExecution(functionId, std::move(inputText));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(execution.response.toUtf8(), &parseError);
    if (!doc.isObject()) {
        // A failed run carries no envelope: report it as a failure, not as an empty success.
        if (execution.status == QLatin1String("failed"))
            throw AppwriteException(QStringLiteral("Function execution failed"), 0, QStringLiteral("execution_failed"));
        throw AppwriteException(QStringLiteral("Malformed function response: ") + parseError.errorString(), 0,
                                QStringLiteral("malformed_response"));
    }
    Envelope envelope;
    envelope.body = doc.object();
    // A missing or non-numeric code reads as 0 and so fails ok(), which accepts 1 alone.
    envelope.code = envelope.body.value(QLatin1String("code")).toInt(0);
    envelope.message = envelope.body.value(QLatin1String("message")).toString();
    co_return envelope;
}

QCoro::Task<Result<QString>> AppWriterRepository::initRequest() {
    try {
        const Envelope e = co_await executeEnvelopeText(QStringLiteral("Init-Request"), QString());
        qCInfo(lcAuth).noquote() << "initRequest code:" << e.code << "message:" << e.message;
        if (e.ok()) co_return Result<QString>::ok(e.body.value(QLatin1String("data")).toString().trimmed(), e.message);
        co_return Result<QString>::error(e.message);
    } catch (...) {
        co_return mappedFailure<QString>(std::current_exception(), QStringLiteral("initRequest"));
    }
}

QCoro::Task<Result<QString>> AppWriterRepository::requestKey(bool requestGPT4) {
    if (requestGPT4 && remoteConfig().funcEnable(QStringLiteral("EnableNewGPT4ApiKeyRequest"), currentUserId())) {
        const Result<GPT4DataModel> r = co_await newGPT4ApiKeyRequest();
        if (r.status && r.data) co_return Result<QString>::ok(r.data->key, r.msg);
    }
    try {
        const QString function =
            requestGPT4 ? QStringLiteral("GPT4-Api-Key-Request") : QStringLiteral("Api-Key-Request");
        const QJsonObject input{{"checkHost", true}, {"proxy", remoteConfig().proxy}};
        const Envelope e = co_await executeEnvelope(function, input);
        qCInfo(lcAuth).noquote() << "requestKey" << function << "code:" << e.code << "message:" << e.message;
        if (e.ok()) {
            const QJsonArray keys = e.body.value(QLatin1String("apiKeys")).toArray();
            if (keys.isEmpty() || !keys.first().isString()) co_return Result<QString>::error(e.message);
            co_return Result<QString>::ok(keys.first().toString(), e.message);
        }
        co_return Result<QString>::error(e.message);
    } catch (...) {
        co_return mappedFailure<QString>(std::current_exception(), QStringLiteral("requestKey"));
    }
}

// Maps failures with commonErrorString alone, so a 401 does not start the logout steps here;
// requestKey can still fall back to the older function, which does use mappedFailure.
QCoro::Task<Result<GPT4DataModel>> AppWriterRepository::newGPT4ApiKeyRequest() {
    try {
        const QJsonObject input{{"userId", currentUserId()}, {"userLumoCoinVip", 0}, {"userLumoCoin", 0}};
        const Envelope e = co_await executeEnvelope(QStringLiteral("New-GPT4-Api-Key-Request"), input);
        qCInfo(lcAuth).noquote() << "newGPT4ApiKeyRequest code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<GPT4DataModel>::error(e.message);
        // A missing gpt4Data becomes an empty object, giving a model with empty texts and limits
        // of -1. The raw object is what gets stored, so members that GPT4DataModel does not read
        // are preserved too.
        const QJsonObject data = e.body.value(QLatin1String("gpt4Data")).toObject();
        // It holds a key: stored encrypted only.
        appPreferences().setString(kGPT4RequestDataKey, Salsa20Util::encrypt(compact(data)));
        co_return Result<GPT4DataModel>::ok(GPT4DataModel::fromJson(data), e.message);
    } catch (...) {
        co_return Result<GPT4DataModel>::error(commonErrorString(std::current_exception()));
    }
}

// Answers from the encrypted cache when it can and asks the backend otherwise. The cached entry is
// used only if all four conditions hold: the time window has not passed, force is off, the
// credentials have not expired, and an entry could be read.
QCoro::Task<std::optional<AliyunOSSModel>> AppWriterRepository::fetchAliOSSData(bool force) {
    const KeyTimeWindow window{.hour = remoteConfig().networkParam.fetchAliOSSDataHourDuration};
    const bool windowPassed = co_await GlobalRemoteConfig::checkKeyTime(kFetchAliOSSDataTimeSpKey, window);
    Preferences &sp = appPreferences();
    std::optional<AliyunOSSModel> cached;
    bool expired = false;
    const QString stored = sp.getString(kAliOSSDataSpKey);
    if (!stored.isEmpty()) {
        try {
            const QJsonDocument doc = QJsonDocument::fromJson(Salsa20Util::decrypt(stored).toUtf8());
            if (doc.isObject()) cached = AliyunOSSModel::fromJson(doc.object());
        } catch (const std::exception &) {
            cached.reset();  // an unreadable entry counts as absent
        }
        if (cached) {
            // Tries the form with milliseconds first, then the one without. A date that neither
            // accepts leaves expired false, so the time window alone then limits the entry's age.
            // With an expiration of 5000 ms, the entry is still valid at 5000 and expired at 5001.
            QDateTime expiration = QDateTime::fromString(cached->expiration, Qt::ISODateWithMs);
            if (!expiration.isValid()) expiration = QDateTime::fromString(cached->expiration, Qt::ISODate);
            expired = expiration.isValid() && appClock().nowMs() > expiration.toMSecsSinceEpoch();
        }
    }
    if (!windowPassed && !force && !expired && cached) co_return cached;

    const Result<AliyunOSSModel> fresh = co_await fetchAliOSSDataReal(currentUserId());
    // A failed refresh answers nullopt even if a cached entry was read, and leaves that entry in
    // the preferences.
    if (!fresh.status || !fresh.data) co_return std::nullopt;
    // The entry and its fetch time are written together and only after a success, so a failed
    // attempt does not restart the window from here.
    sp.setString(kAliOSSDataSpKey, Salsa20Util::encrypt(compact(fresh.data->toJson())));
    sp.setInt(kFetchAliOSSDataTimeSpKey, appClock().nowMs());
    co_return fresh.data;
}

// Always asks the backend and stores nothing; the caching belongs to fetchAliOSSData. A 401 here
// can start the logout steps through mappedFailure.
QCoro::Task<Result<AliyunOSSModel>> AppWriterRepository::fetchAliOSSDataReal(QString userId) {
    try {
        const QJsonObject input{{"userId", userId}};
        const Envelope e = co_await executeEnvelope(QStringLiteral("Aliyun-OSS"), input);
        qCInfo(lcAuth).noquote() << "fetchAliOSSDataReal user:" << userId << "code:" << e.code
                                 << "message:" << e.message;
        if (!e.ok()) co_return Result<AliyunOSSModel>::error(e.message);
        co_return Result<AliyunOSSModel>::ok(AliyunOSSModel::fromJson(e.body.value(QLatin1String("data")).toObject()),
                                             e.message);
    } catch (...) {
        co_return mappedFailure<AliyunOSSModel>(std::current_exception(), QStringLiteral("fetchAliOSSDataReal"));
    }
}
