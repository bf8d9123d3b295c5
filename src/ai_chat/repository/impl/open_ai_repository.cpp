/*
 * Runs chat completions against the proxy or the user's own service, and tests keys with a tiny
 * completion. A chat opens its network client first, then shapes the context, optionally adds
 * search results, and measures and checks the prompt before anything is posted. The token budget
 * and model follow from that measure, and a ChatStreamRequest collects what the connection streams
 * in. Most failures of a chat come back as marker texts in the answer, while the key test throws
 * and setToken() turns that into a KeyCheck.
 */
#include "ai_chat/repository/impl/open_ai_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "ai_chat/model/character_length.h"
#include "ai_chat/model/model_refusal.h"
#include "ai_chat/repository/repository_log.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"
#include "utils/endpoint_address.h"
#include "zhttp/http_error.h"
#include "zhttp/zhttp.h"

namespace {

// clang-format off
const QString kAppPromptDefault = QStringLiteral("接下来我会说一些需求，你需要用 html js css 来实现，请将所有的代码，都放在一个 html 文件里。尽量在代码中加入更多的注释，尽量不要输出和 代码、注释 无关的东西，输出的页面需要放在屏幕中间。");
// clang-format on
const QString kGPT4PromptDefault = QStringLiteral("你的名字叫小屿, 是AI助理, 由星屿团队研发, 基于 GPT4");
const QString kGPT35PromptDefault = QStringLiteral("你的名字叫小屿, 是AI助理, 由星屿团队研发, 基于 GPT3.5");

QByteArray jsonNumber(double value) {
    return compactJsonValue(QJsonValue(value)).toUtf8();
}

}  // namespace

OpenAiRepository::OpenAiRepository(AppServices services, QObject *parent) : QObject(parent), _services(services) {}

OpenAiRepository::~OpenAiRepository() = default;

// The app prompt takes precedence over the GPT-4 one when both flags are set. Each choice passes
// its own key together with a built-in default text.
QString OpenAiRepository::systemPrompt(bool useApp, bool useGPT4) const {
    if (useApp)
        return randomOneCopywritingMessage(_services.platform, _services.random, QStringLiteral("kAppContentPromptKey"),
                                           kAppPromptDefault);
    if (useGPT4)
        return randomOneCopywritingMessage(_services.platform, _services.random, QStringLiteral("kGPT4SystemPromptKey"),
                                           kGPT4PromptDefault);
    return randomOneCopywritingMessage(_services.platform, _services.random, QStringLiteral("kGPT35SystemPromptKey"),
                                       kGPT35PromptDefault);
}

bool OpenAiRepository::isOwnEndpoint(const QString &proxyUrl, const DeploymentSettings &deployment) {
    // Matched on the host, so a suffix inside a path or query does not count.
    const QString host = QUrl(proxyUrl).host();
    // An address without a scheme, such as "host/path", parses as a bare path with no host and so
    // counts as foreign.
    if (host.isEmpty()) return false;
    for (const QString &suffix : {deployment.ownHostSuffix, deployment.relayHostSuffix}) {
        // An unset suffix must be skipped, because every string ends with the empty string and
        // each host would match.
        if (!suffix.isEmpty() && host.endsWith(suffix, Qt::CaseInsensitive)) return true;
    }
    return false;
}

// The text is assembled by hand, which fixes the field order; a QJsonObject would sort its keys.
// The stream flag must stay true, since the answer is read as an event stream.
QByteArray OpenAiRepository::requestBody(const QString &model, const ChatContext &messages, int maxTokens,
                                         double temperature) {
    QString body = QStringLiteral("{\"model\":");
    appendJsonString(body, model);
    body += QLatin1String(",\"stream\":true,\"messages\":");
    body += compactJson(messages);
    body += QLatin1String(",\"max_tokens\":") + QString::number(maxTokens);
    body += QLatin1String(",\"temperature\":") + QString::fromUtf8(jsonNumber(temperature));
    body += QLatin1String(",\"top_p\":1,\"frequency_penalty\":0,\"presence_penalty\":0}");
    return body.toUtf8();
}

// The waiting chatStream() is not destroyed: it resumes, finds its connection closed and returns
// the stop as its answer.
void OpenAiRepository::cancelRequest() {
    _connection.cancel();
}

// The parameters are taken by value because the coroutine outlives the call that started it and
// uses them after its waits. The order matters: trimming, system prompt and search results all
// change the prompt, so they come before it is measured.
QCoro::Task<OpenAiAnswer> OpenAiRepository::chatStream(OpenAiConfig openAiConfig, PreCostCallback onPreCost,
                                                       ChatProcessingCallback onChatProcessing, ChatContext messages,
                                                       QString proxyUrl, QString key, bool useApp, bool useGPT4,
                                                       bool useNet, QString model) {
    // The manager lives as long as this request; cancelRequest may delete it earlier.
    const QPointer<QNetworkAccessManager> client = _connection.open();
    // A model name given by the caller marks the user's own service; this decides the address, the
    // model choice, the charging of thinking and how a 400 is read.
    const bool ownService = !model.isEmpty();
    const QString url =
        ownService ? EndpointAddress::chatUrl(proxyUrl) : proxyUrl + QStringLiteral("/v1/chat/completions");
    // A copy, so the fee, limits and model thresholds come from one configuration even if the
    // remote one changes during the search.
    const GlobalRemoteConfig config = remoteConfig();

    const ChatEntry systemEntry = ChatEntry::system(systemPrompt(useApp, useGPT4));
    // One more than contextSize because the last message is the question itself: a size of 4 keeps
    // the question and up to 4 earlier messages. The system entry is added afterwards so that it
    // takes none of these places.
    messages = GlobalRemoteConfig::getLastNElements(messages, openAiConfig.contextSize + 1);
    if (isOwnEndpoint(proxyUrl, _services.deployment)) messages.prepend(systemEntry);

    if (useNet) {
        const QString query = messages.isEmpty() ? QString() : messages.last().content;
        const QString result = co_await getNetContent(query, config.defaultNetResultSize);
        // A failed or empty search leaves the question as it was, and the chat goes on without
        // results.
        if (!result.isEmpty() && !messages.isEmpty()) {
            ChatEntry &last = messages.last();
            last.content = kNetInfoHead + QStringLiteral(" \n ") + result + QStringLiteral(" \n ") + last.content;
        }
    }

    const double fee = useGPT4 ? config.gpt4StreamFee : config.gpt35StreamFee;
    // Measured after the search, so its results count too. A length of 1001 at a fee of 1.5 gives
    // 1501.5, truncated to 1501.
    const int usedToken = static_cast<int>(static_cast<double>(characterLength(messages)) * fee);
    const int sizeLimit = useGPT4 ? config.streamUsedMaxTokenLimitGPT4 : config.streamUsedMaxTokenLimitGPT35;
    // A prompt exactly at the limit is already refused. The early returns here and below must
    // release the client themselves, as the cleanup after stream() is not reached.
    if (usedToken >= sizeLimit) {
        if (client) client->deleteLater();
        co_return OpenAiAnswer::marker(OpenAiMarkers::contextFull);
    }
    // A trial call, marked by true; only an explicit false refuses, and a callback that returns
    // nothing lets the request pass. The request later calls the same hook with false when the
    // first charged text arrives.
    if (onPreCost && onPreCost(usedToken, true) == std::optional<bool>(false)) {
        if (client) client->deleteLater();
        co_return OpenAiAnswer::marker(OpenAiMarkers::preCostError);
    }

    const LimitParam &limits = config.limitParam;
    const int budget = (useGPT4 ? limits.gpt4TokenMaxLimit : limits.gpt35TokenMaxLimit) - usedToken;
    // The answer gets what the prompt leaves, up to the configured maximum, but at least the
    // minimum. With a limit of 4000, a prompt of 1500 and a maximum of 2000 it gets 2000; with a
    // prompt of 3900 only 100 are left, so a minimum of 500 wins and the total becomes 4400.
    const int maxTokens = std::max(std::min(budget, openAiConfig.maxTokens),
                                   useGPT4 ? limits.gpt4TokenMinLimit : limits.gpt35TokenMinLimit);
    const int total = maxTokens + usedToken;
    if (ownService) {
        // The user's own model, as chosen.
    } else if (useGPT4) {
        // The divide itself belongs to the big model: with a divide of 4000, a total of 3999 takes
        // the normal key and default, and 4000 the big ones.
        model = getModelName(
            _services.platform, _services.random,
            total < limits.gpt4BigDivide ? QStringLiteral("kGPT4ModelKey") : QStringLiteral("kGPT4ModelBigKey"),
            total < limits.gpt4BigDivide ? _services.deployment.gpt4Model : _services.deployment.gpt4BigModel);
    } else {
        model = getModelName(
            _services.platform, _services.random,
            total < limits.gpt35BigDivide ? QStringLiteral("kGPT35TurboModelKey")
                                          : QStringLiteral("kGPT35TurboBigModelKey"),
            total < limits.gpt35BigDivide ? _services.deployment.chatModel : _services.deployment.chatBigModel);
    }
    qCInfo(lcOpenAi).noquote() << "chatStream url:" << url << "useNet:" << useNet << "useGPT4:" << useGPT4
                               << "usedToken:" << usedToken << "messages:" << messages.size()
                               << "maxTokens:" << maxTokens << "model:" << model << "total:" << total;

    const QByteArray body = requestBody(model, messages, maxTokens, openAiConfig.temperature);
    // Built only now because it takes over both callbacks, and onPreCost was still needed for the
    // trial call. It lives in this coroutine's frame, so the pointer given to stream() stays valid
    // for the whole wait.
    ChatStreamRequest request(_services.toast(), messages, fee, usedToken, maxTokens, std::move(onPreCost),
                              std::move(onChatProcessing));
    // The user's own service charges nothing here; on the proxy the thinking is charged only when
    // the operators say so.
    request.setChargesReasoning(!ownService && config.chargesReasoning(currentUserId(), _services.platform));
    request.setOwnService(ownService);
    const bool sent =
        co_await _connection.stream(client, url.toUtf8(), key, body, &request, QStringLiteral("chatStream"));
    // A stop may already have deleted the client, in which case the guarded pointer is null.
    if (client) client->deleteLater();
    if (!sent) co_return OpenAiAnswer::marker(OpenAiMarkers::contentEmpty);

    const QString finalText = request.finalText();
    // The model name is appended to the marker so that the receiver can tell which model was
    // missing.
    if (finalText == OpenAiMarkers::modelNotFound) co_return OpenAiAnswer::marker(OpenAiMarkers::modelNotFound + model);
    OpenAiAnswer answer;
    answer.costTokens = request.costTokens(finalText);
    // An answer that held only thinking has no final text either and ends here; stop markers and
    // error texts are not empty and go on as the result.
    if (finalText.isEmpty()) co_return OpenAiAnswer::marker(OpenAiMarkers::contentEmpty);
    answer.showResult = finalText;
    answer.reasoning = request.reasoning();
    answer.reasoningMs = answer.reasoning.isEmpty() ? 0 : request.reasoningMs();
    co_return answer;
}

// Returns the hits as numbered lines, "1.first" then "2.second", ready to be put before the
// question. Every failure, whether thrown or an unexpected body, becomes an empty string, so the
// search cannot break the chat.
QCoro::Task<QString> OpenAiRepository::getNetContent(QString query, int maxResults) {
    try {
        const QString base = remoteConfig().getNetUrl(_services.random);
        // The query is percent-encoded so that an "&" or "#" typed by the user stays part of the
        // search text.
        const QByteArray target = base.toUtf8() + "/search?q=" + QUrl::toPercentEncoding(query) +
                                  "&max_results=" + QByteArray::number(maxResults);
        const HttpResponse response = co_await ZHttp::instance().shortClient()->get(QUrl::fromEncoded(target));
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray()) co_return QString();
        QString out;
        const QJsonArray items = doc.array();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonValue bodyValue = items.at(i).toObject().value(QLatin1String("body"));
            out += QString::number(i + 1) + QLatin1Char('.') +
                   (bodyValue.isString() ? bodyValue.toString() : compactJsonValue(bodyValue)) + QLatin1Char('\n');
        }
        co_return out;
    } catch (const std::exception &e) {
        qCDebug(lcOpenAi) << "getNetContent failed:" << e.what();
    } catch (...) {
        qCDebug(lcOpenAi) << "getNetContent failed";
    }
    co_return QString();
}

// Asks for a single token after a bare newline, which keeps the test cheap, and goes through a
// randomly picked proxy.
QCoro::Task<OpenAiAnswer> OpenAiRepository::question(QString key) {
    const QString url =
        remoteConfig().randomOneProxyUrl(_services.random, _services.deployment) + QStringLiteral("/v1/completions");
    QString body = QStringLiteral("{\"model\":");
    appendJsonString(body, _services.deployment.keyTestModel);
    body += QLatin1String(
        ",\"prompt\":\"\\n\",\"max_tokens\":1,\"temperature\":0.7,\"top_p\":1,\"frequency_penalty\":0,"
        "\"presence_penalty\":0,\"stop\":[\" Q:\",\" A:\"]}");
    HttpHeaders headers;
    headers.append({QByteArray("Authorization"), QByteArray("Bearer ") + key.toUtf8()});
    headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    const HttpResponse response = co_await ZHttp::instance().mainClient()->post(QUrl(url), body.toUtf8(), headers);
    // A body that is not JSON gives an empty object here, so it fails the checks below and not the
    // parsing.
    const QJsonObject json = QJsonDocument::fromJson(response.body).object();
    const QJsonArray choices = json.value(QLatin1String("choices")).toArray();
    const QJsonValue text = choices.isEmpty() ? QJsonValue() : choices.first().toObject().value(QLatin1String("text"));
    const QJsonValue totalTokens = json.value(QLatin1String("usage")).toObject().value(QLatin1String("total_tokens"));
    if (!text.isString()) throw KeyTestError("key test: the answer has no choices[0].text");
    // The type is checked first because toInt() would turn a missing count into 0.
    if (!totalTokens.isDouble()) throw KeyTestError("key test: the answer has no usage.total_tokens");
    OpenAiAnswer answer;
    answer.showResult = text.toString();
    answer.costTokens = totalTokens.toInt();
    co_return answer;
}

// The key passes when question() returns without throwing; its answer is not used. The catch-all
// at the end keeps exceptions from reaching the caller.
QCoro::Task<KeyCheck> OpenAiRepository::setToken(QString key) {
    try {
        co_await question(std::move(key));
        co_return KeyCheck{true, {}};
    } catch (const HttpError &e) {
        qCDebug(lcOpenAi) << "setToken failed:" << e.status() << e.message();
        // A missing test model says nothing about the key, so this case carries its own notice
        // instead of the plain failure below.
        if (ModelRefusal::isModelNotFound(e.status(), e.body()))
            co_return KeyCheck{false, ModelRefusal::notice(_services.deployment.keyTestModel)};
    } catch (const std::exception &e) {
        qCDebug(lcOpenAi) << "setToken failed:" << e.what();
    } catch (...) {
        qCDebug(lcOpenAi) << "setToken failed";
    }
    co_return KeyCheck{};
}
