#pragma once

#include <QJsonObject>
#include <QString>
#include <QCoroTask>
#include <optional>

#include "authentication/model/coin.h"
#include "authentication/model/gpt4_data_model.h"
#include "authentication/model/lumo_coin_model.h"
#include "authentication/repository/serial_queue.h"
#include "zhttp/result.h"

class AppwriteBackend;

// The coins and what they pay for: the balances (read, refilled once a window, charged one at a
// time), redeem codes, the request log, and the model keys the backend hands out and is told of
// when one stops working.
class CoinApi {
public:
    static inline const QString kCoinCollection = QStringLiteral("TEST_COLLECTION_ID_LUMO_COIN");
    static inline const QString kAiAccountCollection = QStringLiteral("TEST_COLLECTION_ID_AI_ACCOUNT");
    // Preference keys.
    static inline const QString kFullCoinUpdateTimeSpKey = QStringLiteral("kFullCoinUpdateTimeSpKey");
    static inline const QString kGPT4RequestDataKey = QStringLiteral("kGPT4RequestDataKey");

    explicit CoinApi(AppwriteBackend &backend);
    CoinApi(const CoinApi &) = delete;
    CoinApi &operator=(const CoinApi &) = delete;

    // Balances.
    QCoro::Task<Coin> getCoinOrFull(QString userId);
    QCoro::Task<LumoCoinModel> fullLumoCoin(QJsonObject coinDocument);
    QCoro::Task<Result<LumoCoinModel>> fullLumoCoinReal(QString documentId, QString userId);
    // Charges are applied one at a time in the order requested.
    QCoro::Task<std::optional<Coin>> cutDownCoin(QString userId, qint64 cost);
    QCoro::Task<Result<bool>> addVipCoin(QString userId, QString code);
    QCoro::Task<Result<QString>> requestLog(qint64 cost, double multiple, bool useGPT4, QString userId,
                                            QString question = {}, QString answer = {}, QString sessionId = {});

    // Model keys.
    QCoro::Task<Result<QString>> requestKey(bool requestGPT4 = false);
    QCoro::Task<Result<GPT4DataModel>> newGPT4ApiKeyRequest();
    QCoro::Task<> invalidAIAccount(QString key, int status);

private:
    QCoro::Task<std::optional<QJsonObject>> _firstCoinDocument(QString userId);

    AppwriteBackend &_backend;
    SerialQueue _charges;
};
