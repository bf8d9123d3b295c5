/*
 * Connects the chat page's QML to the page model and the chat bloc: signals from both are
 * forwarded or merged into the property notifications, and calls from QML are checked here and
 * passed down. The getters keep no copies but read the model, the bloc or the preferences when
 * asked. Typed text, regenerated questions and help prompts all leave through ask, which starts
 * sendMessage as a detached task. Questions to the user go out as signals, and the answers come
 * back through separate calls.
 */
#include "ai_chat/views/chat_page_adaptor.h"

#include "app/platform/preferences.h"

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/share_save_message.h"
#include "ai_chat/views/chat_picture_adaptor.h"
#include "ai_chat/view_model/chat_page_model.h"
#include "app/platform/file_picker.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include "app/platform/platform_info.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/bloc/auth_bloc.h"
#include "utils/coro.h"

// _chat is read from sendContext before that is moved into _sendContext. Members are initialised
// in the order of their declaration, so _chat has to stay declared ahead of _sendContext.
ChatPageAdaptor::ChatPageAdaptor(AppServices services, ChatPageModel *model, AuthBloc *auth, SignalFilePicker *picker,
                                 ChatLogicContext sendContext, QObject *parent)
    : QObject(parent),
      _services(services),
      _model(model),
      _chat(sendContext.aiChatBloc),
      _auth(auth),
      _picker(picker),
      _sendContext(std::move(sendContext)) {
    connect(_model, &ChatPageModel::switchChanged, this, &ChatPageAdaptor::switchesChanged);
    connect(_model, &ChatPageModel::appChoiceRequested, this, &ChatPageAdaptor::appChoiceRequested);
    // Several model signals share one notification, so a change in any of them makes QML read
    // busy, clearEnabled, the indicator and the input hint again.
    connect(_model, &ChatPageModel::busyChanged, this, &ChatPageAdaptor::changed);
    connect(_model, &ChatPageModel::realMessageCountChanged, this, &ChatPageAdaptor::changed);
    connect(_model, &ChatPageModel::clearEnabledChanged, this, &ChatPageAdaptor::changed);
    connect(_model, &ChatPageModel::indicatorChanged, this, &ChatPageAdaptor::changed);
    connect(_model, &ChatPageModel::inputHintChanged, this, &ChatPageAdaptor::changed);
    connect(_model, &ChatPageModel::saveTitleRequested, this, &ChatPageAdaptor::saveTitleRequested);
    connect(_picker, &SignalFilePicker::directoryRequested, this, &ChatPageAdaptor::folderRequested);
    connect(_chat, &AiChatBloc::stateChanged, this, [this](const AiChatState &previous, const AiChatState &current) {
        // The bloc reports whole states, so the two are compared here; a streamed piece of text
        // that leaves the selection alone does not make the selection bindings run.
        if (previous.selectMode != current.selectMode || previous.selects != current.selects) emit selectionChanged();
        // _atBottom is written by the list in QML and feeds the decision to follow. In select mode
        // the list is left where it is, even if the state would be followed.
        if (ChatPageModel::followsState(previous, current, _atBottom) && !current.selectMode) emit followRequested();
    });
}

bool ChatPageAdaptor::busy() const {
    return _model->busy();
}
bool ChatPageAdaptor::clearEnabled() const {
    return _model->clearEnabled();
}
QString ChatPageAdaptor::indicatorText() const {
    return _model->indicatorText();
}
QString ChatPageAdaptor::indicatorColor() const {
    return _model->indicatorColor();
}
QString ChatPageAdaptor::inputHint() const {
    return _model->inputHint();
}
bool ChatPageAdaptor::selectMode() const {
    return _chat->state().selectMode;
}
int ChatPageAdaptor::selectedCount() const {
    return int(_chat->state().selects.size());
}

void ChatPageAdaptor::showClearDialog() {
    if (_model->busy()) {
        _services.toast().warning(QStringLiteral("当前有未完成的对话，请先停止发送或等待！"));
        return;
    }
    // Nothing is cleared yet; that waits until QML calls clearConversation.
    emit clearDialogRequested(
        QStringLiteral("清空提示"),
        randomOneCopywritingMessage(_services.platform, _services.random, QStringLiteral("kClearHintCKey"),
                                    QStringLiteral("即将清除当前对话记录，是否保存对话到本地？")));
}

void ChatPageAdaptor::clearConversation() {
    xingyu::detach(_model->clearStored(), "clear-conversation");
    _services.analytics().onEvent(QStringLiteral("clean"), LoggingUploader::chatPageName());
}

// The title is asked for while this task runs: the model's saveTitleRequested is forwarded to QML,
// which replies through answerSaveTitle or dismissSaveTitle.
void ChatPageAdaptor::saveSession() {
    xingyu::detach(_model->saveSession(), "save-session");
}
void ChatPageAdaptor::answerSaveTitle(const QString &title) {
    _model->answerSaveTitle(title);
}
void ChatPageAdaptor::dismissSaveTitle() {
    _model->dismissSaveTitle();
}
void ChatPageAdaptor::cancelSelect() {
    _chat->cancelSelect();
}

void ChatPageAdaptor::makePicture() {
    const bool desk = _services.platform.isDesk();
    const QList<Message> messages = _chat->state().selectedMessages();
    if (desk && messages.isEmpty()) return;
    // Select mode stays on while the preview is open; ChatPictureAdaptor::closed ends it.
    if (auto *picture = ChatPictureAdaptor::instance())
        picture->show(messages, desk ? std::optional<int>(ChatPictureAdaptor::kDeskWidth) : std::nullopt);
}

// Takes the messages of the whole session, whatever is selected, as a list made at the time of the
// call. A folder question from the picker reaches QML as folderRequested and is answered through
// answerFolder or dismissFolder.
void ChatPageAdaptor::shareConversation() {
    ShareSaveContext context;
    context.authState = _auth->state();
    context.filePicker = _picker;
    xingyu::detach(shareSaveMessage(_services, context, _chat->state().session.messages.toList()),
                   "share-conversation");
}

void ChatPageAdaptor::answerFolder(const QString &path) {
    _picker->answer(path);
}
void ChatPageAdaptor::dismissFolder() {
    _picker->dismiss();
}

QVariantList ChatPageAdaptor::switches() const {
    QVariantList out;
    // The order here is the order QML receives. The names come back as the argument of toggle, so
    // they have to agree with ChatPageModel::switchByName.
    const std::pair<ChatPageModel::Switch, const char *> all[] = {{ChatPageModel::Switch::context, "context"},
                                                                  {ChatPageModel::Switch::gpt4, "gpt4"},
                                                                  {ChatPageModel::Switch::net, "net"},
                                                                  {ChatPageModel::Switch::ravo, "ravo"}};
    for (const auto &[which, name] : all) {
        const ChatPageModel::SwitchView view = _model->switchView(which);
        out << QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("label"), view.label},
                           {QStringLiteral("visible"), view.visible},
                           {QStringLiteral("on"), view.on}};
    }
    return out;
}

bool ChatPageAdaptor::send(const QString &text) {
    // Trimming serves the test alone: "  hi " is sent with its spaces, while text of spaces only
    // is refused.
    if (text.trimmed().isEmpty()) {
        _services.toast().warning(QStringLiteral("请先输入信息!"));
        return false;
    }
    ask(text);
    // True means that the send task was started, not that the question arrived or was answered.
    return true;
}

void ChatPageAdaptor::ask(const QString &text) {
    xingyu::detach(sendMessage(_services, _sendContext, text), "send-message");
}

// The answer is taken by value: the coroutine can outlast its caller, and clearing changes the
// conversation that the message came from.
QCoro::Task<> ChatPageAdaptor::askAgain(Message answer) {
    // The page may be destroyed during the wait, so the guard is tested before ask uses any
    // member. Without a question, nothing is asked.
    const QPointer<ChatPageAdaptor> self(this);
    AiChatBloc *chat = _chat;
    const std::optional<Message> question = co_await chat->clearToMessageQuestion(std::move(answer));
    if (question && self) ask(question->content);
}

bool ChatPageAdaptor::enterPressed(const QString &text) {
    // Busy is tested before the text, so Enter on a blank field during an answer brings the busy
    // warning and not the one about missing input.
    if (_model->busy()) {
        _services.toast().warning(QStringLiteral("当前有未完成的发送请求，请先停止发送或等待！"));
        return false;
    }
    return send(text);
}

void ChatPageAdaptor::stop() {
    _chat->cancelSend();
    _services.analytics().onEvent(QStringLiteral("stop_ask"), LoggingUploader::chatPageName());
}

void ChatPageAdaptor::toggle(const QString &name) {
    // A name that matches no switch is ignored.
    if (const auto which = ChatPageModel::switchByName(name)) xingyu::detach(_model->toggle(*which), "toggle-switch");
}

void ChatPageAdaptor::answerAppChoice(const QString &choice) {
    // The comparison is exact, so "save" saves but "Save" counts as cancel.
    _model->answerAppChoice(choice == QLatin1String("clear")  ? ChatPageModel::AppChoice::clear
                            : choice == QLatin1String("save") ? ChatPageModel::AppChoice::save
                                                              : ChatPageModel::AppChoice::cancel);
}

void ChatPageAdaptor::copy(const QString &text) {
    if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    _services.toast().success(QStringLiteral("复制成功!"));
    _services.analytics().onEvent(QStringLiteral("copy"), LoggingUploader::chatPageName());
}

bool ChatPageAdaptor::markdownInChat() const {
    return _services.preferences.getBool(QLatin1String(kMarkdownInChatKey), false);
}

void ChatPageAdaptor::setMarkdownInChat(bool on) {
    // The comparison is with the stored value. Setting the same value again neither writes nor
    // signals, so a switch that writes back what it has just read cannot start a loop.
    if (on == markdownInChat()) return;
    if (!_services.preferences.setBool(QLatin1String(kMarkdownInChatKey), on)) {
        _services.toast().error(_services.preferences.writeError());
        emit markdownInChatChanged();  // a switch that moved goes back
        return;
    }
    emit markdownInChatChanged();
}

void ChatPageAdaptor::copyCode(const QString &code) {
    if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(code);
    _services.toast().success(QStringLiteral("复制成功!"));
}

bool ChatPageAdaptor::copyLastAnswer() {
    const QString answer = lastAnswer();
    if (answer.isEmpty()) return false;
    // Going through copy gives the shortcut the same toast and the same analytics event as the
    // button.
    copy(answer);
    return true;
}

QString ChatPageAdaptor::lastAnswer() const {
    const MessageList &messages = _chat->state().session.messages;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const Message &message = messages.at(i);
        // Blank answers are passed over, such as one that has not received text yet. With the
        // answers "A" and then " ", the result is "A"; the content is returned untrimmed.
        if (message.type == Message::kTypeAnswer && !message.content.trimmed().isEmpty()) return message.content;
    }
    return {};
}

void ChatPageAdaptor::detailOpened() {
    // Always the online page, private mode or not: the detail's event names no offline page.
    _services.analytics().onEvent(QStringLiteral("double_click"), QStringLiteral("chatpage_online"));
}

void ChatPageAdaptor::markdownSwitched() {
    _services.analytics().onEvent(QStringLiteral("show_markdown"), QStringLiteral("double_click"));
}

QVariantList ChatPageAdaptor::helpEntries(bool prompts) const {
    QVariantList out;
    for (const QAData &entry : helpQAData(_services.platform)) {
        if (entry.isPrompt != prompts) continue;
        // isPrompt is sent along although the list is already filtered by it, because chooseHelp
        // needs it back with the chosen entry.
        out << QVariantMap{{QStringLiteral("question"), entry.question},
                           {QStringLiteral("answer"), entry.answer},
                           {QStringLiteral("isPrompt"), entry.isPrompt}};
    }
    return out;
}

void ChatPageAdaptor::chooseHelp(const QString &question, const QString &answer, bool isPrompt) {
    // The callback calls ask directly, so a prompt from here skips the check for blank text in
    // send.
    chooseHelpEntry(*_chat, question, answer, isPrompt, [this](const QString &text) { ask(text); });
}

bool ChatPageAdaptor::menuChosen(const QString &value) {
    if (_model->busy()) {
        _services.toast().warning(QStringLiteral("当前有未完成的发送请求，请先停止发送或等待！"));
        return false;
    }
    if (value == QLatin1String("save"))
        saveSession();
    else if (value == QLatin1String("share"))
        shareConversation();
    // True is returned for a value without a branch too, and for save and share it says only that
    // the task was started.
    return true;
}

void ChatPageAdaptor::regenerate(const QString &generateId) {
    const MessageList &messages = _chat->state().session.messages;
    // Searched from the newest message, so if an id occurs twice the later message is used; an
    // unknown id does nothing.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (messages.at(i).generateId != generateId) continue;
        xingyu::detach(askAgain(messages.at(i)), "regenerate");
        return;
    }
}

void ChatPageAdaptor::newSpell() {
    // The end of a spell is recorded as a system message with its own subtype in the conversation;
    // this class keeps no spell state.
    _chat->system(QStringLiteral("施法已完成，输入新需求，创造新法术！"), Message::kSubTypeAutoCodeEnd);
}
