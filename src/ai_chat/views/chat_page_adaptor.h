#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include "ai_chat/logic/send_message.h"
#include "ai_chat/model/ai_chat_state.h"
#include "app/services.h"
#include "components/views/qml_singleton.h"

class AiChatBloc;
class AuthBloc;
class ChatPageModel;
class SignalFilePicker;

// The chat page's rules for the views: busy, the mode indicator, the clear, save and share
// actions with the questions they ask (dialogs shown by QML, answered back through here). A
// question goes straight to sendMessage with the context the wiring gave at construction.
class ChatPageAdaptor : public QObject, public QmlSingleton<ChatPageAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatPage)
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool clearEnabled READ clearEnabled NOTIFY changed)
    Q_PROPERTY(QString indicatorText READ indicatorText NOTIFY changed)
    Q_PROPERTY(QString indicatorColor READ indicatorColor NOTIFY changed)
    Q_PROPERTY(QString inputHint READ inputHint NOTIFY changed)
    Q_PROPERTY(bool selectMode READ selectMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList switches READ switches NOTIFY switchesChanged)
    // Set by the conversation list: whether its end is in view (within 2 pixels).
    Q_PROPERTY(bool atBottom MEMBER _atBottom NOTIFY atBottomChanged)
    // "对话中渲染 Markdown": answers in the conversation drawn as Markdown (off: plain text).
    Q_PROPERTY(bool markdownInChat READ markdownInChat NOTIFY markdownInChatChanged)
public:
    static constexpr const char *kMarkdownInChatKey = "markdownInChat";
    // sendContext: the controllers and hooks of sendMessage; the page shows its aiChatBloc.
    ChatPageAdaptor(AppServices services, ChatPageModel *model, AuthBloc *auth, SignalFilePicker *picker,
                    ChatLogicContext sendContext, QObject *parent = nullptr);

    bool busy() const;
    bool clearEnabled() const;
    QString indicatorText() const;
    QString indicatorColor() const;
    QString inputHint() const;
    bool selectMode() const;
    int selectedCount() const;
    // The four switches in their order: [{name, label, visible, on}].
    QVariantList switches() const;
    bool markdownInChat() const;
    // Kept in the preferences; a refused write says so and leaves the setting as it was.
    Q_INVOKABLE void setMarkdownInChat(bool on);

    // "请先输入信息!" for an empty text; otherwise the question goes out. False when nothing was sent.
    Q_INVOKABLE bool send(const QString &text);
    // Enter in the input field: refused while an answer runs.
    Q_INVOKABLE bool enterPressed(const QString &text);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void toggle(const QString &name);
    // The ravo question's answer: "clear", "save", or anything else for a closed panel.
    Q_INVOKABLE void answerAppChoice(const QString &choice);
    // "复制" of a message: the clipboard, "复制成功!".
    Q_INVOKABLE void copy(const QString &text);
    // "复制" of a code block: the same clipboard and toast, no message-copy event.
    Q_INVOKABLE void copyCode(const QString &code);
    // Ctrl+Shift+C: the newest answer with text, as "复制" would; false when there is none.
    Q_INVOKABLE bool copyLastAnswer();
    // The newest answer with text, empty when there is none.
    Q_INVOKABLE QString lastAnswer() const;
    // Analytics of the detail page: opened ("double_click"), Markdown switched ("show_markdown").
    Q_INVOKABLE void detailOpened();
    Q_INVOKABLE void markdownSwitched();

    // The clear dialog (refused while an answer runs) and its two buttons.
    Q_INVOKABLE void showClearDialog();
    Q_INVOKABLE void clearConversation();
    // "保存对话": asks for a title through saveTitleRequested.
    Q_INVOKABLE void saveSession();
    Q_INVOKABLE void answerSaveTitle(const QString &title);
    Q_INVOKABLE void dismissSaveTitle();
    // The conversation as a text file in a chosen folder (desktops) or the share sheet (phones).
    Q_INVOKABLE void shareConversation();
    Q_INVOKABLE void cancelSelect();
    // "生成图片" of select mode: the selected messages as a picture in its preview page (desktops:
    // 360 wide and only with a selection; phones: the window's width).
    Q_INVOKABLE void makePicture();
    // The folder dialog's answer to folderRequested.
    Q_INVOKABLE void answerFolder(const QString &path);
    Q_INVOKABLE void dismissFolder();

    // The help panel's entries: the ready-made prompts, or the community questions, in list order:
    // [{question, answer, isPrompt}].
    Q_INVOKABLE QVariantList helpEntries(bool prompts) const;
    // A chosen entry: a prompt's text is asked; a question is shown with its answer, unasked.
    Q_INVOKABLE void chooseHelp(const QString &question, const QString &answer, bool isPrompt);
    // An entry of the phone menu ("save", "share", "help"): refused while an answer runs; true when
    // it went ahead ("help" leaves opening the sheet to the caller).
    Q_INVOKABLE bool menuChosen(const QString &value);
    // "重新生成": the answer and what follows go, its question is asked again.
    Q_INVOKABLE void regenerate(const QString &generateId);
    // "新建法术": closes the spell; the next text starts a new one.
    Q_INVOKABLE void newSpell();

signals:
    void changed();
    void selectionChanged();
    void clearDialogRequested(const QString &title, const QString &text);
    void saveTitleRequested(const QString &title, const QString &message, const QString &initialText,
                            const QString &hint);
    void folderRequested(const QString &title);
    void switchesChanged();
    void appChoiceRequested(const QString &title, const QString &text);
    void atBottomChanged();
    void markdownInChatChanged();
    // A new chat state that the list follows to its end (after the 50 ms scroll attempt).
    void followRequested();

protected:
    // Hands a question to the send path: sendMessage (refresh pass, announcement check, the
    // controller). The window tests see the questions here without sending them.
    virtual void ask(const QString &text);

private:
    // "重新生成": the answer and what follows go, then its question is asked.
    QCoro::Task<> askAgain(Message answer);

    AppServices _services;
    ChatPageModel *_model;
    AiChatBloc *_chat;
    AuthBloc *_auth;
    SignalFilePicker *_picker;
    ChatLogicContext _sendContext;
    bool _atBottom = false;
};
