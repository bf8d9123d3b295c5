// Invitation and gallery pages, sharing, codes, account changes, help messages and the request log.
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/settings/deployment_settings.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/auth_log.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"

namespace {

// encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) is percent-encoded.
QString uriEncoded(const QString &text) {
    // Qt already keeps letters, digits and - . _ ~ as they are; the second argument adds the rest
    // of the set. "a b&c" becomes "a%20b%26c". The result is plain ASCII, so fromLatin1 loses
    // nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

// The first n characters, never splitting a surrogate pair.
QString firstChars(const QString &text, int n) {
    // Sizes count UTF-16 units, not visible characters, so a character outside the basic plane
    // takes two of the n.
    if (text.size() <= n) return text;
    QString cut = text.left(n);
    // For the letter a followed by a surrogate pair and n = 2, left gives the a and half of the
    // pair. The half is dropped and "a" remains, because a lone half has no valid UTF-8 form for
    // uriEncoded to write.
    if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

}  // namespace

// A refusal by the server function returns the server's own message, while a thrown error is
// worded by commonErrorString. Both have a false status. An answer without pageData reaches
// fromJson as an empty object.
QCoro::Task<Result<InviteModel>> AppWriterRepository::queryInviteModel(QString userId) {
    try {
        const QJsonObject input{{"userId", userId}};
        const Envelope e = co_await executeEnvelope(QStringLiteral("Reward-Lumo-Coin-Page"), input);
        qCInfo(lcAuth).noquote() << "queryInviteModel user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<InviteModel>::error(e.message);
        co_return Result<InviteModel>::ok(InviteModel::fromJson(e.body.value(QLatin1String("pageData")).toObject()),
                                          e.message);
    } catch (...) {
        co_return Result<InviteModel>::error(commonErrorString(std::current_exception()));
    }
}

// Works like queryInviteModel, with isRecommend passed through for the server function to choose
// the page.
QCoro::Task<Result<AutoCodeExampleModel>> AppWriterRepository::queryAutoCodeExample(QString userId, bool isRecommend) {
    try {
        const QJsonObject input{{"userId", userId}, {"isRecommend", isRecommend}};
        const Envelope e = co_await executeEnvelope(QStringLiteral("Auto-Code-Example-Page"), input);
        qCInfo(lcAuth).noquote() << "queryAutoCodeExample user:" << userId << "code:" << e.code
                                 << "message:" << e.message;
        if (!e.ok()) co_return Result<AutoCodeExampleModel>::error(e.message);
        co_return Result<AutoCodeExampleModel>::ok(
            AutoCodeExampleModel::fromJson(e.body.value(QLatin1String("pageData")).toObject()), e.message);
    } catch (...) {
        co_return Result<AutoCodeExampleModel>::error(commonErrorString(std::current_exception()));
    }
}

QCoro::Task<Result<QString>> AppWriterRepository::autoCodeShare(QString userId, QString title, QString contentUrl,
                                                                QString mainPrompt, QString useModel, QString md5,
                                                                bool deleted) {
    try {
        // The free texts are percent-encoded before they go into the JSON, whereas useModel and
        // md5 are sent as given. The receiving function has to decode the same three fields.
        const QJsonObject input{{"userId", userId},
                                {"title", uriEncoded(title)},
                                {"contentUrl", uriEncoded(contentUrl)},
                                {"mainPrompt", uriEncoded(mainPrompt)},
                                {"useModel", useModel},
                                {"md5", md5},
                                {"deleted", deleted}};
        const Envelope e = co_await executeEnvelope(QStringLiteral("Auto-Code-Share"), input);
        qCInfo(lcAuth).noquote() << "autoCodeShare user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<QString>::error(e.message);
        // The data is empty even on success; only the status and the message carry information.
        co_return Result<QString>::ok(QString(), e.message);
    } catch (...) {
        co_return mappedFailure<QString>(std::current_exception(), QStringLiteral("requestLog"));
    }
}

// Looks the code up in the collection directly, whereas existUserCode leaves the decision to a
// server function.
QCoro::Task<Result<bool>> AppWriterRepository::verifyInvitationCode(QString code) {
    AppwriteDocumentList list;
    try {
        const QStringList queries{AppwriteClient::queryEqual(QStringLiteral("inviteCode"), code)};
        list = co_await _client->listDocuments(kDatabaseId, kInviteCodeCollection, queries);
    } catch (const AppwriteException &e) {
        co_return Result<bool>::error(QStringLiteral("连接失败，请检测网络状况，或联系维护人员！错误码: ") +
                                      QString::number(e.code()) + QStringLiteral(",错误信息: ") + e.message());
    }
    if (list.documents.isEmpty()) co_return Result<bool>::error(QStringLiteral("该邀请码无效，请重新获取！"));
    const QJsonObject doc = list.documents.first();
    // Strictly less, so a code used 4 of 5 times passes and one used 5 of 5 times is refused.
    // Missing counters read as 0, and 0 < 0 fails, so an incomplete document counts as used up.
    if (doc.value(QLatin1String("inviteCurrentTimes")).toInteger() <
        doc.value(QLatin1String("inviteMaxTimes")).toInteger())
        co_return Result<bool>::ok(true, QStringLiteral("邀请码注可用，请尽快注册！"));
    co_return Result<bool>::error(QStringLiteral("该邀请码注册数量达到上线，请重新获取！"));
}

QCoro::Task<Result<bool>> AppWriterRepository::addVipCoin(QString userId, QString code) {
    try {
        // Trimmed because a pasted code often brings spaces or a line break with it.
        const QJsonObject input{{"userId", userId}, {"lumoCoinCode", code.trimmed()}};
        const Envelope e = co_await executeEnvelope(DeploymentSettings::current().redeemFunctionId, input);
        qCInfo(lcAuth).noquote() << "addVipCoin user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<bool>::error(e.message);
        co_return Result<bool>::ok(true, e.message);
    } catch (...) {
        co_return mappedFailure<bool>(std::current_exception(), QStringLiteral("addVipCoin"));
    }
}

// The text returned has three sources: the name as the server stored it, an empty text when
// loginErrorAction took over the error, or the requested name after a toast for other errors.
QCoro::Task<QString> AppWriterRepository::updateUserName(QString name) {
    try {
        const AppwriteUser user = co_await _client->updateName(name);
        qCInfo(lcAuth).noquote() << "updateUserName user:" << user.id;
        co_return user.name;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (loginErrorAction(error, QStringLiteral("updateUserName"))) co_return QString();
        LegacyToast::error(commonErrorString(error));
        co_return name;
    }
}

QCoro::Task<Result<bool>> AppWriterRepository::changePassword(QString newPassword, QString phone) {
    try {
        // The address must be built just as registerByPhone builds it, or the function would look
        // for a different account.
        const QJsonObject input{{"email", phone + DeploymentSettings::current().mailSuffix}, {"password", newPassword}};
        const AppwriteExecution execution =
            co_await execute(DeploymentSettings::current().changePasswordFunctionId, input);
        qCInfo(lcAuth).noquote() << "changePassword status:" << execution.status;
        // This call goes through execute, not executeEnvelope, so there is no envelope code to
        // look at and the verdict rests on the execution status.
        if (execution.status == QLatin1String("failed"))
            co_return Result<bool>::error(randomOneCopywritingMessage(
                QStringLiteral("kChangePasswordErrorCKey") + QStringLiteral("failed"), QStringLiteral("修改失败!")));
        co_return Result<bool>::ok(true);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The empty text marks an error that loginErrorAction has already dealt with. Other errors
        // get a message whose key ends in the error text, so the wording can differ by error.
        if (loginErrorAction(error, QStringLiteral("changePassword"))) co_return Result<bool>::error(QString());
        co_return Result<bool>::error(randomOneCopywritingMessage(
            QStringLiteral("kChangePasswordErrorCKey") + errorText(error), QStringLiteral("修改失败!")));
    }
}

QCoro::Task<Result<QString>> AppWriterRepository::sendSmsCode(QString phone) {
    try {
        const QJsonObject input{{"phoneNumber", phone}};
        const AppwriteExecution execution = co_await execute(DeploymentSettings::current().smsFunctionId, input);
        // Text that isn't JSON parses to an empty object, so it ends in the same missing-code
        // branch as an answer without the field.
        const QJsonObject response = QJsonDocument::fromJson(execution.response.toUtf8()).object();
        const QJsonValue smsCode = response.value(QLatin1String("smsCode"));
        // Thrown so that the catch below handles it: a missing code and a failed call are then
        // uploaded and worded in one place. The status goes into the text to show how the
        // execution ended.
        if (!smsCode.isString())
            throw AppwriteException(
                QStringLiteral("No code in the answer (status ") + execution.status + QLatin1Char(')'), 0,
                QStringLiteral("sms_missing"));
        qCInfo(lcAuth).noquote() << "sendSmsCode: code sent";
        co_return Result<QString>::ok(smsCode.toString());
    } catch (...) {
        const QString text = errorText(std::current_exception());
        LegacyLoggingUploader::onError(QStringLiteral("sendSmsCode"), text);
        co_return Result<QString>::error(
            randomOneCopywritingMessage(QStringLiteral("kSmsSendErrorCKey") + text, QStringLiteral("验证码发送失败!")));
    }
}

// Success means that the execution call came back without throwing. Ending the local session isn't
// part of this method.
QCoro::Task<Result<bool>> AppWriterRepository::deleteUser(QString userId) {
    try {
        const QJsonObject input{{"userId", userId}};
        co_await execute(DeploymentSettings::current().deleteUserFunctionId, input);
        qCInfo(lcAuth).noquote() << "deleteUser user:" << userId;
        co_return Result<bool>::ok(true);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (loginErrorAction(error, QStringLiteral("deleteUser"))) co_return Result<bool>::error(QString());
        co_return Result<bool>::error(randomOneCopywritingMessage(
            QStringLiteral("kDeleteUserErrorCKey") + errorText(error), QStringLiteral("删除失败!")));
    }
}

void AppWriterRepository::requestSystemMessageAndFill() {
    // The switch is asked for the current user, so the user id must be set beforehand; umengLogin
    // does that before afterLogin leads here.
    if (!remoteConfig().funcEnable(QStringLiteral("EnableSystemMessageRequest"), currentUserId(),
                                   {.defaultValue = false}))
        return;
    Preferences &sp = appPreferences();
    // The newer of the last recorded version and the one built into the app counts as applied.
    // With 3 recorded and 5 built in, a remote version of 5 asks for nothing and 6 starts a fetch.
    const qint64 applied =
        std::max<qint64>(sp.getInt(QString::fromLatin1(kSystemMessageVersionKey), 0), kLocalSystemMessageVersion);
    const int version = remoteConfig().systemMessageVersion;
    if (applied >= version) return;
    // Detached, so the login that led here isn't held up by the request.
    xingyu::detach(systemMessageAndFill(version), "requestSystemMessageAndFill");
}

QCoro::Task<> AppWriterRepository::systemMessageAndFill(int version) {
    const SystemMessageFetch fetch = co_await fetchSystemMessage(currentUserId(), appVersion());
    // Without a usable list the messages in place are left alone and no version is recorded, so a
    // later login asks again.
    if (!fetch.result.status || !fetch.result.data) co_return;
    fillSystemMessage(*fetch.result.data);
    // Recorded only once the remote list itself came and was stored: a cached or built-in list
    // standing in for a failed call leaves the version to be asked again.
    if (fetch.fetched) appPreferences().setInt(QString::fromLatin1(kSystemMessageVersionKey), version);
}

// For callers that need only the list: whether it came from the server or from a fallback is
// dropped here.
QCoro::Task<Result<QList<SystemMessage>>> AppWriterRepository::systemMessage(QString userId, QString version) {
    co_return (co_await fetchSystemMessage(std::move(userId), std::move(version))).result;
}

// Takes the list from the first source that has one: the server, the copy cached in preferences,
// then the list built into the app. The fetched flag tells systemMessageAndFill whether the server
// itself answered.
QCoro::Task<AppWriterRepository::SystemMessageFetch> AppWriterRepository::fetchSystemMessage(QString userId,
                                                                                             QString version) {
    using R = Result<QList<SystemMessage>>;
    Preferences &sp = appPreferences();
    // The cached copy is loaded before the call, so it is already in place if the call throws or
    // is refused.
    QString text = sp.getString(QString::fromLatin1(kSystemMessageKey));
    QString message;
    bool fetched = false;
    try {
        const QJsonObject input{{"userId", userId}, {"platform", appPlatform().os()}, {"currentVersion", version}};
        const Envelope e = co_await executeEnvelope(QStringLiteral("System-Message"), input);
        qCInfo(lcAuth).noquote() << "systemMessage user:" << userId << "code:" << e.code << "message:" << e.message;
        message = e.message;
        // A refusal keeps the cached text, though the server's message is still passed on with the
        // result. Only a good answer replaces the cache.
        if (e.ok()) {
            text = QString::fromUtf8(
                QJsonDocument(e.body.value(QLatin1String("messageList")).toArray()).toJson(QJsonDocument::Compact));
            sp.setString(QString::fromLatin1(kSystemMessageKey), text);
            fetched = true;
        }
    } catch (...) {
        // Logged and not returned, because the cached or built-in list can still serve.
        qCDebug(lcAuth).noquote() << "systemMessage failed:" << errorText(std::current_exception());
    }
    // Reached with an empty text only if neither server nor cache gave one. An empty list from the
    // server is the text "[]", so it counts as an answer and isn't replaced by the built-in list.
    if (text.isEmpty()) text = builtInSystemMessageJson();
    if (text.isEmpty()) {
        LegacyLoggingUploader::onError(QStringLiteral("systemMessage"), QStringLiteral("empty system message list"));
        co_return SystemMessageFetch{R::error(message), false};
    }
    try {
        // Parsing can throw, whichever source the text came from; then the result is an error and
        // fetched is false, so the version isn't recorded.
        co_return SystemMessageFetch{R::ok(SystemMessage::listFromJsonText(text), message), fetched};
    } catch (const std::exception &e) {
        LegacyLoggingUploader::onError(QStringLiteral("systemMessage"), QString::fromUtf8(e.what()));
        co_return SystemMessageFetch{R::error(message), false};
    }
}

// Chooses between two server functions: one takes the cost together with question and answer, the
// other only the figures. If either text is empty, the shorter form is used.
QCoro::Task<Result<QString>> AppWriterRepository::requestLog(qint64 cost, double multiple, bool useGPT4, QString userId,
                                                             QString question, QString answer, QString sessionId) {
    try {
        Envelope e;
        if (!question.isEmpty() && !answer.isEmpty()) {
            const int length = remoteConfig().networkParam.requestLogLength;
            // The first log form names the model itself, looked up by key with a fixed fallback
            // name. The short form below sends only the useGPT4 flag.
            const QString model =
                useGPT4 ? getModelName(QStringLiteral("kGPT4ModelKey"), QStringLiteral("gpt-4-0613"))
                        : getModelName(QStringLiteral("kGPT35TurboModelKey"), QStringLiteral("gpt-3.5-turbo-0613"));
            // The texts are cut before they are encoded, because encoding lengthens them: one
            // common Chinese character is three UTF-8 bytes and becomes nine characters. Cutting
            // afterwards could also split a percent escape. The limit therefore applies to the
            // original text, and the request can be several times longer.
            const QJsonObject input{{"cost", cost},
                                    {"multiple", multiple},
                                    {"model", model},
                                    {"userId", userId},
                                    {"question", uriEncoded(firstChars(question, length))},
                                    {"answer", uriEncoded(firstChars(answer, length))},
                                    {"sessionId", sessionId}};
            e = co_await executeEnvelope(QStringLiteral("New-Request-Log"), input);
        } else {
            const QJsonObject input{{"cost", cost}, {"multiple", multiple}, {"useGPT4", useGPT4}, {"userId", userId}};
            e = co_await executeEnvelope(QStringLiteral("Request-Log"), input);
        }
        qCInfo(lcAuth).noquote() << "requestLog user:" << userId << "code:" << e.code << "message:" << e.message;
        if (!e.ok()) co_return Result<QString>::error(e.message);
        co_return Result<QString>::ok(QString(), e.message);
    } catch (...) {
        co_return mappedFailure<QString>(std::current_exception(), QStringLiteral("requestLog"));
    }
}
