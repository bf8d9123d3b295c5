#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <functional>
#include <optional>

#include "ai_chat/model/message_list.h"
#include "app/services.h"

class AiChatBloc;
class UserBloc;
struct AiChatState;

// The chat page's rules without its widgets, shared by every front end: whether an answer is
// running, the four mode switches (which show, their labels, what a press does and says), the mode
// indicator, the input hint, whether clearing makes sense, and the save flow. Questions that need
// the user (the ravo "清空"/"保存消息" choice, the save title) go out as signals; the front end
// answers through the matching answer…() call. Change signals fire only when a value changed.
class ChatPageModel : public QObject {
    Q_OBJECT
public:
    enum class Switch { context, gpt4, net, ravo };
    Q_ENUM(Switch)
    // Answers to the ravo question: "清空", "保存消息", or the panel closed.
    enum class AppChoice { clear, save, cancel };
    Q_ENUM(AppChoice)

    struct SwitchView {
        bool visible = false;
        bool on = false;
        QString label;  // "上下文 ✔", "GPT4 ✘", …
        bool operator==(const SwitchView &) const = default;
    };

    ChatPageModel(AppServices services, AiChatBloc *chat, UserBloc *user, QObject *parent = nullptr);

    // The last message of the conversation is still being asked for or typed out.
    bool busy() const { return _busy; }
    int realMessageCount() const { return _realMessageCount; }
    bool clearEnabled() const { return _realMessageCount > 0; }
    SwitchView switchView(Switch which) const { return _switches[int(which)]; }
    // "上下文(3条) ✔ | GPT3.5" and its colour (#RRGGBB): black for GPT4, primary for web search,
    // deep purple for context, grey otherwise.
    QString indicatorText() const { return _indicatorText; }
    QString indicatorColor() const { return _indicatorColor; }
    QString inputHint() const { return _inputHint; }

    // Whether the conversation list follows a new chat state to its end: not when select mode
    // changed, not without a real message, and while the last real message is still waiting for
    // its text only when the user is at the end. Costs the trailing system messages, not the list.
    static bool followsState(const AiChatState &previous, const AiChatState &current, bool atBottom);

    // The name used on the command line and in slash commands ("context", "gpt4", "net", "ravo").
    static std::optional<Switch> switchByName(const QString &name);

    // A press on a switch: its toast and its change. A switch that is not shown is refused with a
    // warning that says why; false when nothing changed (refused, no key, question dismissed).
    QCoro::Task<bool> toggle(Switch which);
    // "保存对话": asks for a title (prefilled with the first question's first 20 characters), then
    // stores the conversation as a session and starts an empty one. confrim runs after a save.
    QCoro::Task<bool> saveSession(std::function<void()> confrim = {});
    // "清空": refused while an answer runs.
    QCoro::Task<bool> clear();
    // Clears the conversation without the checks and the event of clear(); false, told, when the
    // store refused.
    QCoro::Task<bool> clearStored();

    // The front end's answers to the two questions.
    Q_INVOKABLE void answerAppChoice(ChatPageModel::AppChoice choice) { emit appChoiceAnswered(choice); }
    Q_INVOKABLE void answerSaveTitle(const QString &title) { emit saveTitleAnswered(title, true); }
    Q_INVOKABLE void dismissSaveTitle() { emit saveTitleAnswered(QString(), false); }

signals:
    void busyChanged(bool busy);
    void realMessageCountChanged(int count);
    void clearEnabledChanged(bool enabled);
    void switchChanged(ChatPageModel::Switch which);
    void indicatorChanged();
    void inputHintChanged(const QString &hint);

    // The ravo panel: title "清空提示", the text, buttons "清空" and "保存消息" (and cancel).
    void appChoiceRequested(const QString &title, const QString &text);
    void appChoiceAnswered(ChatPageModel::AppChoice choice);
    // The title dialog: title "保存对话", the message, the prefilled text and the field's hint.
    void saveTitleRequested(const QString &title, const QString &message, const QString &initialText,
                            const QString &hint);
    void saveTitleAnswered(const QString &title, bool confirmed);

private:
    void refresh();
    bool onlyStreamingPiece(const MessageList &messages) const;
    QString computeHint() const;
    QCoro::Task<bool> toggleApp();
    QCoro::Task<AppChoice> waitForAppChoice();
    QCoro::Task<std::optional<QString>> waitForSaveTitle();

    AppServices _services;
    AiChatBloc *_chat;
    UserBloc *_user;
    bool _busy = false;
    int _realMessageCount = 0;
    MessageList _seenMessages;  // the list of the last refresh, to tell a streamed piece apart
    SwitchView _switches[4];
    QString _indicatorText;
    QString _indicatorColor;
    QString _inputHint;
};
