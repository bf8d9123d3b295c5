#pragma once

// The app's four controllers against a running demo stack, started as the app starts them: the
// start-up controller opens a database in a folder of its own and loads the configuration from
// the stack, the login controller registers with an SMS code, then the user and chat controllers
// are initialised for the logged-in user (or a visitor). Time-outs are shortened for tests.

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <variant>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/send_message.h"
#include "app/config/app_bloc.h"
#include "app/config/app_repository_impl.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/toast_sink.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "app/storage/db/message_po.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "support/coro_test.h"
#include "support/process_services.h"
#include "support/test_services.h"

// The services installed for the test process, for the parts that take them by constructor.
inline AppServices installedServices() {
    return processServices();
}

class AppSession {
public:
    static inline const QString kPassword = QStringLiteral("demo-pass-123");

    ~AppSession() {
        chat.reset();
        user.reset();
        auth.reset();
        if (app) waitInCleanup(testLocalDb().closeDb());
    }

    // Fresh globals and the start-up controller; false when start-up did not finish initialised.
    bool start(const DeploymentSettings &deployment) {
        resetTestProcess();
        installTestDeployment(deployment);
        setAppClock(std::make_shared<SystemClock>());
        setAppPreferences(std::make_shared<MemoryPreferences>());
        setAppPlatform(std::make_shared<FixedPlatformInfo>(QStringLiteral("linux")));
        setAppToastSink(toasts);
        if (!data.isValid()) return false;
        appRepository = std::make_unique<AppRepositoryImpl>(processServices());
        app = std::make_unique<AppBloc>(appRepository.get(), data.path());
        waitForRethrow(app->initApp(), std::chrono::seconds(20));
        if (app->state().initialized != true) return false;
        NetworkParam network = remoteConfig().networkParam;
        network.resendDelay = 0;
        network.streamRequestTimeOutMil = 3000;
        network.streamReceiveTimeOutMil = 800;
        setRemoteConfig(remoteConfig().copyWith({.networkParam = network}));
        repository = std::make_unique<AppWriterRepository>(processServices());
        repository->setDelays({std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
        repository->initAppWriter();
        auth = std::make_unique<AuthBloc>(processServices(), repository.get());
        return true;
    }

    // Registration with the SMS code through the login controller, then the user and chat
    // controllers for the new account. The account's id, or "" when any step failed.
    QString registerAndLogIn(const QString &phone) {
        const Result<QString> sms = waitForRethrow(repository->sendSmsCode(phone), std::chrono::seconds(10));
        if (!sms.status || !sms.data) return {};
        auth->add(AuthRegisterByPhone{phone, kPassword, *sms.data, {}});
        const auto settled = [this] {
            return std::holds_alternative<AuthSuccess>(auth->state()) ||
                   std::holds_alternative<AuthFailure>(auth->state());
        };
        if (!QTest::qWaitFor(settled, 20000)) return {};
        const auto *success = std::get_if<AuthSuccess>(&auth->state());
        if (!success) return {};
        const AuthResult account = success->result;
        setCurrentUserId(account.userId);
        startControllers(UserBloc::loggedInState(account));
        return account.userId;
    }

    // The user and chat controllers for a visitor whose own key is stored.
    void startVisitor(const QString &key) {
        setCurrentUserId({});
        appPreferences().setString(UserBloc::kPrivateKeyKey, testDeployment().cipher().encrypt(key));
        startControllers(VisitorState{});
    }

    // The services start() installed, as one struct.
    static AppServices services() {
        return AppServices{appPlatform(),      appClock(),    appRandom(),      appPreferences(), appToastSink(),
                           appAnalyticsSink(), testLocalDb(), testDeployment(), appSecrets(),     appConfigCache()};
    }
    ChatLogicContext context() const {
        return {.userBloc = user.get(), .aiChatBloc = chat.get(), .appWriterRepository = repository.get()};
    }
    Message last() const {
        const MessageList &live = chat->state().session.messages;
        return live.isEmpty() ? Message{} : live.last();
    }
    QList<MessagePo> storedRows() const { return waitForRethrow(testLocalDb().messageDao().search(chat->sessionId())); }
    qint64 shownCoins() const { return std::get<UserAuthState>(user->state()).performance.coin; }

    QTemporaryDir data;
    std::shared_ptr<RecordingToastSink> toasts = std::make_shared<RecordingToastSink>();
    std::unique_ptr<AppRepositoryImpl> appRepository;
    std::unique_ptr<AppBloc> app;
    std::unique_ptr<AppWriterRepository> repository;
    std::unique_ptr<AuthBloc> auth;
    std::unique_ptr<UserBloc> user;
    std::unique_ptr<AiChatBloc> chat;

private:
    void startControllers(UserState start) {
        chat = std::make_unique<AiChatBloc>(services(), repository.get());
        waitForRethrow(chat->init());
        user = std::make_unique<UserBloc>(processServices(), repository.get());
        waitForRethrow(user->init(std::move(start)), std::chrono::seconds(10));
    }
};
