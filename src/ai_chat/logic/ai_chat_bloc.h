#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "ai_chat/model/ai_chat_state.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "app/services.h"
#include "authentication/model/coin.h"
#include "authentication/user/user_state.h"

class AppWriterRepository;
class AutoCodeContext;
class ChatFailureHandler;
class ChatSendPipeline;
class ChatSessionStore;
class OpenAiRepository;

// The chat controller: the conversation of the working session as one immutable AiChatState,
// replaced only through emitState, and every operation the screens, the terminal client and the
// relations run on the chat. The work behind the operations is done by its parts, one class each:
//   ChatSendPipeline    a question's admission checks, the request, the two-step charging and the
//                       stored answer (ChatAutoCodeTurn: its page-generation branch)
//   ChatFailureHandler  what a failed request shows, resends, fresh keys and proxy failover
//   ChatSessionStore    the message rows, the working and the saved sessions, the backup import
// The parts change the state only through the controller (they are its friends); callers use the
// operations below and never see the parts.
class AiChatBloc : public QObject {
    Q_OBJECT
public:
    // The new balances after every deduction.
    using OnCost = std::function<void(const Coin &coin)>;
    // Once per finished (or stopped) answer: token units, price multiple, GPT4 flag, answer text.
    using OnSuccess = std::function<void(int cost, double multiple, bool useGPT4, const QString &answer)>;
    // Asks the caller to send the question again; key is a fresh key or "".
    using OnResend = std::function<void(const QString &key, const QString &question, bool flag)>;
    // An import's progress, 0 to 1.
    using OnImportProgress = std::function<void(double done)>;

    static inline const QString kHelloText = QStringLiteral(
        "欢迎来到星屿，我是一个全平台的 AI 社区，这是我的智能对话系统。小屿很柔弱，还请多多爱护，文明发言哦～");
    static inline const QString kSaveOpenAiConfigKey = QStringLiteral("save-openai-config-key");
    static inline const QString kWorkingSessionTitle = QStringLiteral("临时会话");
    static inline const QString kStoreNotWritableText =
        QStringLiteral("无法写入本地数据，本次提问未发送，也未扣除屿值。请检查数据目录的写入权限和磁盘空间。");
    static inline const QString kSendingRefusedText = QStringLiteral("当前有未完成的发送请求，请先停止发送或等待！");
    // A later write of the conversation failed (the answer, a notice): what arrived stays shown.
    static inline const QString kAnswerNotWritableText =
        QStringLiteral("无法写入本地数据，本次回答仅显示在屏幕上，未能保存。请检查数据目录的写入权限和磁盘空间。");
    // Any other change to the stored conversations that the store refused (saving, renaming,
    // deleting, clearing).
    static inline const QString kChangeNotWritableText =
        QStringLiteral("无法写入本地数据，操作未能完成。请检查数据目录的写入权限和磁盘空间。");
    static inline const QString kDynamicProxyUrlSpKey = QStringLiteral("dynamicProxyUrlSpKey");
    static inline const QString kAutoEnableSecuritySpKey = QStringLiteral("kAutoEnableSecuritySpKey");
    static inline const QString kAutoEnableSecurityTimeSpKey = QStringLiteral("kAutoEnableSecurityTimeSpKey");
    // Messages an import writes between two progress reports.
    static constexpr qsizetype kImportStep = 4000;

    // openAiRepository and autoCodeContext (the page-generation dialogue) are created with the
    // controller when not given.
    AiChatBloc(AppServices services, AppWriterRepository *appWriterRepository,
               OpenAiRepository *openAiRepository = nullptr, AutoCodeContext *autoCodeContext = nullptr,
               QObject *parent = nullptr);
    ~AiChatBloc() override;

    const AiChatState &state() const { return _state; }
    OpenAiRepository *openAiRepository() const { return _openAiRepository; }
    AppWriterRepository *appWriterRepository() const { return _appWriterRepository; }
    // The row id of the working session.
    qint64 sessionId() const;
    // The conversation's id in the backend's request log: user, session start, session id.
    QString requestSessionId() const;

    // ---- a question and its answer ----
    QCoro::Task<> send(QString question, OnCost onCost, OnSuccess onSuccess, UserState userState,
                       bool autoResend = false, OnResend onResend = {});
    // The answer generateId has been typed out by the view: typing → success. Any other message
    // or status is left alone (the view may finish after a hint or a new question came in).
    void typeDone(const QString &generateId);
    void cancelSend();
    // The streaming step of a send, after every received piece: the answer slot becomes a waiting
    // answer with the text so far and the running cost, and a state is emitted. Its cost does not
    // grow with the conversation or the answer (see MessageList and messageChanged).
    void onChatProcessing(const ChatProgress &progress, int multiple);

    // A new question (or a help entry) while an answer streams would land behind its placeholder
    // and be overwritten by the next piece: refused with the warning toast. True when refused.
    bool refuseWhileAnswering() const;

    // ---- messages the app adds ----
    void askSystem(const QString &question);
    void system(const QString &content, int subType = 0);
    // The greeting of an empty conversation; asked for before init has read the store, it waits.
    void sayHello();
    void sayNoKey();
    void onsetKeySuccess();

    // ---- the working conversation ----
    QCoro::Task<> init();
    QCoro::Task<> clear();
    void delete_(const Message &message);  // `delete` is reserved in C++
    // Removes an answer and what follows with its question; the question, for asking it again.
    QCoro::Task<std::optional<Message>> clearToMessageQuestion(Message answer);
    void select(const Message &message);
    void cancelSelect();
    // A generated page's answer with edited text: stored with the page's new files.
    QCoro::Task<> changeMessage(Message message);
    // In force at once; true when also kept for the next start.
    bool updateConfig(std::optional<int> contextSize, std::optional<int> maxLumoCoinHintSize,
                      std::optional<int> maxTokens, double temperature);
    QCoro::Task<> fetchAliOSSData(bool force = false);

    // ---- saved sessions ----
    QCoro::Task<> saveSessionAndNewSession(QString title);
    QCoro::Task<> useSession(QList<Message> messages);
    // A stored session's messages in conversation order, for the history screens.
    QCoro::Task<QList<Message>> loadSessionMessages(qint64 id) const;
    QCoro::Task<> deleteSession(qint64 id);
    QCoro::Task<> deleteAllSession();
    QCoro::Task<> editSessionTitle(qint64 id, QString title);
    // Imports a backup file in one transaction: a failure leaves the store as it was. A name
    // without ".xybk" is refused before the file is read (ChatBackupWrongFile). onProgress is told
    // between steps of kImportStep messages, and the event loop runs there, so a window stays
    // responsive during a long import.
    QCoro::Task<> importData(QString filePath, OnImportProgress onProgress = {});

signals:
    void stateChanged(const AiChatState &previous, const AiChatState &current);
    // Right after a stateChanged whose only change to the conversation is one message replaced in
    // its place with the same generateId (every streamed piece, the stored answer, a stop): that
    // message, at index in session.messages. Observers of stateChanged can tell the same at no cost
    // with MessageList::changedInPlace (previous.session.messages, current.session.messages); a
    // list model keyed by generateId updates one row instead of comparing the lists.
    void messageChanged(const QString &generateId, qsizetype index);
    // A send is over: answered, failed, stopped, refused, or handed to a resend (whose own end
    // comes as another answerFinished).
    void answerFinished();
    // An answer placeholder (status start) was put at the end of the conversation before its
    // first byte: the view shows the loading item and the stop button. The placeholder is in
    // state() already; the next stateChanged carries it too.
    void answerPlaceholderAdded(const QString &generateId);
    // cancelSend was called: wakes a send that waits between its steps.
    void sendStopped();

private:
    friend class ChatAutoCodeTurn;
    friend class ChatFailureHandler;
    friend class ChatSendPipeline;
    friend class ChatSessionStore;
    // Tests drive single steps of the parts (tests/ai_chat_logic/chat_fixture.h).
    friend struct AiChatBlocTestAccess;

    void emitState(AiChatState next);
    // Changes the live state without telling anyone; the next emitState carries it.
    void setSilently(AiChatState next) { _state = std::move(next); }

    AppServices _services;
    AppWriterRepository *_appWriterRepository;
    OpenAiRepository *_openAiRepository;
    AiChatState _state;
    AiChatState _lastEmitted;
    // Until init has read the working session, greetings wait: written earlier they would land in
    // session 0 (by then a saved one) and skip the check for an empty conversation.
    bool _loaded = false;
    bool _helloAfterLoad = false;
    bool _noKeyAfterLoad = false;
    // The page-generation dialogue; created here when the caller gives none.
    std::unique_ptr<AutoCodeContext> _ownedAutoCodeContext;
    AutoCodeContext *_autoCodeContext;
    std::unique_ptr<ChatSessionStore> _store;
    std::unique_ptr<ChatFailureHandler> _failures;
    std::unique_ptr<ChatSendPipeline> _pipeline;
};
