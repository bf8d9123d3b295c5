// Failure handling of a chat request: what the user sees, whether the question is sent again,
// whether a fresh server key is fetched and whether the next request goes to another proxy.
#include "ai_chat/logic/chat_failure_handler.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "ai_chat/logic/chat_log.h"
#include "ai_chat/logic/chat_session_store.h"
#include "ai_chat/logic/private_endpoint.h"
#include "ai_chat/model/model_refusal.h"
#include "app/config/global_remote_config.h"
#include "app/config/proxy_choice.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/storage/db/db_error.h"
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"
#include "zhttp/http_error.h"

namespace {

// Put before a notice when the question went out with GPT4 on. handleRequestError adds it for
// status 401 and 429, handleStreamRequestError for a missing model and for its general text.
const QString kGPT4Prefix = QStringLiteral("GPT4暂不可用! ");
// %1 takes what follows the modelNotFound prefix in a stream marker.
const QString kOwnModelGone = QStringLiteral("你的模型服务不再提供模型「%1」，请在「密钥设置」中重新选择模型后再问。");
const QString kResendToast = QStringLiteral("问题有点复杂, 小屿正在努力思考, 再等会儿吧!");

// What classify() made of an exception. Status 1 stands for "no HTTP status", so a failure without
// a response matches none of the status comparisons in handleRequestError. The keyError flag leads
// to a fresh key, retry to sending the same question again, and text is what is stored when
// neither happens.
struct Classified {
    int status = 1;
    bool keyError = false;
    bool retry = false;
    QString text;
};

// Rethrows the stored exception to pick the case by its type. The first matching handler wins, so
// the specific types must stay above std::exception. The caller refines the result further for
// statuses 400, 401, 429 and 504.
Classified classify(std::exception_ptr error) {
    Classified c;
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &e) {
        if (e.hasResponse()) {
            c.status = e.status();
            // A body that is not a JSON object gives an empty object here, so the type is empty
            // and keyError stays false.
            const QJsonObject body = QJsonDocument::fromJson(e.body()).object();
            const QString type = body.value(QLatin1String("error")).toObject().value(QLatin1String("type")).toString();
            // A 404 counts as a key problem only together with this error type. Statuses 401 and
            // 429 are added by handleRequestError, whatever their body says.
            c.keyError = c.status == 404 && type == QLatin1String("invalid_request_error");
            if (ModelRefusal::isModelNotFound(c.status, e.body())) {
                // The model is not offered: no other key would help.
                c.keyError = false;
                c.text = ModelRefusal::notice(ModelRefusal::modelNamed(e.body()));
                return c;
            }
            c.text = e.kind() == HttpError::Kind::Timeout
                         ? QStringLiteral("当前请求连接超时，请稍后重试，或在 [我的] 界面设置代理。")
                         : QStringLiteral("服务器请求异常，请联系开发人员，错误编码: ") + QString::number(c.status) +
                               QStringLiteral(", 错误信息: ") + e.responseText();
        } else {
            // No response arrived, so nothing speaks against the question itself and it may go out
            // again. The text is seen only if no resend is possible, for example for a visitor.
            c.retry = true;
            c.text = QStringLiteral("请将错误信息反馈给开发者: ") + e.message();
        }
    } catch (const DbError &e) {
        // The local store, not the server: a full disk or a folder without the right to write.
        c.text = AiChatBloc::kAnswerNotWritableText + QStringLiteral(" (") + e.driverText() + QStringLiteral(")");
    } catch (const std::exception &e) {
        // The type says nothing more here, so a timeout can be told apart only by the wording of
        // the message.
        const QString text = QString::fromUtf8(e.what());
        c.text = text.contains(QLatin1String("Connection timed out"))
                     ? QStringLiteral("请求超时, 请更换网络或者稍后重试。")
                     : QStringLiteral("服务器请求异常，请联系开发人员。错误信息: ") + text;
    } catch (...) {
        c.text = QStringLiteral("服务器请求异常，请联系开发人员。错误信息: unknown error");
    }
    return c;
}

// A stop reaches this code either as an HttpError of kind Cancelled or as an exception with the
// closed-connection text. Both are the end of a stopped send and not a failure, so no error notice
// may replace the partial answer.
bool isCancel(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &e) {
        return e.kind() == HttpError::Kind::Cancelled ||
               e.message() == QLatin1String("Connection closed before full header was received");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()) == QLatin1String("Connection closed before full header was received");
    } catch (...) {
        return false;
    }
}

// The proxy host as users may see it: no scheme, no service domain.
QString proxyHost(QString host, const QString &serviceDomainSuffix) {
    // QString::remove takes out every occurrence, wherever it stands, so neither the domain needs
    // to be at the end nor the scheme at the start.
    if (!serviceDomainSuffix.isEmpty()) host.remove(serviceDomainSuffix);
    host.remove(QStringLiteral("https://"));
    host.remove(QStringLiteral("http://"));
    return host;
}

}  // namespace

// The chat and the store are kept as references, so both must outlive this handler and every
// coroutine it has started.
ChatFailureHandler::ChatFailureHandler(AppServices services, AiChatBloc &chat, ChatSessionStore &store)
    : _services(services), _chat(chat), _store(store) {}

QString ChatFailureHandler::withoutServiceDomain(QString text) const {
    const QString &suffix = _services.deployment.serviceDomainSuffix;
    if (!suffix.isEmpty()) text.remove(suffix);
    return text;
}

// The notices of both handlers pass through here, which is what keeps the service domain out of
// them. A new notice should be stored this way too and not by calling the store directly.
void ChatFailureHandler::storeNotice(const QString &text) {
    _store.saveLast(Message::system(withoutServiceDomain(text), MsgStatus::error), false);
}

// Draws a proxy URL, sorts out a cancel, classifies the error, then tries one way on: a plain
// resend, a resend with a fresh key, or a stored notice. The arguments are taken by value because
// the coroutine still needs them after its co_awaits, when the caller's own objects may be gone.
QCoro::Task<> ChatFailureHandler::handleRequestError(UserState userState, std::exception_ptr error,
                                                     AiChatBloc::OnResend onResend, QString question,
                                                     bool usePrivateKey, QString key, bool useGPT4) {
    // Done ahead of all the returns below, so the drawn URL is already in the preferences when
    // onResend starts the next request.
    _services.preferences.setString(AiChatBloc::kDynamicProxyUrlSpKey,
                                    remoteConfig().randomOneProxyUrl(_services.random, _services.deployment));
    if (isCancel(error)) {
        // No callback is passed, so a request that was stopped by an exception gets no stop
        // charge.
        handleCancel();
        co_return;
    }
    Classified c = classify(error);
    // Status 400 sets neither flag, so it ends in this notice. Statuses 401 and 429 ask for a
    // fresh key, and 504 joins the failures without a response, where the same question is simply
    // tried again.
    if (c.status == 400) {
        c.text = QStringLiteral(
            "上下文容量已满，请 <右上角, 清空对话记录> 或者 <左上角, 关闭上下文对话> 或者 <降低问题复杂度>");
    } else if (c.status == 401 || c.status == 429) {
        c.keyError = true;
        if (usePrivateKey) c.text = QStringLiteral("Key出错请检查账号状态和账号余额！！");
    } else if (c.status == 504) {
        c.retry = true;
    }
    qCDebug(lcChatSend).noquote() << "_handleRequestError status:" << c.status << "keyError:" << c.keyError
                                  << "retry:" << c.retry;

    const auto *user = std::get_if<UserAuthState>(&userState);
    // The user's own service: its key is neither reported to the backend nor replaced by the service's.
    if (c.keyError && PrivateEndpoint::forState(_services.preferences, userState)) c.keyError = false;
    // Both ways on need a logged-in user and a callback. With an empty onResend, or for a visitor,
    // even a retryable failure ends in the notice below.
    if (user && onResend && (c.keyError || c.retry)) {
        // Retry is looked at before keyError, so a failure with both flags is resent with the key
        // at hand and no key is fetched.
        if (c.retry) {
            _services.toast().success(kResendToast);
            onResend(user->usePrivateKey ? user->aiKeyState.value : user->serverKeyState.value, question, true);
            co_return;
        }
        // The failing key is reported with its status before another is requested. For example, a
        // 429 sends the key with 429 to the backend, then asks for a new key of the same GPT4
        // setting and resends the question with it.
        co_await _chat.appWriterRepository()->invalidAIAccount(key, c.status);
        const Result<QString> fresh = co_await _chat.appWriterRepository()->requestKey(useGPT4);
        // A key can be missing in three ways: a failed status, no data, or an empty string. Each
        // of them falls through to the notice, whose text then replaces the classified one.
        if (fresh.status && fresh.data && !fresh.data->isEmpty()) {
            onResend(*fresh.data, question, false);
            co_return;
        }
        c.text = QStringLiteral("网络不稳定，请重试!");
    }
    // The status is still the original one here, so a GPT4 question that met a 429 and got no
    // fresh key shows the prefix followed by the network text.
    const QString prefix = useGPT4 && (c.status == 401 || c.status == 429) ? kGPT4Prefix : QString();
    storeNotice(prefix + c.text);
}

// Works through the markers as a chain of early returns: cancel, missing model, fresh key, resend
// of an empty answer. Only what is left gets a text chosen and stored. With an empty onResend both
// resend branches are passed over, which is how a question that may not be sent again reaches its
// notice.
QCoro::Task<> ChatFailureHandler::handleStreamRequestError(QString marker, UserState userState,
                                                           AiChatBloc::OnResend onResend, QString question,
                                                           bool useGPT4, OnErrorFinal onErrorFinal) {
    _services.analytics().onError(QStringLiteral("_handleStreamRequestError"), marker);
    qCInfo(lcChatSend).noquote() << "_handleStreamRequestError" << marker;
    if (marker == OpenAiMarkers::cancel) {
        // This is the one path that hands onErrorFinal on. Every other marker drops it, so a
        // failed stream triggers no stop charge.
        handleCancel(std::move(onErrorFinal));
        co_return;
    }
    const bool ownService = PrivateEndpoint::forState(_services.preferences, userState).has_value();
    if (marker.startsWith(OpenAiMarkers::modelNotFound) && ownService) {
        // The user's service no longer offers the chosen model: only the user can choose another.
        storeNotice(kOwnModelGone.arg(marker.mid(OpenAiMarkers::modelNotFound.size())));
        co_return;
    }
    if (marker.startsWith(OpenAiMarkers::modelNotFound)) {
        // Not the key's fault and not the network's: neither a fresh key nor another proxy helps.
        storeNotice((useGPT4 ? kGPT4Prefix : QString()) +
                    ModelRefusal::notice(marker.mid(OpenAiMarkers::modelNotFound.size())));
        co_return;
    }
    const bool loggedIn = std::holds_alternative<UserAuthState>(userState);
    // A fresh key of the service is no key for the user's own service.
    if (marker == OpenAiMarkers::invalidApiKey && loggedIn && onResend && !ownService) {
        const Result<QString> fresh = co_await _chat.appWriterRepository()->requestKey(useGPT4);
        // Without a usable fresh key the code runs on to the general notice, as the remaining
        // branches do not name this marker.
        if (fresh.status && fresh.data && !fresh.data->isEmpty()) {
            onResend(*fresh.data, question, true);
            co_return;
        }
    }
    if (marker == OpenAiMarkers::contentEmpty && onResend) {
        _services.toast().success(randomOneCopywritingMessage(_services.platform, _services.random,
                                                              QStringLiteral("kStreamResendCKey"), kResendToast));
        onResend(QString(), question, true);
        co_return;
    }

    // One copy serves both the security mode decision and the drawing of the next proxy URL, so
    // the two rest on the same configuration.
    const GlobalRemoteConfig config = remoteConfig();
    QString text =
        (useGPT4 ? kGPT4Prefix : QString()) + QStringLiteral("服务器请求异常，请联系开发人员。错误: ") + marker;
    // A remote text for this marker takes the place of the general one, GPT4 prefix included. The
    // four markers handled below choose their text once more, so this result lasts only for the
    // others.
    if (const auto remote = randomOneErrorMessageNoDefault(_services.platform, _services.random, marker);
        remote && !remote->answer.isEmpty())
        text = remote->answer;
    if (marker == OpenAiMarkers::contentEmpty) {
        const ProxyChoice proxies = proxyChoice(config);
        const QString host = proxyHost(proxies.getProxyUrl(useGPT4), _services.deployment.serviceDomainSuffix);
        if (proxies.usedSecurityMode()) {
            text = randomOneCopywritingMessage(
                _services.platform, _services.random, marker,
                host + QStringLiteral(
                           ", 无法访问星屿服务器，可以尝试到 <我的页面> 关闭 <安全模式> 或者 <切换网络，重启APP>"));
            // The automatic security mode did not help: leave it.
            _services.preferences.setBool(AiChatBloc::kAutoEnableSecuritySpKey, false);
            _services.preferences.setInt(AiChatBloc::kAutoEnableSecurityTimeSpKey, _services.clock.nowMs());
        } else {
            proxies.touchSecurityMode(_services.clock);
            text = randomOneCopywritingMessage(
                _services.platform, _services.random, marker,
                host + QStringLiteral(
                           ", 无法访问星屿服务器，可以尝试到 <我的页面> 切换到 <安全模式> 或者 <切换网络，重启APP>"));
        }
    } else if (marker == OpenAiMarkers::contextFull) {
        text = randomOneErrorMessage(
            _services.platform, _services.random, marker,
            QStringLiteral(
                "上下文容量已满，请 <右上角, 清空对话记录> 或者 <左上角, 关闭上下文对话> 或者 <降低问题复杂度> ~"));
    } else if (marker == OpenAiMarkers::connectTimeout) {
        text = randomOneErrorMessage(_services.platform, _services.random, marker,
                                     QStringLiteral("请求超时, 请更换网络或者稍后重试 ~"));
    } else if (marker == OpenAiMarkers::preCostError) {
        text = randomOneErrorMessage(
            _services.platform, _services.random, marker,
            QStringLiteral("当前屿值不足以支撑当前问题，请 <清空上下文> 或 <关闭GPT4> 或 <充值永久屿值> 或 "
                           "<明天再来体验>，Android/Windows/Mac 已支持充值 ~"));
    }
    // A full context and a balance that is too low depend on the conversation and the account.
    // Another proxy would change neither, so the stored URL is left as it is.
    if (marker != OpenAiMarkers::contextFull && marker != OpenAiMarkers::preCostError)
        _services.preferences.setString(AiChatBloc::kDynamicProxyUrlSpKey,
                                        config.randomOneProxyUrl(_services.random, _services.deployment));
    storeNotice(text);
}

void ChatFailureHandler::handleCancel(OnErrorFinal onErrorFinal) {
    // Called before the message is saved again, because the callback of the send pipeline reads
    // the cost and content of the last message to work out the stop charge.
    if (onErrorFinal) onErrorFinal(true);
    const MessageList &messages = _chat.state().session.messages;
    // Without a message there is no partial answer to keep, and last() must not be called on an
    // empty list.
    if (messages.isEmpty()) return;
    // The partial answer stays and is typed out; typeDone makes it a success.
    _store.saveLast(messages.last().copyWith({.status = MsgStatus::typing}), false);
}

ProxyChoice ChatFailureHandler::proxyChoice(const GlobalRemoteConfig &config) const {
    return ProxyChoice(config, _services.preferences, _services.random, _services.platform, _services.deployment);
}
