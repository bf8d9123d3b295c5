#include "ai_chat/repository/auto_code/auto_code_repostory.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "ai_chat/model/character_length.h"
#include "ai_chat/repository/auto_code/auto_code_log.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "ai_chat/repository/utf8_stream_decoder.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/system_message/system_message.h"
#include "utils/signal_funnel.h"

using namespace std::chrono_literals;

namespace {

bool headersArrived(QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// An HTTP status answer is still a body to read (the server's error text is in it).
bool isTransportError(QNetworkReply *reply) {
    const auto e = reply->error();
    if (e == QNetworkReply::NoError || e == QNetworkReply::OperationCanceledError) return false;
    if (!headersArrived(reply)) return true;
    const bool contentError = e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError;
    const bool serverError = e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError;
    return !(contentError || serverError || e == QNetworkReply::ProtocolInvalidOperationError);
}

// Wakes on any sign of life of the reply (or its end), or after timeout: false then.
QCoro::Task<bool> waitForReply(QPointer<QNetworkReply> reply, std::chrono::milliseconds timeout, bool forHeaders) {
    if (!reply || reply->isFinished()) co_return true;
    if (forHeaders ? headersArrived(reply) : reply->bytesAvailable() > 0) co_return true;
    xingyu::SignalFunnel funnel;
    using F = xingyu::SignalFunnel;
    QObject::connect(reply, forHeaders ? &QNetworkReply::metaDataChanged : &QNetworkReply::readyRead, &funnel, &F::fired);
    QObject::connect(reply, &QNetworkReply::finished, &funnel, &F::fired);
    QObject::connect(reply, &QObject::destroyed, &funnel, &F::fired);
    if (timeout <= 0ms) co_return false;
    co_return (co_await qCoro(&funnel, &F::fired, timeout)).has_value();
}

}  // namespace

AutoCodeRepository::AutoCodeRepository(QObject *parent) : QObject(parent) {}

AutoCodeRepository::~AutoCodeRepository() {
    if (_reply) _reply->abort();
    delete _client;
}

void AutoCodeRepository::cancelRequest() {
    if (_reply) _reply->abort();
    if (_client) {
        _client->deleteLater();
        _client = nullptr;
    }
}

QCoro::Task<OpenAiAnswer> AutoCodeRepository::chatStream(PreCostCallback onPreCost,
                                                         ChatProcessingCallback onChatProcessing,
                                                         ChatContext *messages, QString proxyUrl, QString apiKey,
                                                         bool useGPT4) {
    const GlobalRemoteConfig config = remoteConfig();
    const AutoCodeParam &param = config.autoCodeParam;
    const double fee = useGPT4 ? param.gpt4AutoCodeStreamFee : param.gpt35AutoCodeStreamFee;
    const int usedToken = static_cast<int>(static_cast<double>(characterLength(*messages)) * fee);
    const int limit = useGPT4 ? config.streamUsedMaxTokenLimitGPT4 : config.streamUsedMaxTokenLimitGPT35;
    if (usedToken >= limit) co_return OpenAiAnswer::marker(OpenAiMarkers::contextFull);
    if (onPreCost && onPreCost(usedToken, true) == std::optional<bool>(false))
        co_return OpenAiAnswer::marker(OpenAiMarkers::preCostError);

    const QString model = useGPT4 ? getModelName(QStringLiteral("kGPT4ModelBigKey"), QStringLiteral("gpt-4-0613"))
                                  : getModelName(QStringLiteral("kGPT35TurboBigModelKey"),
                                                 QStringLiteral("gpt-3.5-turbo-16k-0613"));
    const QString url = proxyUrl + QStringLiteral("/v1/chat/completions");
    qCInfo(lcAutoCode).noquote() << "autoCode chatStream url:" << url << "useGPT4:" << useGPT4
                                 << "usedToken:" << usedToken << "messages:" << messages->size() << "model:" << model;

    // A fresh client per request, kept for cancelRequest.
    QPointer<QNetworkAccessManager> client = new QNetworkAccessManager();
    _client = client;
    const QByteArray body = OpenAiRepository::requestBody(model, *messages, param.maxToken, param.temperature);
    ChatStreamRequest request(*messages, fee, usedToken, param.maxToken, std::move(onPreCost),
                              std::move(onChatProcessing));
    bool sent = false;
    co_await stream(client, url.toUtf8(), apiKey, body, &request, &sent);
    if (client) client->deleteLater();
    if (!sent) co_return OpenAiAnswer::marker(OpenAiMarkers::contentEmpty);

    const QString reply = request.finalText();
    const int estimate = request.costTokens(reply);
    messages->append(ChatEntry::assistant(reply));
    if (reply.isEmpty()) co_return OpenAiAnswer::marker(OpenAiMarkers::contentEmpty);
    OpenAiAnswer answer;
    answer.costTokens = estimate;
    answer.showResult = reply;
    answer.realResult = reply;
    co_return answer;
}

QCoro::Task<> AutoCodeRepository::stream(QNetworkAccessManager *clientPtr, QByteArray url, QString apiKey,
                                         QByteArray body, ChatStreamRequest *request, bool *sent) {
    QPointer<QNetworkAccessManager> client(clientPtr);
    QPointer<AutoCodeRepository> self(this);
    const NetworkParam network = remoteConfig().networkParam;
    if (!client) co_return;  // cancelled before the request went out

    QNetworkRequest httpRequest{QUrl::fromEncoded(url)};
    httpRequest.setRawHeader("Content-Type", "application/json");
    httpRequest.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    httpRequest.setRawHeader("X-Accel-Buffering", "no");
    QPointer<QNetworkReply> reply = client->post(httpRequest, body);
    if (self && _client == client) _reply = reply;

    const QDeadlineTimer headDeadline(std::chrono::milliseconds(network.streamRequestTimeOutMil));
    for (int guard = 0; guard < 100000; ++guard) {
        if (!reply || reply->isFinished() || headersArrived(reply) || headDeadline.hasExpired()) break;
        co_await waitForReply(reply, std::chrono::milliseconds(headDeadline.remainingTime()), true);
    }
    if (!reply || !headersArrived(reply)) {
        if (reply) {
            qCWarning(lcAutoCode).noquote() << "autoCode send failed:"
                                            << (reply->isFinished() ? reply->errorString() : QStringLiteral("timeout"));
            reply->abort();
            reply->deleteLater();
        }
        co_return;
    }
    *sent = true;

    Utf8StreamDecoder decoder;
    const auto silence = std::chrono::milliseconds(network.streamReceiveTimeOutMil);
    QElapsedTimer sinceChunk;
    sinceChunk.start();
    while (!request->completed()) {
        if (!reply) {
            request->onStreamError(ChatStreamRequest::kClosedWhileReceiving);
            break;
        }
        if (reply->bytesAvailable() > 0) {
            const QString text = decoder.decode(reply->readAll());
            sinceChunk.restart();
            if (decoder.malformed()) {
                request->onStreamError(Utf8StreamDecoder::kMalformedText);
                break;
            }
            if (!text.isEmpty()) request->onDataReceive(text);
            continue;
        }
        if (reply->isFinished()) {
            if (reply->error() == QNetworkReply::OperationCanceledError)
                request->onStreamError(ChatStreamRequest::kClosedWhileReceiving);
            else if (isTransportError(reply))
                request->onStreamError(reply->errorString());
            else if (decoder.unfinished())
                request->onStreamError(Utf8StreamDecoder::kUnfinishedText);
            else
                request->onBodyEnd();
            break;
        }
        const auto left = silence - std::chrono::milliseconds(sinceChunk.elapsed());
        const bool woke = co_await waitForReply(reply, left, false);
        if (!woke && reply && !reply->isFinished() && reply->bytesAvailable() == 0) {
            request->onSilence();
            reply->abort();
            if (self && _client == client) {
                _client = nullptr;
                _reply = nullptr;
            }
        }
    }
    if (reply) {
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
    }
}
