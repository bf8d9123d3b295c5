#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <memory>
#include <optional>

#include "ai_chat/logic/send_message.h"
#include "app/config/app_repository_impl.h"
#include "authentication/bloc/auth_state.h"
#include "cli/cli_options.h"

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

// The process's controllers, created and started as the GUI's start-up does: AppBloc (initApp),
// then the auth check (InitAppAuth), the visitor user state and the chat state; the first auth
// result decides the user state. Also keeps the two relations a terminal needs (a login result
// sets the user state; a visitor's verified key marks the key as present).
class CliApp : public QObject {
    Q_OBJECT
public:
    explicit CliApp(CliOptions options, QObject *parent = nullptr);
    ~CliApp() override;

    // Data folder, deployment settings, platform and sinks; throws CliConfigError.
    void configure();
    // Start-up; false (with a message printed) when initialisation failed.
    QCoro::Task<bool> start();

    const CliOptions &options() const { return _options; }
    AppBloc &appBloc() const { return *_appBloc; }
    AuthBloc &authBloc() const { return *_authBloc; }
    UserBloc &userBloc() const { return *_userBloc; }
    AiChatBloc &aiChatBloc() const { return *_aiChatBloc; }
    AppWriterRepository &repository() const { return *_repository; }
    AppRepositoryImpl &appRepository() { return _appRepository; }
    ChatLogicContext chatContext();
    QString dataDir() const { return _dataDir; }

    // Whether an answer is being requested or typed out.
    bool busy() const;
    // The logged-in user's id, "" for a visitor.
    QString userId() const;

    // sendMessage, then waits (bounded) until the answer has finished typing out.
    QCoro::Task<> send(QString text);
    // Waits for the auth state after an event; the final state (not AuthLoading).
    QCoro::Task<AuthState> authAndWait(AuthEvent event);

    // The chat page's switch rules with their toasts; which: context, gpt4, net, ravo.
    QCoro::Task<bool> toggle(QString which);
    // The save-conversation flow without its dialog: false (toast) when there is nothing to save.
    QCoro::Task<bool> save(QString title);
    // "请输入内容,预计花费…" as the input bar shows it.
    QString inputHint() const;

private:
    void connectEvents();
    QCoro::Task<> onAuthState(AuthState state);

    CliOptions _options;
    QString _dataDir;
    std::unique_ptr<AppWriterRepository> _repository;
    AppRepositoryImpl _appRepository;
    std::unique_ptr<AppBloc> _appBloc;
    std::unique_ptr<AuthBloc> _authBloc;
    std::unique_ptr<UserBloc> _userBloc;
    std::unique_ptr<AiChatBloc> _aiChatBloc;
    bool _started = false;
};
