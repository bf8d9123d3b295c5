#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <memory>
#include <optional>

#include "ai_chat/logic/send_message.h"
#include "app/config/app_repository_impl.h"
#include "authentication/model/auth_state.h"
#include "ai_chat/view_model/chat_page_model.h"
#include "cli/cli_options.h"
#include "word/app_wiring.h"

class AppBloc;
class AuthBloc;
class UserBloc;
class AiChatBloc;
class AppWriterRepository;

// A configuration problem found before the controllers start (exit code 2).
class CliConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process's controllers and relations, shared with the window (BlocWrapper, AppRelations); the
// terminal has no screens, so its navigator only records that the start is over.
class CliApp : public QObject, private Navigator {
    Q_OBJECT
public:
    explicit CliApp(CliOptions options, QObject *parent = nullptr);
    ~CliApp() override;

    // Data folder, deployment settings, platform and sinks; throws CliConfigError.
    void configure();
    // Start-up; false (with a message printed) when initialisation failed.
    QCoro::Task<bool> start();

    const CliOptions &options() const { return _options; }
    // The process's services, as the wiring built them.
    AppServices services() const { return _wrapper->services(); }
    AppBloc &appBloc() const { return _wrapper->appBloc(); }
    AuthBloc &authBloc() const { return _wrapper->authBloc(); }
    UserBloc &userBloc() const { return _wrapper->userBloc(); }
    AiChatBloc &aiChatBloc() const { return _wrapper->aiChatBloc(); }
    AppWriterRepository &repository() const { return _wrapper->repository(); }
    AppRepositoryImpl &appRepository() { return _wrapper->appRepository(); }
    AppRelations &relations() const { return *_relations; }
    ChatPageModel &pageModel() const { return *_pageModel; }
    QString dataDir() const { return _wrapper->dataDir(); }
    AutoCodeShare &autoCodeShare() const { return _wrapper->autoCodeShare(); }

    // Whether an answer is being requested or typed out.
    bool busy() const;
    // The logged-in user's id, "" for a visitor.
    QString userId() const;

    // sendMessage, then waits (bounded) until the answer has finished typing out.
    QCoro::Task<> send(QString text);
    // Sends a login or registration as its page does and waits for the final state (not
    // AuthLoading) and for the user state that follows it.
    QCoro::Task<AuthState> authAndWait(AuthEvent event);
    // "退出登录" and its relations; waits until the visitor state stands.
    QCoro::Task<> logout();

    // The chat page's switch rules with their toasts; which: context, gpt4, net, ravo. With a
    // conversation on the page, the ravo question is answered "清空": the page starts afresh.
    QCoro::Task<bool> toggle(QString which);
    // The save-conversation flow, the title given instead of asked ("" takes the prefilled one):
    // false (toast) when there is nothing to save.
    QCoro::Task<bool> save(QString title);
    // "请输入内容,预计花费…" as the input bar shows it.
    QString inputHint() const;

private:
    void connectEvents();
    void showHome() override {}
    void showLogin() override;
    void showHomeAfterLogin() override {}
    // Waits (bounded) until the relations' own work has ended.
    QCoro::Task<> relationsIdle();

    CliOptions _options;
    std::unique_ptr<BlocWrapper> _wrapper;
    std::unique_ptr<AppRelations> _relations;
    std::unique_ptr<ChatPageModel> _pageModel;
    QString _saveTitle;
    bool _initFailed = false;
};
