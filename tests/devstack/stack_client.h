/*
 * Blocking helpers that let a test drive a demo stack through plain HTTP or the product's
 * repositories. A test calls reset(), then startStack(), which installs the stack's deployment,
 * then useStack(), which loads the configuration from it; accounts and questions come after that.
 * Deployment, configuration and current user are process-wide, so two clients in one process share
 * them.
 */
#pragma once

// The product's own clients against a running demo stack, for the end-to-end tests: the app
// pointed at a stack, the configuration loaded from it, accounts registered with an SMS code and
// questions asked of its model.

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <variant>

#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app/config/remote_config_decoder.h"
#include "app/config/request_change.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/toast_sink.h"
#include "authentication/repository/app_writer_repository.h"
#include "app_session.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/user/user_bloc.h"
#include "stack_process.h"
#include "support/coro_test.h"
#include "support/process_services.h"

// Waits up to ten seconds while events keep running, which the reply needs to make progress. With
// no HTTP response the status is 0, because the missing attribute converts to 0.
inline QByteArray httpGet(const QString &url, int *status = nullptr) {
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000)) reply->abort();
    if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

inline int httpPost(const QString &url, const QJsonObject &body) {
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Aborting finishes the reply, so the status can be read at once; it is 0 if no response had
    // arrived.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000)) reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

class StackClient {
public:
    // Fresh globals for a test: the machine's clock, preferences in memory, a Linux desktop.
    void reset() {
        resetTestProcess();
        setAppClock(std::make_shared<SystemClock>());
        setAppPreferences(std::make_shared<MemoryPreferences>());
        setAppPlatform(std::make_shared<FixedPlatformInfo>(QStringLiteral("linux")));
        // A new sink on each reset, so toasts recorded by an earlier test are not in it.
        toasts = std::make_shared<RecordingToastSink>();
        setAppToastSink(toasts);
    }

    // A stack on a block of its own, and the app pointed at it.
    bool startStack(StackProcess &stack, const QString &dataDir) {
        if (!stack.start(dataDir)) return false;
        // Only after a successful start, since the stack picks its ports itself and the settings
        // are made from the port base learned then.
        installTestDeployment(stack.deployment());
        return true;
    }

    // The app's start: the configuration document from the fallback store, decoded by the product.
    void useStack() {
        const QString document =
            waitForRethrow(RequestChange::initRequest(&appConfigCache(), &testDeployment()), std::chrono::seconds(10));
        const std::optional<GlobalRemoteConfig> config =
            RemoteConfigDecoder(testDeployment(), appPlatform().isIOS(), appRandom())
                .tryApply(remoteConfig(), document);
        // A failed check returns from this helper only, not from the calling test, which runs on.
        // It also keeps an empty config from being dereferenced below.
        QVERIFY2(config.has_value(), qPrintable(document));
        QCOMPARE(config->proxyUrlList, QStringList{testDeployment().proxyUrl});
        QCOMPARE(config->projectServer, testDeployment().backendEndpoint);
        QCOMPARE(config->autoCodeParam.shareBaseUrl, testDeployment().shareBaseUrl);
        // The time-outs change in a copy and the global is replaced last, so a failed check above
        // leaves the earlier configuration in place.
        NetworkParam network = config->networkParam;
        network.streamRequestTimeOutMil = 3000;
        network.streamReceiveTimeOutMil = 800;
        setRemoteConfig(config->copyWith({.networkParam = network}));
    }

    // Returns an empty string when the code is refused or is not six digits, or when registration
    // does not end in AuthSuccess; result is then left untouched. Success also makes the new
    // account the process's current user, so registering a second one switches users.
    QString registerAccount(AppWriterRepository &repo, const QString &phone, const QString &inviteCode = {},
                            AuthResult *result = nullptr) {
        const Result<QString> sms = waitForRethrow(repo.sendSmsCode(phone), std::chrono::seconds(10));
        // A missing code becomes an empty string, which the pattern rejects.
        if (!sms.status ||
            !QRegularExpression(QStringLiteral("^\\d{6}$")).match(sms.data.value_or(QString())).hasMatch())
            return {};
        const AuthState state =
            waitForRethrow(repo.registerByPhone(inviteCode, phone, AppSession::kPassword), std::chrono::seconds(20));
        const auto *ok = std::get_if<AuthSuccess>(&state);
        if (!ok) return {};
        if (result) *result = ok->result;
        setCurrentUserId(ok->result.userId);
        return ok->result.userId;
    }

    // The question is used only when messages is empty; a caller passing a conversation must put
    // the question in it. Each call has its own repository, so earlier turns count only if passed
    // in.
    OpenAiAnswer ask(const QString &question, const QString &key, bool useNet = false, bool useGPT4 = false,
                     ChatContext messages = {}) {
        OpenAiRepository repo(installedServices());
        if (messages.isEmpty()) messages = {ChatEntry::user(question)};
        // Progress is ignored and only the final answer is returned. The proxy is the first in the
        // loaded configuration, so the list must not be empty.
        return waitForRethrow(
            repo.chatStream(
                OpenAiConfig{}, [](int, bool) -> std::optional<bool> { return true; }, [](const ChatProgress &) {},
                messages, remoteConfig().proxyUrlList.first(), key, false, useGPT4, useNet),
            std::chrono::seconds(30));
    }

    // Null until reset(); after that, the same object the app's toasts go to, so a test can read
    // them here.
    std::shared_ptr<RecordingToastSink> toasts;
};
