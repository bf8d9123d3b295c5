#pragma once

#include <QList>
#include <QString>
#include <QCoroTask>
#include <optional>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/partial_answer_row.h"
#include "ai_chat/model/message.h"
#include "app/services.h"
#include "app/storage/db/session_po.h"

class AutoCodeFiles;

// The chat controller's part over the store: the message rows of the working session, the working
// and the saved sessions, and the backup import. Every change to the conversation goes through the
// controller's state; rows are written before a message is shown as stored.
class ChatSessionStore {
public:
    // What init finds: the working session's messages and every stored session, newest first.
    struct Loaded {
        QList<Message> messages;
        QList<SessionPo> sessions;
    };

    // files writes the page folders of a changed page answer.
    ChatSessionStore(AppServices services, AiChatBloc &chat, const AutoCodeFiles &files);

    qint64 sessionId() const { return _sessionId; }
    qint64 sessionCreateAt() const { return _sessionCreateAt; }

    // ---- rows of the working session ----
    // Writes the message's row and puts it at the end of the conversation (needAdd) or in place of
    // the last message; emits the state unless needEmit is false. Whether the row was written (a
    // message that was not stays in the list, marked failed).
    // An answer streaming in takes the row its text has been kept in (see PartialAnswerRow).
    bool saveLast(const Message &message, bool needAdd = true, bool needEmit = true);
    // The streaming answer with its text (and thinking) so far: kept in its row when due. False when
    // that failed.
    bool savePartial(const Message &header, const GrowingText &text, const GrowingText &reasoning = {});
    // Rewrites a message's row and replaces it, found by generateId, in the conversation.
    QCoro::Task<> updateMessage(Message message);
    // The index of message in list, by row id, else by generateId; -1 when absent.
    static qsizetype findMessage(const MessageList &list, const Message &message);

    // ---- sessions ----
    // Reads the working session (creating session 0 in an empty store) and the session list. An
    // answer cut off by a crash is finished there, with a notice after it.
    QCoro::Task<Loaded> load();
    QCoro::Task<> clear();
    QCoro::Task<> saveSessionAndNewSession(QString title);
    QCoro::Task<> useSession(QList<Message> messages);
    QCoro::Task<QList<Message>> loadSessionMessages(qint64 id) const;
    QCoro::Task<> deleteSession(qint64 id);
    QCoro::Task<> deleteAllSession();
    QCoro::Task<> editSessionTitle(qint64 id, QString title);
    void deleteMessage(const Message &message);
    QCoro::Task<std::optional<Message>> clearToMessageQuestion(Message answer);
    QCoro::Task<> changeMessage(Message message);
    QCoro::Task<> importData(QString filePath, AiChatBloc::OnImportProgress onProgress);

private:
    // The row's create_at; throws when the row was not written.
    qint64 addMessageToDb(const Message &message);
    qint64 nextCreateAt();
    // The rows of a load: an unfinished answer finished, with the cut-off notice after it.
    QCoro::Task<> finishCutOff(const MessagePo &po, QList<Message> &messages);
    QCoro::Task<SessionPo> newSession(qint64 id = -1);
    // sayHello from the event loop, after the caller's own steps.
    void greetAfterCaller();

    AppServices _services;
    const AutoCodeFiles &_files;
    AiChatBloc &_chat;
    qint64 _sessionId = 0;
    qint64 _sessionCreateAt = 0;
    // Strictly increasing create_at of the rows this controller writes.
    qint64 _lastCreateAt = 0;
    PartialAnswerRow _partial;
};
