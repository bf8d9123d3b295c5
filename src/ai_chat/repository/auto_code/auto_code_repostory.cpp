/*
 * Sends one page-generation turn as a streamed chat request and returns the reply with its
 * estimated cost. The turn is priced from the length of the conversation, then checked against the
 * token limit and the pre-cost callback, and only then is a network client opened. A
 * ChatStreamRequest gathers the reply, which is appended to the caller's conversation at the end.
 * The shared connection is what lets cancelRequest reach a running stream.
 */
#include "ai_chat/repository/auto_code/auto_code_repostory.h"

#include <QNetworkAccessManager>

#include "ai_chat/model/character_length.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "ai_chat/repository/repository_log.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"
#include "utils/endpoint_address.h"

AutoCodeRepository::AutoCodeRepository(AppServices services, QObject *parent) : QObject(parent), _services(services) {}

AutoCodeRepository::~AutoCodeRepository() = default;

void AutoCodeRepository::cancelRequest() {
    _connection.cancel();
}

QCoro::Task<OpenAiAnswer> AutoCodeRepository::chatStream(PreCostCallback onPreCost,
                                                         ChatProcessingCallback onChatProcessing, ChatContext *messages,
                                                         QString proxyUrl, QString apiKey, bool useGPT4,
                                                         QString ownModel) {
    // A copy kept in the coroutine frame: param refers into it and is read after the pre-cost
    // callback has run, so the fee and limits stay those of one configuration.
    const GlobalRemoteConfig config = remoteConfig();
    const AutoCodeParam &param = config.autoCodeParam;
    const double fee = useGPT4 ? param.gpt4AutoCodeStreamFee : param.gpt35AutoCodeStreamFee;
    // The cast drops the fraction: a length of 1001 at a fee of 1.5 gives 1501.
    const int usedToken = static_cast<int>(static_cast<double>(characterLength(*messages)) * fee);
    const int limit = useGPT4 ? config.streamUsedMaxTokenLimitGPT4 : config.streamUsedMaxTokenLimitGPT35;
    // An estimate equal to the limit is already refused, and the pre-cost callback is not asked.
    if (usedToken >= limit) co_return OpenAiAnswer::marker(OpenAiMarkers::contextFull);
    // Only an explicit false stops the turn; an empty optional lets it go on, as true does.
    if (onPreCost && onPreCost(usedToken, true) == std::optional<bool>(false))
        co_return OpenAiAnswer::marker(OpenAiMarkers::preCostError);

    const QString model =
        !ownModel.isEmpty() ? ownModel
        : useGPT4           ? getModelName(_services.platform, _services.random, QStringLiteral("kGPT4ModelBigKey"),
                                           _services.deployment.gpt4BigModel)
                  : getModelName(_services.platform, _services.random, QStringLiteral("kGPT35TurboBigModelKey"),
                                 _services.deployment.chatBigModel);
    // The user's own service is given as a versioned root that EndpointAddress completes, while
    // the proxies need the version in the path.
    const QString url =
        !ownModel.isEmpty() ? EndpointAddress::chatUrl(proxyUrl) : proxyUrl + QStringLiteral("/v1/chat/completions");
    qCInfo(lcAutoCode).noquote() << "autoCode chatStream url:" << url << "useGPT4:" << useGPT4
                                 << "usedToken:" << usedToken << "messages:" << messages->size() << "model:" << model;

    // A fresh client per request, kept for cancelRequest.
    const QPointer<QNetworkAccessManager> client = _connection.open();
    const QByteArray body = OpenAiRepository::requestBody(model, *messages, param.maxToken, param.temperature);
    // onPreCost is moved here, so it must not be called directly after this point.
    ChatStreamRequest request(_services.toast(), *messages, fee, usedToken, param.maxToken, std::move(onPreCost),
                              std::move(onChatProcessing));
    const bool sent =
        co_await _connection.stream(client, url.toUtf8(), apiKey, body, &request, QStringLiteral("autoCode"));
    // The client may have been destroyed while the stream was awaited; the QPointer is then null.
    if (client) client->deleteLater();
    if (!sent) co_return OpenAiAnswer::marker(OpenAiMarkers::contentEmpty);

    const QString reply = request.finalText();
    const int estimate = request.costTokens(reply);
    // Appended before the empty check, so an empty reply also adds an entry, while the earlier
    // exits append nothing.
    messages->append(ChatEntry::assistant(reply));
    if (reply.isEmpty()) co_return OpenAiAnswer::marker(OpenAiMarkers::contentEmpty);
    OpenAiAnswer answer;
    answer.costTokens = estimate;
    answer.showResult = reply;
    answer.realResult = reply;
    co_return answer;
}
