#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "ai_chat/model/ai_chat_state.h"
#include "ai_chat/model/open_ai_answer.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "authentication/model/coin.h"
#include "authentication/user/user_state.h"

class AppWriterRepository;
class AutoCodeContext;
class OpenAiRepository;
class Preferences;
struct SessionPo;

Q_DECLARE_LOGGING_CATEGORY(lcAiChat)

// A message row could not be written; the message is then not shown as stored.
class MessageNotStored : public std::runtime_error {
public:
    MessageNotStored() : std::runtime_error("message not stored") {}
};

// The chat controller: the conversation of the working session, the send pipeline with its
// two-step charging, failure handling with proxy failover, and the session operations. Holds one
// immutable AiChatState, replaced only through emitState.
class AiChatBloc : public QObject {
    Q_OBJECT
public:
    // The new balances after every deduction.
    using OnCost = std::function<void(const Coin &coin)>;
    // Once per finished (or stopped) answer: token units, price multiple, GPT4 flag, answer text.
    using OnSuccess = std::function<void(int cost, double multiple, bool useGPT4, const QString &answer)>;
    // Asks the caller to send the question again; key is a fresh key or "".
    using OnResend = std::function<void(const QString &key, const QString &question, bool flag)>;
    // The stop charge handed to the stream failure handling.
    using OnErrorFinal = std::function<void(bool flag)>;

    static inline const QString kHelloText = QStringLiteral(
        "欢迎来到星屿，我是一个全平台的 AI 社区，这是我的智能对话系统。小屿很柔弱，还请多多爱护，文明发言哦～");
    static inline const QString kSaveOpenAiConfigKey = QStringLiteral("save-openai-config-key");
    static inline const QString kWorkingSessionTitle = QStringLiteral("临时会话");
    static inline const QString kStoreNotWritableText =
        QStringLiteral("无法写入本地数据，本次提问未发送，也未扣除屿值。请检查数据目录的写入权限和磁盘空间。");
    static inline const QString kDynamicProxyUrlSpKey = QStringLiteral("dynamicProxyUrlSpKey");
    static inline const QString kAutoEnableSecuritySpKey = QStringLiteral("kAutoEnableSecuritySpKey");
    static inline const QString kAutoEnableSecurityTimeSpKey = QStringLiteral("kAutoEnableSecurityTimeSpKey");

    // openAiRepository and autoCodeContext (the page-generation dialogue) are created with the
    // controller when not given.
    explicit AiChatBloc(AppWriterRepository *appWriterRepository, OpenAiRepository *openAiRepository = nullptr,
                        AutoCodeContext *autoCodeContext = nullptr, QObject *parent = nullptr);
    ~AiChatBloc() override;

    const AiChatState &state() const { return _state; }
    OpenAiRepository *openAiRepository() const { return _openAiRepository; }
    AppWriterRepository *appWriterRepository() const { return _appWriterRepository; }
    void setAutoCodeContext(AutoCodeContext *context) { _autoCodeContext = context; }

    qint64 sessionId = 0;
    qint64 sessionCreateAt = 0;
    QString helloText = kHelloText;

    // ---- send pipeline (ai_chat_send.cpp) ----
    QCoro::Task<> send(QString question, OnCost onCost, OnSuccess onSuccess, UserState userState,
                       bool autoResend = false, OnResend onResend = {});
    // The answer generateId has been typed out by the view: typing → success. Any other message
    // or status is left alone (the view may finish after a hint or a new question came in).
    void typeDone(const QString &generateId);
    void cancelSend();
    void askSystem(const QString &question);
    void system(const QString &content, int subType = 0);
    void sayNoKey();
    void onsetKeySuccess();
    QString requestSessionId() const;

    // The streaming step of a send, after every received piece: the answer slot becomes a waiting
    // answer with the text so far and the running cost, and a state is emitted. Its cost does not
    // grow with the conversation or the answer (see MessageList and messageChanged).
    void onChatProcessing(const ChatProgress &progress, int multiple);

    // ---- message persistence (ai_chat_messages.cpp) ----
    qint64 _addMessageToDb(const Message &message, qint64 createAt = -1);
    // Whether the row was written (a message that was not stays in the list, marked failed).
    bool _lastMessageSave(const Message &message, bool needAdd = true, bool needEmit = true);
    QCoro::Task<> _lastMessageUpdate(Message message);

    // ---- failure handling (ai_chat_failure.cpp) ----
    QCoro::Task<> _handleRequestError(UserState userState, std::exception_ptr error, OnResend onResend,
                                      QString question, bool usePrivateKey, QString key, bool useGPT4);
    QCoro::Task<> _handleStreamRequestError(QString marker, UserState userState, OnResend onResend, QString question,
                                            bool useGPT4, OnErrorFinal onErrorFinal = {});
    void _handleCancel(OnErrorFinal onErrorFinal = {});

    // ---- session operations (ai_chat_sessions.cpp) ----
    QCoro::Task<> init();
    void sayHello();
    QCoro::Task<> clear();
    QCoro::Task<> saveSessionAndNewSession(QString title);
    QCoro::Task<> useSession(QList<Message> messages);
    QCoro::Task<> deleteSession(qint64 id);
    QCoro::Task<> deleteAllSession();
    QCoro::Task<> editSessionTitle(qint64 id, QString title);
    // A stored session's messages in conversation order, for the history screens.
    static QCoro::Task<QList<Message>> loadSessionMessages(qint64 id);
    void delete_(const Message &message);  // `delete` is reserved in C++
    QCoro::Task<std::optional<Message>> clearToMessageQuestion(Message answer);
    void select(const Message &message);
    void cancelSelect();
    QCoro::Task<> changeMessage(Message message);
    QCoro::Task<> updateConfig(std::optional<int> contextSize, std::optional<int> maxLumoCoinHintSize,
                               std::optional<int> maxTokens, double temperature);
    QCoro::Task<> fetchAliOSSData(bool force = false);
    // Imports a backup file in one transaction: a failure leaves the store as it was. A name
    // without ".xybk" is refused before the file is read (ChatBackupWrongFile).
    // onProgress (0 to 1) is told between steps of a few thousand messages, and the event loop
    // runs there, so a window stays responsive during a long import.
    using OnImportProgress = std::function<void(double done)>;
    QCoro::Task<> importData(QString filePath, OnImportProgress onProgress = {});
    static constexpr qsizetype kImportStep = 4000;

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
    struct SendCall;

    void emitState(AiChatState next);
    // Changes the live state without telling anyone; the next emitState carries it.
    void setSilently(AiChatState next) { _state = std::move(next); }
    Preferences &sp() const;

    bool _checkMinAppVersionCanContinue();
    bool _checkGPT4Limit(const UserState &userState);
    bool _checkLumoCoinCanContinue(const UserAuthState &user);
    QCoro::Task<> _noneUserChat(VisitorState userState, bool autoResend, OnResend onResend, QString question,
                                quint64 serial);
    QCoro::Task<> _loggedInChat(std::shared_ptr<SendCall> call, UserAuthState user, QString question, bool autoResend,
                                OnResend onResend);
    QCoro::Task<OpenAiAnswer> _autoCodeChat(std::shared_ptr<SendCall> call, QString question, QString translateKey,
                                            QString key, QString proxyUrl);
    std::optional<bool> onPreCost(const std::shared_ptr<SendCall> &call, int usedToken, bool isTest);
    QCoro::Task<> _cost(UserState userState, qint64 tokens, int multiple, OnCost onCost);
    void onErrorFinal(const std::shared_ptr<SendCall> &call, bool flag);
    QCoro::Task<> _autoSayLater(QString text, int subType);
    QCoro::Task<bool> _updateUserInput(QString generateId, QString realContent, int subType);
    // Waits resendDelay seconds, or less when the send is stopped meanwhile.
    QCoro::Task<> _waitResendDelay(quint64 serial);
    // Whether cancelSend was called during the send with this serial.
    bool _stopped(quint64 serial) const { return _stoppedSerial == serial; }
    void cancelAutoCode();
    void _storeNotice(const QString &text);

    QCoro::Task<SessionPo> _newSession(qint64 id = -1);
    // sayHello from the event loop, after the caller's own steps.
    void _greetAfterCaller();
    static qsizetype _findMessage(const QList<Message> &list, const Message &message);

    AppWriterRepository *_appWriterRepository;
    OpenAiRepository *_openAiRepository;
    std::unique_ptr<AutoCodeContext> _ownedAutoCodeContext;
    AutoCodeContext *_autoCodeContext;
    Preferences *_sp = nullptr;
    AiChatState _state;
    AiChatState _lastEmitted;
    qint64 _lastCreateAt = 0;
    // Until init has read the working session, greetings wait: written earlier they would land in
    // session 0 (by then a saved one) and skip the check for an empty conversation.
    bool _loaded = false;
    bool _helloAfterLoad = false;
    bool _noKeyAfterLoad = false;
    // Every send gets the next serial; cancelSend marks the one running as stopped.
    quint64 _sendSerial = 0;
    quint64 _stoppedSerial = 0;
};
