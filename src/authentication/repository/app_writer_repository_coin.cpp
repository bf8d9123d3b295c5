/*
 * Reads, refills and charges a user's coin balances, which live in one backend document per lookup
 * by user id, and marks AI accounts whose key has stopped working. Showing a balance and charging
 * it take the same path: find the document, then let fullLumoCoin ask the server for a refill if
 * its time window has passed. Charges also queue behind one another, because the new balance is
 * computed on the client. Failures end here as a toast, a default value or nullopt.
 */
#include <QJsonArray>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "authentication/auth_log.h"
#include "authentication/model/json_read.h"
#include "authentication/repository/app_writer_repository.h"

// An empty list gives nullopt, while a failed request throws. Both callers await it inside a try
// and tell the two cases apart.
QCoro::Task<std::optional<QJsonObject>> AppWriterRepository::firstCoinDocument(QString userId) {
    const QStringList queries{AppwriteClient::queryEqual(QStringLiteral("userId"), userId)};
    const AppwriteDocumentList list = co_await _client->listDocuments(kDatabaseId, kCoinCollection, queries);
    if (list.documents.isEmpty()) co_return std::nullopt;
    co_return list.documents.first();
}

// A failed read and a missing document both give a default Coin, so the caller can't tell them
// from a real balance; the user learns of it through the toast.
QCoro::Task<Coin> AppWriterRepository::getCoinOrFull(QString userId) {
    std::optional<QJsonObject> document;
    try {
        document = co_await firstCoinDocument(userId);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A toast is shown only when loginErrorAction answers false, so an error it has dealt with
        // isn't reported twice.
        if (!loginErrorAction(error, QStringLiteral("getCoinOrFull"))) LegacyToast::error(commonErrorString(error));
        co_return Coin{};
    }
    if (!document) {
        qCWarning(lcAuth).noquote() << "getCoinOrFull: no coin document for user" << userId;
        LegacyToast::error(randomOneCopywritingMessage(appPlatform(), appRandom(),
                                                       QStringLiteral("kLumoCoinInitErrorCKey"),
                                                       QStringLiteral("数据初始化失败，请重新登录!")));
        co_return Coin{};
    }
    const LumoCoinModel m = co_await fullLumoCoin(*document);
    co_return Coin{m.dayLumoCoin, m.vipLumoCoin};
}

// Gives the document's own balances unless a refill check is due and succeeds; then the server's
// figures replace them.
QCoro::Task<LumoCoinModel> AppWriterRepository::fullLumoCoin(QJsonObject coinDocument) {
    using namespace json_read;
    const LumoCoinModel fromDocument{str(coinDocument, "$id"), integer(coinDocument, "lumoCoin"),
                                     integer(coinDocument, "lumoCoinVip"), false};
    const KeyTimeWindow window{.hour = remoteConfig().networkParam.fullCoinCheckHourDuration};
    const bool due =
        co_await GlobalRemoteConfig::checkKeyTime(&appPreferences(), &appClock(), kFullCoinUpdateTimeSpKey, window);
    if (!due) co_return fromDocument;
    // Recorded before the call goes out, so a second balance read during the wait finds the window
    // already used and sends no second request. A failed call is likewise not repeated until the
    // next window.
    appPreferences().setInt(kFullCoinUpdateTimeSpKey, appClock().nowMs());
    // At login the balances are read before currentUserId is set: the document names its owner.
    QString userId = currentUserId();
    if (userId.isEmpty()) userId = str(coinDocument, "userId");
    const Result<LumoCoinModel> r = co_await fullLumoCoinReal(fromDocument.documentId, userId);
    // A failed refill falls back on the balances already read, so showing or charging them can go
    // on.
    if (!r.status || !r.data) co_return fromDocument;
    if (r.data->isFull)
        LegacyToast::successD(randomOneCopywritingMessage(appPlatform(), appRandom(), QStringLiteral("kFullCoinCKey"),
                                                          QStringLiteral("今日的免费屿值已到账！")),
                              5);
    co_return *r.data;
}

QCoro::Task<Result<LumoCoinModel>> AppWriterRepository::fullLumoCoinReal(QString documentId, QString userId) {
    try {
        const QJsonObject input{{"lumoCoinDocumentId", documentId}, {"userId", userId}};
        const Envelope e = co_await executeEnvelope(QStringLiteral("Full-Lumo-Coin"), input);
        qCInfo(lcAuth).noquote() << "fullLumoCoinReal user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<LumoCoinModel>::error(e.message);
        co_return Result<LumoCoinModel>::ok(
            LumoCoinModel::fromJson(e.body.value(QLatin1String("lumoCoinData")).toObject()), e.message);
    } catch (...) {
        co_return mappedFailure<LumoCoinModel>(std::current_exception(), QStringLiteral("fullLumoCoin"));
    }
}

QCoro::Task<std::optional<Coin>> AppWriterRepository::cutDownCoin(QString userId, qint64 cost) {
    // Read-modify-write of one document: a later charge reads only after the earlier one wrote.
    co_await _charges.acquire();
    // Holds the turn until the coroutine ends, so the early co_return, the normal end and the
    // catch all let the next charge in.
    SerialQueue::Guard turn{&_charges};
    try {
        const std::optional<QJsonObject> document = co_await firstCoinDocument(userId);
        if (!document) co_return std::nullopt;
        // The refill comes before the subtraction, so a charge is taken from the refilled balance.
        const LumoCoinModel m = co_await fullLumoCoin(*document);
        qint64 free = m.dayLumoCoin - cost;
        qint64 permanent = m.vipLumoCoin;
        // The free balance pays first and the permanent one covers the rest. With 3 free, 10
        // permanent and a cost of 5, free becomes -2, permanent drops to 8 and free is set to 0.
        if (free < 0) {
            permanent += free;
            free = 0;
        }
        // Stored balances never go below zero: with 3 free, 1 permanent and a cost of 5, permanent
        // comes to -1 and 0 is written.
        const QJsonObject change{{"lumoCoin", std::max<qint64>(free, 0)},
                                 {"lumoCoinVip", std::max<qint64>(permanent, 0)}};
        co_await _client->updateDocument(kDatabaseId, kCoinCollection, m.documentId, change);
        qCInfo(lcAuth).noquote() << "cutDownCoin user:" << userId << "cost:" << cost;
        co_return Coin{free, permanent};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!loginErrorAction(error, QStringLiteral("cutDownCoin"))) LegacyToast::error(commonErrorString(error));
        co_return std::nullopt;
    }
}

QCoro::Task<> AppWriterRepository::invalidAIAccount(QString key, int status) {
    try {
        // One page of at most 100 accounts is searched; the key is compared on the client.
        const QStringList queries{AppwriteClient::queryLimit(100)};
        const AppwriteDocumentList list = co_await _client->listDocuments(kDatabaseId, kAiAccountCollection, queries);
        for (const QJsonObject &doc : list.documents) {
            const QJsonArray keys = doc.value(QLatin1String("apiKeys")).toArray();
            // Only the first entry of apiKeys counts. A document listing keys a and b matches a,
            // not b, and one without keys is passed over.
            if (keys.isEmpty() || keys.first().toString() != key) continue;
            // The status is stored negated, so 401 becomes a state of -401.
            const QJsonObject change{{"state", -status}, {"currentMoney", -1}};
            co_await _client->updateDocument(kDatabaseId, kAiAccountCollection,
                                             doc.value(QLatin1String("$id")).toString(), change);
            qCInfo(lcAuth).noquote() << "invalidAIAccount: marked one account, status" << status;
            // Stops at the first match, so one call changes at most one account.
            co_return;
        }
    } catch (...) {
        // The returned flag is ignored and no toast follows, so a failure to mark the account
        // isn't reported from here.
        loginErrorAction(std::current_exception(), QStringLiteral("invalidAIAccount"));
    }
}
