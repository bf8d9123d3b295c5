/*
 * Runs the interactive terminal chat: lines from standard input are queued and handled one at a
 * time, as a message or a slash command, while answers are printed as the conversation state
 * changes. Input goes from readInput to pump to handleLine, which schedules pump again when it is
 * done; the _running flag keeps two lines from overlapping. Output comes through onChatState,
 * which remembers the messages already dealt with in _shown and the answer in progress in the
 * _live fields. The run method sets this up and then waits for _quit.
 */
#include "cli/cli_chat.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QCoroTimer>
#include <cerrno>
#include <chrono>
#include <unistd.h>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/toast/toast.h"
#include "cli/cli_app.h"
#include "cli/cli_commands.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/cli_page.h"
#include "utils/coro.h"

using namespace std::chrono_literals;

namespace {

CliOutput &out() {
    return CliOutput::instance();
}

const char *kSlashHelp =
    "/context /gpt4 /net /ravo   切换开关 flip a switch\n"
    "/save 标题                  保存对话 save the conversation\n"
    "/clear                      清空对话 clear\n"
    "/sessions  /use ID  /show ID  /rename ID 标题  /delete ID   会话 sessions\n"
    "/backup DIR  /restore FILE  备份与恢复 backup and restore\n"
    "/key KEY                    设置私有密钥 set the private key\n"
    "/register PHONE PASSWORD  /login PHONE PASSWORD  /logout  /status\n"
    "/regen                      重新生成最后的回答 regenerate the last answer\n"
    "/preview                    完整预览最后生成的法术 preview the last generated page\n"
    "/share 名称  /save-spell 名称  分享或保存最后生成的法术 share or save it, prints the link\n"
    "/help  /quit\n"
    "Ctrl-C 停止回答 stops an answer; 空闲时按两次退出 twice when idle to leave";

}  // namespace

CliChat::CliChat(CliApp *app, QObject *parent) : QObject(parent), _app(app) {}

CliChat::~CliChat() = default;

QCoro::Task<int> CliChat::run() {
    // The greeting and whatever the working conversation holds.
    const QString name = _app->userId().isEmpty() ? QStringLiteral("你") : QStringLiteral("我");
    for (const Message &m : _app->aiChatBloc().state().session.messages) {
        // Recorded so that the first state change does not print the opening conversation a second
        // time.
        _shown.insert(m.generateId);
        if (m.type == Message::kTypeSystem)
            out().notice(messageLine(m.type, m.content, name));
        else
            out().out(messageLine(m.type, m.content, name));
    }
    connect(&_app->aiChatBloc(), &AiChatBloc::stateChanged, this,
            [this](const AiChatState &before, const AiChatState &now) { onChatState(before, now); });

    _interrupt = new CliInterrupt(this);
    connect(_interrupt, &CliInterrupt::interrupted, this, &CliChat::onInterrupt);
    _input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(_input, &QSocketNotifier::activated, this, &CliChat::readInput);
    prompt();
    while (!_quit) co_await QCoro::sleepFor(30ms);
    co_return _exitCode;
}

// With JSON output the prompt goes to stderr, so it does not mix with the events.
void CliChat::prompt() {
    const QString line = QStringLiteral("[") + _app->inputHint() + QStringLiteral("]\n> ");
    if (out().json())
        fputs(line.toUtf8().constData(), stderr), fflush(stderr);
    else
        out().outRaw(line);
}

void CliChat::readInput() {
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // Nothing was read and nothing is lost: the notifier fires again when there is input.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // Zero is the end of input, and other read errors are treated the same way. The notifier is
    // switched off because a descriptor at its end stays readable and would fire without pause.
    if (n <= 0) {
        _eof = true;
        _input->setEnabled(false);
    } else {
        _buffer.append(chunk, n);
    }
    qsizetype newline;
    // Lines are cut as bytes and decoded only when whole, so a UTF-8 character split between two
    // reads survives. With "a\nb" in the buffer, "a" is taken and "b" waits for its newline.
    while ((newline = _buffer.indexOf('\n')) >= 0) {
        QString line = QString::fromUtf8(_buffer.left(newline)).trimmed();
        _buffer.remove(0, newline + 1);
        // Typing while an answer runs: the input bar warns instead of sending (piped input waits).
        if (_running && isatty(STDIN_FILENO) && !line.startsWith(QLatin1Char('/')) && _app->busy()) {
            // The line is dropped after the warning, not queued. Slash commands get past this
            // check and wait their turn.
            _app->services().toast().warning(QStringLiteral("当前有未完成的发送请求，请先停止发送或等待！"));
            continue;
        }
        _queue.append(line);
    }
    // A last line without a newline still counts once the input has ended.
    if (_eof && !_buffer.isEmpty()) {
        _queue.append(QString::fromUtf8(_buffer).trimmed());
        _buffer.clear();
    }
    pump();
}

// Starts the next line only when none is running, so calling it at any time is harmless to the
// order. The end of input leads to quitting only after the queue is empty, so piped lines are all
// handled first unless something else quits.
void CliChat::pump() {
    if (_running || _quit) return;
    if (_queue.isEmpty()) {
        if (_eof) _quit = true;
        return;
    }
    // Two presses of Ctrl-C leave only if no line was started between them.
    _idleInterrupts = 0;
    xingyu::detach(handleLine(_queue.takeFirst()), "cli-chat-line");
}

// While a line or an answer is running, a press cancels the send and clears the count. When idle,
// the first press shows the notice and the second quits.
void CliChat::onInterrupt() {
    if (_running || _app->busy()) {
        _app->aiChatBloc().cancelSend();
        _idleInterrupts = 0;
        return;
    }
    if (++_idleInterrupts >= 2) {
        _quit = true;
        return;
    }
    out().notice(QStringLiteral("再按一次 Ctrl-C 退出 (press Ctrl-C again to leave)"));
}

// The flag stays set across every suspension below, which makes pump return early until this line
// is finished.
QCoro::Task<> CliChat::handleLine(QString line) {
    _running = true;
    if (line.startsWith(QLatin1Char('/'))) {
        // "/rename 5 My title" gives the command "rename" and the arguments "5", "My", "title";
        // repeated spaces leave no empty words. A lone "/" gives an empty command, which ends in
        // the unknown-command message.
        QStringList words = line.mid(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.isEmpty() ? QString() : words.takeFirst();
        co_await slash(command, words);
    } else if (line.isEmpty()) {
        _app->services().toast().warning(QStringLiteral("请先输入信息!"));
    } else {
        co_await _app->send(line);
    }
    _running = false;
    // After a quit there is no new prompt and the lines still queued are left unhandled.
    if (_quit) co_return;
    prompt();
    // The next queued line starts from the event loop, not inside this coroutine.
    QTimer::singleShot(0, this, &CliChat::pump);
}

QCoro::Task<> CliChat::slash(QString command, QStringList args) {
    static const QStringList switches = {QStringLiteral("context"), QStringLiteral("gpt4"), QStringLiteral("net"),
                                         QStringLiteral("ravo")};
    static const QStringList passThrough = {
        QStringLiteral("save"),    QStringLiteral("clear"),  QStringLiteral("sessions"), QStringLiteral("use"),
        QStringLiteral("show"),    QStringLiteral("rename"), QStringLiteral("delete"),   QStringLiteral("backup"),
        QStringLiteral("restore"), QStringLiteral("login"),  QStringLiteral("logout"),   QStringLiteral("status"),
        QStringLiteral("register")};
    if (command == QLatin1String("quit") || command == QLatin1String("exit")) {
        _quit = true;
    } else if (command == QLatin1String("help")) {
        out().out(QString::fromUtf8(kSlashHelp));
    } else if (switches.contains(command)) {
        co_await _app->toggle(command);
    } else if (command == QLatin1String("key")) {
        if (args.size() != 1)
            out().failure(QStringLiteral("用法: /key KEY"));
        else {
            QStringList keyArgs{QStringLiteral("set"), args.first()};
            co_await runCommand(_app, QStringLiteral("key"), std::move(keyArgs));
        }
    } else if (command == QLatin1String("regen")) {
        AiChatBloc &chat = _app->aiChatBloc();
        const QList<Message> messages = chat.state().session.messages.toList();
        // The empty check must come before last(), which needs at least one element. Only an
        // answer at the very end can be regenerated.
        if (_app->busy() || messages.isEmpty() || messages.last().type != Message::kTypeAnswer) {
            out().failure(QStringLiteral("没有可以重新生成的回答"));
            co_return;
        }
        // The local list keeps the message alive in the coroutine while the conversation is cut
        // back. Without a question in return nothing is sent.
        const std::optional<Message> question = co_await chat.clearToMessageQuestion(messages.last());
        if (question) co_await _app->send(question->content);
    } else if (command == QLatin1String("preview") || command == QLatin1String("share") ||
               command == QLatin1String("save-spell")) {
        co_await runPageAction(_app, command, args);
    } else if (passThrough.contains(command)) {
        CommandArity arity = commandArity(command).value_or(CommandArity{});
        // The chat reads its input line by line: a password cannot be asked for here.
        if (command == QLatin1String("login") || command == QLatin1String("register")) arity.min = 2;
        // A negative max means no upper limit. With min raised to 2, "/login 123" is refused here
        // instead of reaching the command.
        if (args.size() < arity.min || (arity.max >= 0 && args.size() > arity.max))
            out().failure(QStringLiteral("命令 /%1 参数不对 (see /help)").arg(command));
        else
            co_await runCommand(_app, command, args);
    } else {
        out().failure(QStringLiteral("未知命令: /%1 (see /help)").arg(command));
    }
}

// Ends the line of the answer in progress and marks its id as shown, so later walks skip it. Does
// nothing when no answer is open, so it may be called before any new output.
void CliChat::finishLive() {
    if (_liveId.isEmpty()) return;
    out().outRaw(QStringLiteral("\n"));
    _shown.insert(_liveId);
    _liveId.clear();
    _liveText = {};
    _liveReasoning = {};
}

void CliChat::showThinking(QStringView more) {
    if (more.isEmpty()) return;
    // The heading is due only while no thinking has been printed for this answer, so callers must
    // update _liveReasoning after this call, not before.
    if (_liveReasoning.isEmpty()) out().thinking(kThinkingHead);
    out().thinking(more.toString());
}

// Prints just the new tail of the answer in progress and returns true; false means nothing was
// printed and the caller must walk the conversation. With "Hel" on screen and "Hello" in the
// state, only "lo" is written.
bool CliChat::showPiece(const AiChatState &before, const AiChatState &state) {
    const MessageList &messages = state.session.messages;
    if (_liveId.isEmpty() || !MessageList::changedInPlace(before.session.messages, messages)) return false;
    const Message &header = messages.lastHeader();
    const GrowingText *text = messages.streamingText();
    const GrowingText *thinking = messages.streamingReasoning();
    if (!text || header.generateId != _liveId || header.status != MsgStatus::waiting || !text->extends(_liveText))
        return false;
    // Tested before any output, so a refusal never leaves half a piece printed. It also keeps the
    // slice below within range.
    if (thinking && !thinking->extends(_liveReasoning)) return false;
    if (thinking) {
        showThinking(thinking->view().sliced(_liveReasoning.size()));
        _liveReasoning = *thinking;
    }
    // The answer starts on a line of its own under the thinking.
    if (text->size() > _liveText.size() && _liveText.isEmpty() && !_liveReasoning.isEmpty())
        out().outRaw(QStringLiteral("\n"));
    out().outRaw(text->view().sliced(_liveText.size()).toString());
    _liveText = *text;
    return true;
}

void CliChat::onChatState(const AiChatState &before, const AiChatState &state) {
    // Each streamed piece costs the piece; any other change walks the conversation.
    if (showPiece(before, state)) return;
    const QString name = _app->userId().isEmpty() ? QStringLiteral("你") : QStringLiteral("我");
    for (const Message &m : state.session.messages) {
        if (_shown.contains(m.generateId)) continue;
        if (m.type == Message::kTypeAsk) {
            _shown.insert(m.generateId);  // typed by the user, or loaded with a session
            continue;
        }
        if (m.type == Message::kTypeSystem) {
            finishLive();
            _shown.insert(m.generateId);
            out().notice(messageLine(m.type, m.content, name));
            continue;
        }
        // Another id means another answer: the open line is closed before the new one gets its
        // name.
        if (m.generateId != _liveId) {
            finishLive();
            _liveId = m.generateId;
            out().outRaw(QStringLiteral("小屿: "));
        }
        if (m.status == MsgStatus::start) continue;  // the "小屿: " line waits for the first piece
        if (m.status == MsgStatus::error) {
            // An answer the database refused stays on screen; the toast tells the local cause.
            if (m.notStored && m.content.startsWith(_liveText.view()))
                out().outRaw(m.content.mid(_liveText.size()) + QStringLiteral("\n"));
            else if (m.notStored)
                out().outRaw(QStringLiteral("\n") + m.content + QStringLiteral("\n"));
            else if (!_liveText.isEmpty())
                out().outRaw(QStringLiteral("\n"));
            // The failure message is for errors of the answer itself; one that was merely not
            // stored has had its text printed above.
            if (!m.notStored) out().failure(QStringLiteral("发生异常: ") + m.content + QStringLiteral(" !"));
            // Cleared by hand because finishLive would write one more line break after those
            // above.
            _shown.insert(_liveId);
            _liveId.clear();
            _liveText = {};
            _liveReasoning = {};
            continue;
        }
        // Thinking that came whole with its answer is shown before it.
        if (!m.reasoning.isEmpty() && _liveReasoning.isEmpty() && _liveText.isEmpty()) {
            showThinking(m.reasoning);
            // Remembered as printed, so the next change adds only what is new and no second
            // heading.
            _liveReasoning.append(m.reasoning);
            if (!m.content.isEmpty()) out().outRaw(QStringLiteral("\n"));
        }
        // Normally the content grows from what is on screen and only the rest is written. If it no
        // longer starts with that text, it is printed whole on a new line, as printed output is
        // not taken back.
        if (m.content.startsWith(_liveText.view()))
            out().outRaw(m.content.mid(_liveText.size()));
        else
            out().outRaw(QStringLiteral("\n") + m.content);
        // A text still streaming is kept as a copy of it, so its next piece is told without reading it.
        const MessageList &messages = state.session.messages;
        if (const GrowingText *text = messages.streamingText();
            text && m.generateId == messages.lastHeader().generateId) {
            _liveText = *text;
        } else {
            // Not streaming, so there is no growing text to share and the printed content is built
            // up afresh for the next comparison.
            _liveText = {};
            _liveText.append(m.content);
        }
        if (m.status == MsgStatus::typing || m.status == MsgStatus::success) {
            finishLive();
            // The terminal has typed it out already: the answer is done.
            if (m.status == MsgStatus::typing) {
                AiChatBloc *chat = &_app->aiChatBloc();
                // Deferred to the event loop so the state is not changed from inside its own
                // change signal. The id is copied because the message belongs to that state, and
                // the controller as context drops the call if it is destroyed first.
                QTimer::singleShot(0, chat, [chat, id = m.generateId] { chat->typeDone(id); });
            }
        }
    }
}
