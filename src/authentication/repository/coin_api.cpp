/*
 * Reads, refills and charges a user's coin balances, redeems coin codes, logs requests and obtains
 * model keys, working through AppwriteBackend. Balances flow from _firstCoinDocument, which finds
 * the user's document, through fullLumoCoin, which asks the server for a refill once its time
 * window has passed, to getCoinOrFull for display or cutDownCoin for a charge. Balance documents
 * and account marks go through the database client; the other operations run server functions,
 * whose Envelope becomes a Result carrying the server's message. Two things are shared between
 * calls: the stored refill time and the _charges queue, which a charge must hold from its read to
 * its write.
 */
#include "authentication/repository/coin_api.h"

#include <QJsonArray>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"
#include "authentication/auth_log.h"
#include "authentication/model/json_read.h"
#include "authentication/repository/appwrite_backend.h"
#include "authentication/repository/function_input.h"
#include "app/platform/secret_store.h"

using Envelope = AppwriteBackend::Envelope;

CoinApi::CoinApi(AppwriteBackend &backend) : _backend(backend) {}

// Returns nullopt when the user has no document and lets exceptions from the query pass, so
// callers can tell a missing balance from a failed read. The id is taken by value because the
// coroutine can suspend and must not depend on the caller's string.
QCoro::Task<std::optional<QJsonObject>> CoinApi::_firstCoinDocument(QString userId) {
    const QStringList queries{AppwriteClient::queryEqual(QStringLiteral("userId"), userId)};
    const AppwriteDocumentList list =
        co_await _backend.client().listDocuments(AppwriteBackend::kDatabaseId, kCoinCollection, queries);
    if (list.documents.isEmpty()) co_return std::nullopt;
    co_return list.documents.first();
}

// Does not report failure to the caller in a distinct way: a failed read and a missing document
// both show a message and give a default Coin. A caller that must tell these from a real balance
// cannot do so from the return value.
QCoro::Task<Coin> CoinApi::getCoinOrFull(QString userId) {
    std::optional<QJsonObject> document;
    try {
        document = co_await _firstCoinDocument(userId);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A true result from loginErrorAction means the error has been dealt with there, so the
        // general toast is shown only when it returns false.
        if (!_backend.loginErrorAction(error, QStringLiteral("getCoinOrFull"),
                                       QStringLiteral("read the coin balances")))
            _backend.services().toast().error(_backend.commonErrorString(error));
        co_return Coin{};
    }
    if (!document) {
        qCWarning(lcAuthRepository).noquote() << "Could not read the coin balances: the server has none for user " +
                                                     userId + "; log in again, or tell the operator if it stays so";
        _backend.services().toast().error(randomOneCopywritingMessage(
            _backend.services().platform, _backend.services().random, QStringLiteral("kLumoCoinInitErrorCKey"),
            QStringLiteral("数据初始化失败，请重新登录!")));
        co_return Coin{};
    }
    // Stands outside the try because fullLumoCoinReal turns its own exceptions into an error
    // Result, and fullLumoCoin then falls back to the balances of the document just read.
    const LumoCoinModel m = co_await fullLumoCoin(*document);
    co_return Coin{m.dayLumoCoin, m.vipLumoCoin};
}

// Gives the balances to use now: the document's own while the window is open or when the refill
// fails, otherwise those the server returned. Callers therefore get a usable model in each case
// and need no error branch for the refill. The document must hold "$id", since the refill and the
// later charge address it by that id.
QCoro::Task<LumoCoinModel> CoinApi::fullLumoCoin(QJsonObject coinDocument) {
    using namespace json_read;
    const AppServices &services = _backend.services();
    const LumoCoinModel fromDocument{str(coinDocument, "$id"), integer(coinDocument, "lumoCoin"),
                                     integer(coinDocument, "lumoCoinVip"), false};
    const bool due =
        GlobalRemoteConfig::checkKeyTimeSP(kFullCoinUpdateTimeSpKey, services.preferences, _backend.services().clock, 0,
                                           remoteConfig().networkParam.fullCoinCheckHourDuration, 0);
    if (!due) co_return fromDocument;
    // Stamped before the request, not after it: a second read arriving while this one is suspended
    // finds the window freshly started and does not ask for another refill. It also means that a
    // failed refill is not tried again until the next window.
    services.preferences.setInt(kFullCoinUpdateTimeSpKey, services.clock.nowMs());
    // At login the balances are read before currentUserId is set: the document names its owner.
    QString userId = currentUserId();
    if (userId.isEmpty()) userId = str(coinDocument, "userId");
    const Result<LumoCoinModel> r = co_await fullLumoCoinReal(fromDocument.documentId, userId);
    if (!r.status || !r.data) co_return fromDocument;
    // The server decides whether coins were really added; a successful reply without isFull
    // updates the balances silently.
    if (r.data->isFull)
        services.toast().successD(
            randomOneCopywritingMessage(_backend.services().platform, _backend.services().random,
                                        QStringLiteral("kFullCoinCKey"), QStringLiteral("今日的免费屿值已到账！")),
            5);
    co_return *r.data;
}

// Asks the server to refill without looking at the time window, which is fullLumoCoin's part. A
// reply that is not ok becomes an error with the server's message, and an exception goes through
// mappedFailure, so awaiting this needs no try of its own.
QCoro::Task<Result<LumoCoinModel>> CoinApi::fullLumoCoinReal(QString documentId, QString userId) {
    try {
        const QJsonObject input{{"lumoCoinDocumentId", documentId}, {"userId", userId}};
        const Envelope e = co_await _backend.executeEnvelope(QStringLiteral("Full-Lumo-Coin"), input);
        qCInfo(lcAuthRepository).noquote()
            << "fullLumoCoinReal user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<LumoCoinModel>::error(e.message);
        co_return Result<LumoCoinModel>::ok(
            LumoCoinModel::fromJson(e.body.value(QLatin1String("lumoCoinData")).toObject()), e.message);
    } catch (...) {
        co_return _backend.mappedFailure<LumoCoinModel>(std::current_exception(), QStringLiteral("fullLumoCoin"),
                                                        QStringLiteral("refill the daily coins"));
    }
}

// Takes the cost from the daily coins first and the permanent ones after that, then writes both
// back. Returns nullopt when there is no document or when a call throws; the exception case also
// tells the user unless loginErrorAction dealt with it.
QCoro::Task<std::optional<Coin>> CoinApi::cutDownCoin(QString userId, qint64 cost) {
    // Read-modify-write of one document: a later charge reads only after the earlier one wrote.
    co_await _charges.acquire();
    // Created only after acquire() has returned, since an earlier guard would release a turn this
    // charge does not hold. From here each way out, early co_return included, passes the turn on;
    // without it the waiting charges would never run.
    SerialQueue::Guard turn{&_charges};
    try {
        const std::optional<QJsonObject> document = co_await _firstCoinDocument(userId);
        if (!document) co_return std::nullopt;
        // A refill that is due happens inside the turn and before the subtraction, so the cost is
        // taken from the refilled balance and the write below does not overwrite the new coins
        // with old numbers.
        const LumoCoinModel m = co_await fullLumoCoin(*document);
        // A negative rest is the part the daily coins could not cover, and adding it to the
        // permanent balance subtracts it there. With 30 daily, 100 permanent and a cost of 50,
        // free becomes -20, permanent 80, and free is then set to 0. With a cost of 10, free is 20
        // and permanent stays 100.
        qint64 free = m.dayLumoCoin - cost;
        qint64 permanent = m.vipLumoCoin;
        if (free < 0) {
            permanent += free;
            free = 0;
        }
        // Neither stored balance goes below zero, even when the cost exceeds both together.
        const QJsonObject change{{"lumoCoin", std::max<qint64>(free, 0)},
                                 {"lumoCoinVip", std::max<qint64>(permanent, 0)}};
        co_await _backend.client().updateDocument(AppwriteBackend::kDatabaseId, kCoinCollection, m.documentId, change);
        qCInfo(lcAuthRepository).noquote() << "cutDownCoin user:" << userId << "cost:" << cost;
        co_return Coin{free, permanent};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!_backend.loginErrorAction(error, QStringLiteral("cutDownCoin"), QStringLiteral("charge the coins")))
            _backend.services().toast().error(_backend.commonErrorString(error));
        co_return std::nullopt;
    }
}

// Whitespace around the code is dropped before sending, so "AB12 " is redeemed as "AB12". Success
// carries only true and the server's message, not the new balance, which has to be read
// separately.
QCoro::Task<Result<bool>> CoinApi::addVipCoin(QString userId, QString code) {
    try {
        const QJsonObject input{{"userId", userId}, {"lumoCoinCode", code.trimmed()}};
        const Envelope e = co_await _backend.executeEnvelope(_backend.services().deployment.redeemFunctionId, input);
        qCInfo(lcAuthRepository).noquote()
            << "addVipCoin user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<bool>::error(e.message);
        co_return Result<bool>::ok(true, e.message);
    } catch (...) {
        co_return _backend.mappedFailure<bool>(std::current_exception(), QStringLiteral("addVipCoin"),
                                               QStringLiteral("redeem the coin code"));
    }
}

// Records what an answer cost, by one of two server functions. With both a question and an answer
// the fuller log is written, including the model name and the texts; if either is empty, only the
// cost, multiple, model flag and user are sent, and sessionId is not used.
QCoro::Task<Result<QString>> CoinApi::requestLog(qint64 cost, double multiple, bool useGPT4, QString userId,
                                                 QString question, QString answer, QString sessionId) {
    using function_input::firstChars;
    using function_input::uriEncoded;
    try {
        Envelope e;
        if (!question.isEmpty() && !answer.isEmpty()) {
            const int length = remoteConfig().networkParam.requestLogLength;
            const QString model =
                useGPT4 ? getModelName(_backend.services().platform, _backend.services().random,
                                       QStringLiteral("kGPT4ModelKey"), _backend.services().deployment.gpt4Model)
                        : getModelName(_backend.services().platform, _backend.services().random,
                                       QStringLiteral("kGPT35TurboModelKey"), _backend.services().deployment.chatModel);
            // The texts are cut first and encoded second, so the limit counts characters of the
            // original and a percent escape is never cut in half. With a length of 3, "中文ab" is
            // cut to "中文a" and sent as "%E4%B8%AD%E6%96%87a".
            const QJsonObject input{{"cost", cost},
                                    {"multiple", multiple},
                                    {"model", model},
                                    {"userId", userId},
                                    {"question", uriEncoded(firstChars(question, length))},
                                    {"answer", uriEncoded(firstChars(answer, length))},
                                    {"sessionId", sessionId}};
            e = co_await _backend.executeEnvelope(QStringLiteral("New-Request-Log"), input);
        } else {
            const QJsonObject input{{"cost", cost}, {"multiple", multiple}, {"useGPT4", useGPT4}, {"userId", userId}};
            e = co_await _backend.executeEnvelope(QStringLiteral("Request-Log"), input);
        }
        qCInfo(lcAuthRepository).noquote()
            << "requestLog user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<QString>::error(e.message);
        co_return Result<QString>::ok(QString(), e.message);
    } catch (...) {
        co_return _backend.mappedFailure<QString>(std::current_exception(), QStringLiteral("requestLog"),
                                                  QStringLiteral("record the answer's cost"));
    }
}

// For GPT-4, and only where the configuration enables it for this user, newGPT4ApiKeyRequest is
// tried first. If it fails, its error is dropped and the request below still runs, so the caller
// sees only the outcome of the second attempt.
QCoro::Task<Result<QString>> CoinApi::requestKey(bool requestGPT4) {
    if (requestGPT4 && remoteConfig().funcEnable(QStringLiteral("EnableNewGPT4ApiKeyRequest"), currentUserId(),
                                                 _backend.services().platform)) {
        const Result<GPT4DataModel> r = co_await newGPT4ApiKeyRequest();
        if (r.status && r.data) co_return Result<QString>::ok(r.data->key, r.msg);
    }
    try {
        const QString function =
            requestGPT4 ? QStringLiteral("GPT4-Api-Key-Request") : QStringLiteral("Api-Key-Request");
        const QJsonObject input{{"checkHost", true}, {"proxy", remoteConfig().proxy}};
        const Envelope e = co_await _backend.executeEnvelope(function, input);
        qCInfo(lcAuthRepository).noquote() << "requestKey" << function << "code:" << e.code << "message:" << e.message;
        if (e.ok()) {
            const QJsonArray keys = e.body.value(QLatin1String("apiKeys")).toArray();
            // An ok reply without a usable key counts as a failure: the list must have a string as
            // its first entry. Further entries are ignored.
            if (keys.isEmpty() || !keys.first().isString()) co_return Result<QString>::error(e.message);
            co_return Result<QString>::ok(keys.first().toString(), e.message);
        }
        co_return Result<QString>::error(e.message);
    } catch (...) {
        co_return _backend.mappedFailure<QString>(std::current_exception(), QStringLiteral("requestKey"),
                                                  QStringLiteral("get a model key from the server"));
    }
}

// Stores the complete reply data as well as returning it, and does so only after an ok reply, so a
// refusal leaves the earlier stored entry in place. An exception becomes an error text without
// going through mappedFailure; requestKey can then go on to its fallback.
QCoro::Task<Result<GPT4DataModel>> CoinApi::newGPT4ApiKeyRequest() {
    try {
        const QJsonObject input{{"userId", currentUserId()}, {"userLumoCoinVip", 0}, {"userLumoCoin", 0}};
        const Envelope e = co_await _backend.executeEnvelope(QStringLiteral("New-GPT4-Api-Key-Request"), input);
        qCInfo(lcAuthRepository).noquote() << "newGPT4ApiKeyRequest code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<GPT4DataModel>::error(e.message);
        const QJsonObject data = e.body.value(QLatin1String("gpt4Data")).toObject();
        // It holds a key: a secret.
        _backend.services().secrets.set(kGPT4RequestDataKey, json_read::compact(data));
        co_return Result<GPT4DataModel>::ok(GPT4DataModel::fromJson(data), e.message);
    } catch (...) {
        co_return Result<GPT4DataModel>::error(_backend.commonErrorString(std::current_exception()));
    }
}

// Finds the account by comparing keys here, among at most 100 documents the query returns, and
// marks the first match only. With no match it ends without writing. Nothing is returned and
// exceptions are handed to loginErrorAction, so a caller cannot learn whether an account was
// marked.
QCoro::Task<> CoinApi::invalidAIAccount(QString key, int status) {
    try {
        const QStringList queries{AppwriteClient::queryLimit(100)};
        const AppwriteDocumentList list =
            co_await _backend.client().listDocuments(AppwriteBackend::kDatabaseId, kAiAccountCollection, queries);
        for (const QJsonObject &doc : list.documents) {
            const QJsonArray keys = doc.value(QLatin1String("apiKeys")).toArray();
            if (keys.isEmpty() || keys.first().toString() != key) continue;
            // The status is stored negated: a status of 401 gives a state of -401.
            const QJsonObject change{{"state", -status}, {"currentMoney", -1}};
            co_await _backend.client().updateDocument(AppwriteBackend::kDatabaseId, kAiAccountCollection,
                                                      doc.value(QLatin1String("$id")).toString(), change);
            qCInfo(lcAuthRepository).noquote() << "invalidAIAccount: marked one account, status" << status;
            co_return;
        }
    } catch (...) {
        _backend.loginErrorAction(std::current_exception(), QStringLiteral("invalidAIAccount"),
                                  QStringLiteral("report the failing model key to the server"));
    }
}
