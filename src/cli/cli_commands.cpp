/*
 * Turns one command word and its arguments into calls on the app's controllers, and their outcome
 * into printed text and an exit code. runCommand picks the branch; the helpers above it do the
 * longer jobs and reach the blocs, repositories and preferences through the CliApp they are given.
 * Results, failures and notices go through the shared CliOutput, while some warnings are raised as
 * toasts. Absent arguments are read with args.value(n), which yields an empty string instead of
 * failing, so a helper has to treat empty text as "not given".
 */
#include "cli/cli_commands.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/chat_backup.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app/config/global_remote_config.h"
#include "app/config/proxy_choice.h"
#include "app/globals.h"
#include "app/platform/preferences.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/repository/app_writer_repository.h"
#include "authentication/user/user_bloc.h"
#include "authentication/view_model/auth_forms.h"
#include "cli/cli_app.h"
#include "cli/cli_endpoint.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/cli_page.h"
#include "utils/checker.h"

namespace {

CliOutput &out() {
    return CliOutput::instance();
}

// Prints the text and hands back the code, so a caller can report a mistake and leave in a single
// co_return.
int usageError(const QString &text) {
    out().failure(text);
    return kExitUsage;
}

QString onOff(bool on) {
    return on ? QStringLiteral("开 on") : QStringLiteral("关 off");
}

// The session named by a command argument; -1 with a message printed when there is none.
qint64 sessionArg(CliApp *app, const QString &text) {
    // Text that is not entirely a number, such as "12a", leaves ok false, skips the search and
    // ends in the same message as an unknown id. Callers test for a negative result.
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (ok) {
        for (const SessionPo &s : app->aiChatBloc().state().sessions)
            if (s.id == id) return id;
    }
    out().failure(QStringLiteral("会话不存在: %1").arg(text));
    return -1;
}

// Sends one question and works out what became of it by looking at the messages the turn added to
// the session. The exit code is kExitOk only when a successful answer was found and printed. An
// empty question is kExitUsage, a stopped one kExitInterrupted, and the remaining outcomes are
// kExitFailed.
QCoro::Task<int> ask(CliApp *app, QString text) {
    if (text.trimmed().isEmpty()) co_return usageError(QStringLiteral("请先输入信息!"));
    // Marks where this turn begins. With 4 messages already present, the new ones start at index
    // 4, and the loops below never go under that index, so an older answer is not mistaken for
    // this one.
    const qsizetype before = app->aiChatBloc().state().session.messages.size();
    // Ctrl-C stops the answer as the chat's stop does: what arrived is kept, stored and charged.
    bool stopped = false;
    // Declared after stopped and therefore destroyed before it, which matters because the lambda
    // holds stopped by reference. The interrupt object is also the connection's context, so the
    // connection ends with it.
    CliInterrupt interrupt;
    QObject::connect(&interrupt, &CliInterrupt::interrupted, &interrupt, [app, &stopped] {
        stopped = true;
        app->aiChatBloc().cancelSend();
    });
    co_await app->send(text);
    // Taken after the await, because the messages of this turn only appear in the state while send
    // runs.
    const QList<Message> messages = app->aiChatBloc().state().session.messages.toList();
    if (stopped) {
        // Walks back to the newest answer of this turn and prints what had arrived of it. The loop
        // ends there even if that answer is still empty, so nothing but the notice is shown when
        // the stop came before the first text.
        for (qsizetype i = messages.size() - 1; i >= before; --i) {
            if (messages.at(i).type != Message::kTypeAnswer) continue;
            if (!messages.at(i).content.isEmpty()) out().out(messages.at(i).content);
            break;
        }
        out().notice(QStringLiteral("已停止 (stopped)"));
        co_return kExitInterrupted;
    }
    // No message was added, so there is nothing to read below. Past this line messages.at(before)
    // and messages.last() are valid.
    if (messages.size() <= before) co_return kExitFailed;  // refused before asking (toast shown)
    // A question that could not be stored was not sent (toast shown).
    if (messages.at(before).type == Message::kTypeAsk && messages.at(before).status == MsgStatus::error)
        co_return kExitFailed;
    // The coin gate's notice takes the question's place: a turn without its question got no answer.
    const bool asked = std::any_of(messages.cbegin() + before, messages.cend(),
                                   [](const Message &m) { return m.type == Message::kTypeAsk; });
    if (!asked) {
        out().notice(messages.last().content);
        co_return kExitFailed;
    }
    // A generated page is followed by the dialogue's hints: the answer is the last one of this turn.
    for (qsizetype i = messages.size() - 1; i >= before; --i) {
        // Example with before = 4 and the messages question (4), answer (5), system hint (6):
        // index 6 is skipped for its type, index 5 is printed, and then the inner loop passes
        // index 6 on as a notice.
        const Message &m = messages.at(i);
        if (m.type != Message::kTypeAnswer) continue;
        // An unsuccessful newest answer ends the search, and the code after the loop reports it.
        if (m.status != MsgStatus::success) break;
        // The thinking goes to stderr (dimmed on a terminal), so stdout stays the answer.
        if (!m.reasoning.isEmpty()) out().thinking(m.reasoning + QStringLiteral("\n"), true);
        // The event carries the answer, its thinking and the thinking time together, whereas the
        // plain output sends the first two separately.
        out().event({{QStringLiteral("event"), QStringLiteral("answer")},
                     {QStringLiteral("content"), m.content},
                     {QStringLiteral("reasoning"), m.reasoning},
                     {QStringLiteral("reasoningMs"), m.reasoningMs}});
        out().out(m.content);
        for (qsizetype j = i + 1; j < messages.size(); ++j)
            if (messages.at(j).type == Message::kTypeSystem) out().notice(messages.at(j).content);
        co_return kExitOk;
    }
    // No successful answer was found, so the last message explains why. An answer that could not
    // be stored is still printed in full, an answer with error status holds the error text, and
    // anything else is shown as a notice. The exit code is kExitFailed in all three cases.
    const Message &last = messages.last();
    if (last.type == Message::kTypeAnswer && last.notStored)
        out().out(last.content);  // refused by the database: the toast told the local cause
    else if (last.type == Message::kTypeAnswer && last.status == MsgStatus::error)
        out().failure(QStringLiteral("发生异常: ") + last.content + QStringLiteral(" !"));
    else
        out().notice(last.content);
    co_return kExitFailed;
}

// Shared by login and registerUser. A problem is shown as a warning toast, and false tells the
// caller to leave with kExitUsage before any request is made.
bool checkPassword(const Toast &toast, const QString &phone, const QString &password) {
    // The login form's checks; running the command is accepting the agreement.
    if (const FormCheck problem = AuthForms::checkLogin({phone, password, true})) {
        toast.warning(problem->text);
        return false;
    }
    return true;
}

// Common end of login and registration: hands the event to the auth bloc and waits for the state
// it leads to. Only AuthFailure carries a message to print; a state that is neither success nor
// failure gives kExitFailed without text.
QCoro::Task<int> finishAuth(CliApp *app, AuthEvent event) {
    const AuthState state = co_await app->authAndWait(std::move(event));
    if (const auto *success = std::get_if<AuthSuccess>(&state)) {
        out().out(QStringLiteral("登录成功: %1").arg(success->result.userId));
        co_return kExitOk;
    }
    if (const auto *failure = std::get_if<AuthFailure>(&state)) out().failure(failure->message);
    co_return kExitFailed;
}

QCoro::Task<int> login(CliApp *app, QString phone, QString password) {
    // Registered before the checks and the request, so the output knows the password before
    // anything about this login can be printed.
    out().addSecret(password);
    const AppServices services = app->services();
    if (!checkPassword(services.toast(), phone, password)) co_return kExitUsage;
    // Written once the form checks pass but before the login is answered, so the acceptance does
    // not depend on the login succeeding.
    services.preferences.setBool(QStringLiteral("lumo_is_accept_server"), true);
    // Login identifies the account by the phone number with the deployment's mail suffix appended,
    // while registration passes the bare number.
    AuthEvent event = AuthByUsername{phone + services.deployment.mailSuffix, password, QString(), std::nullopt};
    co_return co_await finishAuth(app, std::move(event));
}

QCoro::Task<int> registerUser(CliApp *app, QStringList args) {
    const QString phone = args.value(0);
    const QString password = args.value(1);
    out().addSecret(password);
    QString invite;
    // Two shapes are accepted: exactly two arguments, or exactly four with "--invite" in third
    // place. Three arguments, or four with another word there, end in the usage text. The code is
    // upper-cased, so "ab12" is sent as "AB12".
    if (args.size() == 4 && args.at(2) == QLatin1String("--invite"))
        invite = args.at(3).toUpper();
    else if (args.size() != 2)
        co_return usageError(QStringLiteral("用法: register PHONE PASSWORD [--invite CODE]"));
    const Toast toast = app->services().toast();
    if (!checkPassword(toast, phone, password)) co_return kExitUsage;
    // An extra check that login does not make: here the argument has to be a phone number, since
    // the SMS code is requested for it.
    if (!Checker::isPhone(phone)) {
        toast.warning(QStringLiteral("手机号格式不正确"));
        co_return kExitUsage;
    }
    // Stays empty when the remote configuration has SMS switched off, and the registration event
    // is then sent with an empty code.
    QString smsCode;
    if (remoteConfig().enableSMS) {
        // The registration page asks for the code and compares it; here the code is used as sent.
        const Result<QString> sms = co_await app->repository().sendSmsCode(phone);
        // Both parts are tested because the data is dereferenced just below; a positive status
        // alone does not show that a code is present.
        if (!sms.status || !sms.data) {
            toast.error(sms.msg);
            co_return kExitFailed;
        }
        smsCode = *sms.data;
        out().addSecret(smsCode);
    }
    AuthEvent event = AuthRegisterByPhone{phone, password, smsCode, invite};
    co_return co_await finishAuth(app, std::move(event));
}

// The value is printed only for the error status, where it holds the error text. In other states
// it can be the key itself (modelsCommand uses it as one), so only the name of the status is
// shown.
QString keyLine(const AiKeyState &key) {
    QString text = CliOutput::keyStatusName(key.status);
    if (key.status == KeyStatus::error) text += QStringLiteral(" (") + key.value + QStringLiteral(")");
    return text;
}

// Prints a snapshot of the user state. The signed-in branch adds account and balance lines;
// common() supplies the fields that users and visitors share, so the lines after the branch appear
// for both.
int status(CliApp *app) {
    const UserState state = app->userBloc().state();
    const UserStateBase &c = common(state);
    if (const auto *user = std::get_if<UserAuthState>(&state)) {
        out().out(QStringLiteral("用户 user: %1 (%2)").arg(user->performance.username, user->performance.userId));
        out().out(QStringLiteral("屿值 coin: %1").arg(user->performance.coin));
        out().out(QStringLiteral("永久屿值 coinVip: %1").arg(user->performance.coinVip));
        out().out(QStringLiteral("模式 mode: %1")
                      .arg(user->usePrivateKey ? QStringLiteral("私有模式") : QStringLiteral("在线模式")));
    } else {
        out().out(QStringLiteral("用户 user: 未登录 (visitor)"));
        out().out(QStringLiteral("模式 mode: 私有模式"));
    }
    out().out(QStringLiteral("上下文 context: %1").arg(onOff(c.useContext)));
    out().out(QStringLiteral("GPT4: %1").arg(onOff(c.useGPT4)));
    out().out(QStringLiteral("联网 net: %1").arg(onOff(c.useNet)));
    out().out(QStringLiteral("ravo: %1").arg(onOff(c.useApp)));
    out().out(QStringLiteral("私有密钥 private key: %1").arg(keyLine(c.aiKeyState)));
    out().out(QStringLiteral("服务器密钥 server key: %1").arg(keyLine(c.serverKeyState)));
    // Tells only whether a key is there, never the key.
    out().out(QStringLiteral("GPT4 密钥 key: %1")
                  .arg(gpt4ApiKey().isEmpty() ? QStringLiteral("empty") : QStringLiteral("exist")));
    const ProxyChoice proxies(remoteConfig(), app->services());
    // The address depends on the GPT4 switch, so this line can change after "toggle gpt4".
    out().out(QStringLiteral("代理 proxy: %1").arg(proxies.getProxyUrl(c.useGPT4)));
    out().out(QStringLiteral("安全模式 security: %1").arg(onOff(proxies.usedSecurityMode())));
    CliEndpoint::printStatus(app);
    return kExitOk;
}

// Prints the stored messages of one session without making it the current conversation. The asker
// is called "我" when a user is signed in and "你" for a visitor. A session without messages prints
// nothing and still counts as success.
QCoro::Task<int> showSession(CliApp *app, qint64 id) {
    const QString name = app->userId().isEmpty() ? QStringLiteral("你") : QStringLiteral("我");
    const QList<Message> messages = co_await app->aiChatBloc().loadSessionMessages(id);
    // One write for the whole session: a flush per line is what made long sessions slow to show.
    QStringList lines;
    lines.reserve(messages.size());
    for (const Message &m : messages) lines << messageLine(m.type, m.content, name);
    if (!lines.isEmpty()) out().out(lines.join(QLatin1Char('\n')));
    co_return kExitOk;
}

// "sessions" needs no id and is answered first. The other commands share the id lookup, and the
// order of the checks after it decides which of them may touch the working conversation.
QCoro::Task<int> sessionCommand(CliApp *app, QString command, QStringList args) {
    AiChatBloc &chat = app->aiChatBloc();
    if (command == QLatin1String("sessions")) {
        for (const SessionPo &s : chat.state().sessions) {
            if (s.id == chat.sessionId()) continue;  // the working conversation is not a saved one
            // Date and title are filled in by one two-argument arg() call, which replaces both
            // places at once. A title containing text such as "%3" is therefore printed as it is
            // and not filled in again. The fields are separated by tabs.
            out().out(QStringLiteral("%1\t%2\t%3")
                          .arg(s.id)
                          .arg(QDateTime::fromMSecsSinceEpoch(s.createAt).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                               s.title));
        }
        co_return kExitOk;
    }
    const qint64 id = sessionArg(app, args.value(0));
    if (id < 0) co_return kExitUsage;
    // Has to stay ahead of the next check: showing only reads, so it is allowed for the working
    // conversation, while rename, delete and use are refused there.
    if (command == QLatin1String("show")) co_return co_await showSession(app, id);
    if (id == chat.sessionId()) co_return usageError(QStringLiteral("这是当前会话: %1").arg(id));
    if (command == QLatin1String("rename")) {
        // The title may be several words: for "rename 7 trip to sea", args.mid(1) drops the id and
        // the rest is joined to "trip to sea".
        const QString title = args.mid(1).join(QLatin1Char(' '));
        co_await chat.editSessionTitle(id, title);
        app->services().umActions().editHistory();
    } else if (command == QLatin1String("delete")) {
        co_await chat.deleteSession(id);
        app->services().umActions().deleteHistory();
    } else if (command == QLatin1String("use")) {
        // Checked before loading, because useSession changes the conversation that a running
        // answer belongs to.
        if (app->busy()) {
            app->services().toast().warning(QStringLiteral("当前有未完成的对话，请先停止发送或等待！"));
            co_return kExitFailed;
        }
        QList<Message> messages = co_await chat.loadSessionMessages(id);
        co_await chat.useSession(std::move(messages));
        app->services().umActions().useHistory();
    }
    co_return kExitOk;
}

// Writes a backup into an existing folder and prints the path of the file. The folder is not
// created here: a missing one is a usage error. Having nothing to back up is shown as a warning
// but still returns kExitFailed, so a script can tell that no file was written.
QCoro::Task<int> backup(CliApp *app, QString dir) {
    if (!QFileInfo(dir).isDir()) co_return usageError(QStringLiteral("目录不存在: %1").arg(dir));
    try {
        const QString path = co_await ChatBackup::writeBackup(app->services(), dir, app->aiChatBloc().sessionId());
        out().out(path);
        co_return kExitOk;
    } catch (const NothingToBackUp &) {
        app->services().toast().warning(NothingToBackUp::kText);
    } catch (const std::exception &e) {
        out().failure(QStringLiteral("备份失败: %1").arg(QString::fromUtf8(e.what())));
    }
    co_return kExitFailed;
}

QCoro::Task<int> restore(CliApp *app, QString file) {
    // The import reads the file once and writes in one transaction: a bad file leaves the store untouched.
    try {
        // Handlers are tried in order, so the narrow ones stand before std::exception. A wrong or
        // unreadable file counts as a mistake in the argument and gives kExitUsage; other standard
        // exceptions give kExitFailed.
        co_await app->aiChatBloc().importData(file);
    } catch (const ChatBackupWrongFile &e) {
        app->services().toast().warning(QString::fromUtf8(e.what()));
        co_return kExitUsage;
    } catch (const ChatBackupError &) {
        co_return usageError(QStringLiteral("无法读取备份文件: %1").arg(file));
    } catch (const std::exception &e) {
        out().failure(QStringLiteral("恢复失败: %1").arg(QString::fromUtf8(e.what())));
        co_return kExitFailed;
    }
    out().out(QStringLiteral("恢复成功"));
    co_return kExitOk;
}

// Handles redeem, invite and spells, which all pass the user id to the repository and so require a
// login. Whatever is neither redeem nor invite falls through to the spells part, so a new command
// sent here needs its own branch above it.
QCoro::Task<int> accountCommand(CliApp *app, QString command, QStringList args) {
    const QString userId = app->userId();
    if (userId.isEmpty()) co_return usageError(QStringLiteral("请先登录 (login first)"));
    AppWriterRepository &repo = app->repository();
    if (command == QLatin1String("redeem")) {
        const Result<bool> r = co_await repo.addVipCoin(userId, args.value(0));
        if (!r.status) {
            out().failure(r.msg);
            co_return kExitFailed;
        }
        // The redeem call returns only a flag and a message, so the user bloc is asked to update
        // the balance it holds.
        co_await app->userBloc().updateUserVipCoin(userId);
        out().out(r.msg);
        co_return kExitOk;
    }
    if (command == QLatin1String("invite")) {
        const Result<InviteModel> r = co_await repo.queryInviteModel(userId);
        // The data is dereferenced below, so a positive status without data is treated as a
        // failure as well.
        if (!r.status || !r.data) {
            out().failure(r.msg);
            co_return kExitFailed;
        }
        out().out(QStringLiteral("邀请码 code: %1").arg(r.data->myInviteCode));
        out().out(QStringLiteral("已邀请 invited: %1").arg(r.data->inviteUserList.size()));
        if (!r.data->descript.isEmpty()) out().out(r.data->descript);
        co_return kExitOk;
    }
    // spells [--mine]
    if (!args.isEmpty() && args.first() != QLatin1String("--mine"))
        co_return usageError(QStringLiteral("用法: spells [--mine]"));
    // The flag is true without arguments, which asks for the gallery, and false with "--mine",
    // which asks for the user's own pages.
    const Result<AutoCodeExampleModel> r = co_await repo.queryAutoCodeExample(userId, args.isEmpty());
    if (!r.status || !r.data) {
        out().failure(r.msg);
        co_return kExitFailed;
    }
    for (const AutoCodeExample &e : r.data->autoCodeExampleList) out().out(e.title + QLatin1Char('\t') + e.contentUrl);
    co_return kExitOk;
}

}  // namespace

// Types other than question and answer get the system prefix. askerName is used for questions
// only.
QString messageLine(int type, const QString &content, const QString &askerName) {
    if (type == Message::kTypeAsk) return askerName + QStringLiteral(": ") + content;
    if (type == Message::kTypeAnswer) return QStringLiteral("小屿: ") + content;
    return QStringLiteral("系统: ") + content;
}

// Compares the command with each known word in turn; every branch returns by itself, so reaching
// the end means no branch matched. Command and arguments are taken by value because a coroutine
// can resume after the caller's temporaries are gone, and references to them would then dangle.
QCoro::Task<int> runCommand(CliApp *app, QString command, QStringList args) {
    // The words are joined with single spaces, so "ask how are you" sends "how are you" without
    // needing quotes.
    if (command == QLatin1String("ask")) co_return co_await ask(app, args.join(QLatin1Char(' ')));
    if (command == QLatin1String("status")) co_return status(app);
    if (command == QLatin1String("login")) co_return co_await login(app, args.value(0), args.value(1));
    if (command == QLatin1String("register")) co_return co_await registerUser(app, args);
    if (command == QLatin1String("logout")) {
        co_await app->logout();
        out().out(QStringLiteral("已退出登录"));
        co_return kExitOk;
    }
    if (command == QLatin1String("key")) co_return co_await CliEndpoint::keyCommand(app, args);
    if (command == QLatin1String("models")) co_return co_await CliEndpoint::modelsCommand(app, args);
    if (command == QLatin1String("toggle")) {
        static const QStringList names = {QStringLiteral("context"), QStringLiteral("gpt4"), QStringLiteral("net"),
                                          QStringLiteral("ravo")};
        // Only names from this list reach app->toggle. A missing argument reads as an empty
        // string, which is not in the list, so it ends in the usage text too.
        if (!names.contains(args.value(0))) co_return usageError(QStringLiteral("用法: toggle context|gpt4|net|ravo"));
        co_return (co_await app->toggle(args.value(0))) ? kExitOk : kExitFailed;
    }
    if (command == QLatin1String("sessions") || command == QLatin1String("show") ||
        command == QLatin1String("rename") || command == QLatin1String("delete") || command == QLatin1String("use"))
        co_return co_await sessionCommand(app, command, args);
    if (command == QLatin1String("save"))
        co_return (co_await app->save(args.join(QLatin1Char(' ')))) ? kExitOk : kExitFailed;
    if (command == QLatin1String("clear")) {
        co_return (co_await app->pageModel().clear()) ? kExitOk : kExitFailed;
    }
    if (command == QLatin1String("backup")) co_return co_await backup(app, args.value(0));
    if (command == QLatin1String("restore")) co_return co_await restore(app, args.value(0));
    if (command == QLatin1String("redeem") || command == QLatin1String("invite") || command == QLatin1String("spells"))
        co_return co_await accountCommand(app, command, args);
    if (command == QLatin1String("preview") || command == QLatin1String("share") ||
        command == QLatin1String("save-spell"))
        co_return co_await runPageAction(app, command, args);
    if (command == QLatin1String("config")) {
        if (args.value(0) == QLatin1String("reload")) {
            if (!co_await app->appRepository().initRemoteConfig()) {
                out().failure(QStringLiteral("配置未能重新加载，当前配置保持不变"));
                co_return kExitFailed;
            }
            out().out(QStringLiteral("配置已重新加载"));
        } else if (args.value(0) == QLatin1String("show")) {
            const AppServices services = app->services();
            // Uses the redacted form, since printing the full settings would show what
            // toRedactedJson leaves out.
            out().out(QString::fromUtf8(QJsonDocument(services.deployment.toRedactedJson()).toJson()));
            out().out(QStringLiteral("代理 proxy: %1").arg(ProxyChoice(remoteConfig(), services).getProxyUrl()));
            out().out(QStringLiteral("GPT4Fee: %1").arg(remoteConfig().gpt4Fee));
        } else {
            co_return usageError(QStringLiteral("用法: config show|reload"));
        }
        co_return kExitOk;
    }
    if (command == QLatin1String("security")) {
        const QString v = args.value(0);
        // Matched exactly, so "ON" or an absent argument gives the usage text instead of being
        // taken for "off".
        if (v != QLatin1String("on") && v != QLatin1String("off"))
            co_return usageError(QStringLiteral("用法: security on|off"));
        const AppServices services = app->services();
        // A false result means the mode could not be written, and the reason is fetched from the
        // preferences. The confirmation below is printed only after the change went through.
        if (!ProxyChoice(remoteConfig(), services).changeSecurityMode(v == QLatin1String("on"))) {
            out().failure(services.preferences.writeError());
            co_return kExitFailed;
        }
        out().out(QStringLiteral("安全模式 security: %1").arg(onOff(v == QLatin1String("on"))));
        co_return kExitOk;
    }
    // "chat" would end here as well: commandArity accepts it, but this function has no branch for
    // it, so the caller has to start the conversation itself.
    co_return usageError(QStringLiteral("未知命令: %1 (unknown command; see --help)").arg(command));
}
