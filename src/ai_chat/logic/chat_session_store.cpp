/*
 * Keeps the working session's conversation in step between the database rows and the controller's
 * state, which is read from _chat and emitted back through it. load has to run first: it sets
 * _sessionId, the session later writes go to, and raises _lastCreateAt above that session's stored
 * rows. Messages then come in through saveLast, or grow through savePartial and are settled by
 * saveLast. Saving the session or importing a backup moves _sessionId to another id. Other work
 * can run at a co_await, so updateMessage and changeMessage read the message list again after
 * theirs.
 */
#include "ai_chat/logic/chat_session_store.h"

#include <QCoroTimer>
#include <QHash>
#include <QJsonDocument>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "ai_chat/logic/chat_backup.h"
#include "ai_chat/logic/chat_backup_reader.h"
#include "ai_chat/logic/chat_log.h"
#include "ai_chat/model/message_po_mapping.h"
#include "ai_chat/repository/auto_code/auto_code_files.h"
#include "app/platform/clock.h"
#include "app/storage/db/db_exec.h"
#include "app/storage/db/local_db.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "utils/coro.h"

namespace {

// A message row could not be written; the message is then not shown as stored.
class MessageNotStored : public std::runtime_error {
public:
    MessageNotStored() : std::runtime_error("message not stored") {}
};

// Shared by addMessageToDb and observeInsert, so it stays valid for whichever of them ends last.
struct StoreOutcome {
    std::optional<bool> ok;  // unset while the statement is still running
};

// Awaits an insert started without waiting, only to learn whether it failed. The data-access
// objects finish their statement before returning, so the outcome is known at once.
QCoro::Task<> observeInsert(QCoro::Task<qint64> insert, std::shared_ptr<StoreOutcome> outcome) {
    // Exceptions end here: the caller does not await this task, so a failed insert can reach it
    // only through outcome.
    try {
        co_await insert;
        outcome->ok = true;
    } catch (const std::exception &e) {
        qCWarning(lcChatSessions) << "message insert failed:" << e.what();
        outcome->ok = false;
    }
}

}  // namespace

ChatSessionStore::ChatSessionStore(AppServices services, AiChatBloc &chat, const AutoCodeFiles &files)
    : _services(services), _files(files), _chat(chat), _partial(services) {}

// ---- rows of the working session ----

qint64 ChatSessionStore::nextCreateAt() {
    // Strictly increasing within this controller, so rows reload in the order they were written
    // even when two land in the same millisecond.
    const qint64 at = std::max(_services.clock.nowMs(), _lastCreateAt + 1);
    // With the clock at 5000, two calls give 5000 and 5001; if the clock then falls back to 4000,
    // the next call gives 5002.
    _lastCreateAt = at;
    return at;
}

// Starts the insert without waiting and reads the outcome in the same call, which lets saveLast
// stay an ordinary function. The stamp is returned so that the shown entry carries the same
// createAt as its row.
qint64 ChatSessionStore::addMessageToDb(const Message &message) {
    const qint64 at = nextCreateAt();
    MessagePo po = toMessagePo(message, _sessionId, at);
    po.id = -1;
    po.createAt = at;
    auto outcome = std::make_shared<StoreOutcome>();
    try {
        observeInsert(_services.db.messageDao().insert(po), outcome);
    } catch (const std::exception &e) {  // no database open
        qCWarning(lcChatSessions) << "message insert failed:" << e.what();
        outcome->ok = false;
    }
    // An unset outcome does not equal false, so only a failure that is already known throws.
    if (outcome->ok == std::optional<bool>(false)) throw MessageNotStored();
    return at;
}

// The last entry decides the path. If it is the answer whose row _partial holds, replacing it
// finishes that row, and adding after it finishes that row and then inserts a new one. Otherwise a
// new row is inserted, even when needAdd is false. The state changes after the row work, on
// failure too.
bool ChatSessionStore::saveLast(const Message &message, bool needAdd, bool needEmit) {
    Message shown = message;
    bool stored = true;
    const MessageList &current = _chat.state().session.messages;
    const bool streamed = !current.isEmpty() && _partial.holds(current.lastHeader().generateId);
    try {
        if (streamed && !needAdd) {
            // The streaming answer's row becomes what takes its place.
            if (!_partial.finish(shown, _sessionId)) throw MessageNotStored();
        } else {
            // The answer is settled in its own row before the next message is written; left
            // unfinished, it would be taken by load for one that was cut off.
            if (streamed) {
                Message answer = current.last();
                _partial.finish(answer, _sessionId);
            }
            // Only createAt comes back from the insert, not the new row's id, so findMessage may
            // have to find this entry by its generateId.
            shown = message.copyWith({.createAt = addMessageToDb(message)});
        }
    } catch (const MessageNotStored &) {
        // Never shown as stored: the entry stays, marked as failed.
        shown = message.copyWith({.status = MsgStatus::error});
        shown.notStored = true;
        stored = false;
    }
    const AiChatState &state = _chat.state();
    MessageList messages = state.session.messages;
    if (needAdd) {
        QList<Message> list = messages.toList();
        list.append(shown);
        messages = MessageList(std::move(list));
    } else {
        messages = messages.withLast(shown);
    }
    AiChatState next = state.copyWith({.messages = std::move(messages)});
    // A silent change is not lost to later emissions, because they are built by copying the
    // current state.
    if (needEmit) {
        _chat.emitState(std::move(next));
    } else {
        _chat.setSilently(std::move(next));
    }
    return stored;
}

bool ChatSessionStore::savePartial(const Message &header, const GrowingText &text, const GrowingText &reasoning) {
    // The stamp is passed as a callback, so one is used up only when the row asks for it.
    return _partial.grow(header, text, reasoning, _sessionId, [this] { return nextCreateAt(); });
}

// Each row is written before its message is appended, so the loaded list shows what the store
// holds.
QCoro::Task<> ChatSessionStore::finishCutOff(const MessagePo &po, QList<Message> &messages) {
    MessagePo finished = po;
    finished.extraJson = PartialAnswerRow::finishedExtra(po.extraJson);
    co_await _services.db.messageDao().update(finished);
    messages.append(fromMessagePo(finished));
    MessagePo notice = toMessagePo(Message::system(PartialAnswerRow::kCutOffText, MsgStatus::success), _sessionId);
    notice.id = -1;
    // One past the answer places the notice directly behind it on reload: an answer at 5000 gets
    // its notice at 5001. load has already raised _lastCreateAt to that value, so new rows start
    // above it.
    notice.createAt = po.createAt + 1;
    co_await _services.db.messageDao().insert(notice);
    messages.append(fromMessagePo(notice));
}

QCoro::Task<> ChatSessionStore::updateMessage(Message message) {
    MessagePo po = toMessagePo(message, _sessionId);
    co_await _services.db.messageDao().update(po);
    // Read after the await, since the conversation may have changed meanwhile. If the message has
    // left the list, nothing is replaced.
    QList<Message> messages = _chat.state().session.messages.toList();
    for (Message &m : messages) {
        if (m.generateId == message.generateId) m = message;
    }
    _chat.emitState(_chat.state().copyWith({.messages = MessageList(messages)}));
}

qsizetype ChatSessionStore::findMessage(const MessageList &list, const Message &message) {
    // An id of 0 or less is not compared. useSession gives its copies -1, for example, so a
    // comparison would return the first of them whichever one was meant.
    if (message.id > 0) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).id == message.id) return i;
        }
    }
    // Also reached when a positive id matched nothing. Empty generateIds are left out because they
    // would match each other.
    if (!message.generateId.isEmpty()) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).generateId == message.generateId) return i;
        }
    }
    return -1;
}

// ---- sessions ----

QCoro::Task<ChatSessionStore::Loaded> ChatSessionStore::load() {
    SessionDao &sessionDao = _services.db.sessionDao();
    Loaded loaded;
    loaded.sessions = co_await sessionDao.queryAll();
    // An empty store gets session 0, and the list is queried again so that it contains the session
    // as stored.
    if (loaded.sessions.isEmpty()) {
        const SessionPo working = co_await newSession(0);
        _sessionId = working.id;
        _sessionCreateAt = working.createAt;
        loaded.sessions = co_await sessionDao.queryAll();
    } else {
        // Sessions come newest first, so the working session must have the highest createAt;
        // newSession and importData both see to that.
        _sessionId = loaded.sessions.first().id;
        _sessionCreateAt = loaded.sessions.first().createAt;
    }
    const QList<MessagePo> rows = co_await _services.db.messageDao().search(_sessionId);
    for (const MessagePo &po : rows) {
        // One above the row leaves room for a cut-off notice. If the last row is at 5000 this
        // becomes 5001, and the next stamp is at least 5002.
        _lastCreateAt = std::max(_lastCreateAt, po.createAt + 1);
        if (PartialAnswerRow::isUnfinished(po)) {
            co_await finishCutOff(po, loaded.messages);
            continue;
        }
        loaded.messages.append(fromMessagePo(po));
    }
    co_return loaded;
}

// Inserts a session and returns it with the id read back from the store, since with the default of
// -1 the caller does not know it beforehand. Making it the working session is left to the caller,
// which assigns _sessionId.
QCoro::Task<SessionPo> ChatSessionStore::newSession(qint64 id) {
    SessionDao &dao = _services.db.sessionDao();
    // Newer than every stored session, so it is the working session whatever the clock says.
    qint64 now = _services.clock.nowMs();
    const QList<SessionPo> existing = co_await dao.queryAll();
    // With the clock at 4000 and the newest session at 5000, the new one gets 5001.
    if (!existing.isEmpty()) now = std::max(now, existing.first().createAt + 1);
    SessionPo po{id, AiChatBloc::kWorkingSessionTitle, QString(), now};
    co_await dao.insert(po);
    const std::optional<qint64> lastId = co_await dao.queryLastId();
    po.id = lastId.value_or(0);
    co_return po;
}

// Only the configuration and the session list carry over into a fresh state; the rest returns to
// its defaults. The empty conversation is shown before the rows are deleted, and the session
// itself stays under the same id.
QCoro::Task<> ChatSessionStore::clear() {
    AiChatState next;
    next.openAiConfig = _chat.state().openAiConfig;
    next.sessions = _chat.state().sessions;
    _chat.emitState(std::move(next));
    co_await _services.db.messageDao().deleteBySessionId(_sessionId);
    greetAfterCaller();
}

// The current session turns into a saved one by getting a title and its first real message as
// description. Its message rows stay where they are, and a new session takes over as the working
// one. Without a real message nothing is written and no greeting follows.
QCoro::Task<> ChatSessionStore::saveSessionAndNewSession(QString title) {
    const QList<Message> real = _chat.state().realMessages();
    if (real.isEmpty()) co_return;
    SessionDao &dao = _services.db.sessionDao();
    const SessionDao::SessionUpdate update{.title = title, .desc = real.first().content};
    co_await dao.updateSession(_sessionId, update);
    const SessionPo working = co_await newSession();
    // Set before the emptied conversation is emitted, so a message saved in response to that
    // already goes to the new session.
    _sessionId = working.id;
    const QList<SessionPo> sessions = co_await dao.queryAll();
    _chat.emitState(_chat.state().copyWith({.messages = MessageList(), .sessions = sessions, .selects = QList<int>{}}));
    greetAfterCaller();
}

void ChatSessionStore::greetAfterCaller() {
    // Callers switch the mode right after a clear or a save (the "ravo" toggle, "保存消息"), whether
    // they wait for it or not, and the store may answer at once: the greeting is picked once they
    // have run, so it always belongs to the new mode.
    QMetaObject::invokeMethod(&_chat, &AiChatBloc::sayHello, Qt::QueuedConnection);
}

QCoro::Task<> ChatSessionStore::useSession(QList<Message> messages) {
    // The copies are new rows with their own generateId: deleting, regenerating or editing them
    // later must never reach the saved session's rows.
    const qint64 now = std::max(_services.clock.nowMs(), _lastCreateAt + 1);
    QList<MessagePo> rows;
    rows.reserve(messages.size());
    // Consecutive stamps keep the order on reload: three messages with now at 1000 get 1000, 1001
    // and 1002.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        Message copy = messages.at(i).copyWith({.createAt = now + i});
        copy.id = -1;
        copy.generateId = Message::newGenerateId();
        rows.append(toMessagePo(copy, _sessionId));
        messages[i] = std::move(copy);
    }
    co_await _services.db.messageDao().replaceSession(_sessionId, std::move(rows));
    // A row written during the await may have moved the stamp further, hence the maximum. For an
    // empty list the second value is now - 1, which cannot pull it back.
    _lastCreateAt = std::max(_lastCreateAt, now + messages.size() - 1);
    _chat.emitState(_chat.state().copyWith({.messages = MessageList(messages), .selects = QList<int>{}}));
}

// Only reads: unlike load, it finishes no cut-off answers and leaves the stamp and the state
// alone.
QCoro::Task<QList<Message>> ChatSessionStore::loadSessionMessages(qint64 id) const {
    QList<Message> messages;
    const QList<MessagePo> rows = co_await _services.db.messageDao().search(id);
    messages.reserve(rows.size());
    for (const MessagePo &po : rows) messages.append(fromMessagePo(po));
    co_return messages;
}

QCoro::Task<> ChatSessionStore::deleteSession(qint64 id) {
    co_await _services.db.sessionDao().deleteById(id);
    co_await _services.db.messageDao().deleteBySessionId(id);
    QList<SessionPo> sessions = _chat.state().sessions;
    sessions.removeIf([id](const SessionPo &s) { return s.id == id; });
    _chat.emitState(_chat.state().copyWith({.sessions = sessions}));
}

// The first session is the newest, which is the working one, so the loop starts at 1 and spares it
// along with its messages.
QCoro::Task<> ChatSessionStore::deleteAllSession() {
    SessionDao &dao = _services.db.sessionDao();
    const QList<SessionPo> all = co_await dao.queryAll();
    if (all.isEmpty()) co_return;
    for (qsizetype i = 1; i < all.size(); ++i) {
        co_await dao.deleteById(all.at(i).id);
        co_await _services.db.messageDao().deleteBySessionId(all.at(i).id);
    }
    _chat.emitState(_chat.state().copyWith({.sessions = QList<SessionPo>{all.first()}}));
}

QCoro::Task<> ChatSessionStore::editSessionTitle(qint64 id, QString title) {
    const SessionDao::SessionUpdate update{.title = title};
    co_await _services.db.sessionDao().updateSession(id, update);
    QList<SessionPo> sessions = _chat.state().sessions;
    for (SessionPo &s : sessions) {
        if (s.id == id) s.title = title;
    }
    _chat.emitState(_chat.state().copyWith({.sessions = sessions}));
}

// The entry leaves the conversation at once while its row is deleted in a detached task, so the
// caller does not wait for the store. The last remaining message is refused with a toast.
void ChatSessionStore::deleteMessage(const Message &message) {
    QList<Message> messages = _chat.state().session.messages.toList();
    if (messages.size() <= 1) {
        _services.toast().success(randomOneCopywritingMessage(_services.platform, _services.random,
                                                              QStringLiteral("kDeleteLimitCKey"),
                                                              QStringLiteral("最少留一个消息吧!")));
        return;
    }
    const qsizetype index = findMessage(_chat.state().session.messages, message);
    if (index < 0) return;
    messages.removeAt(index);
    xingyu::detach(_services.db.messageDao().delete_(toMessagePo(message, _sessionId)), "deleteMessage");
    _chat.emitState(_chat.state().copyWith({.messages = MessageList(messages), .selects = QList<int>{}}));
}

// Cuts the conversation back to before the question and returns that question; the entry directly
// before the answer is taken as such. With five messages and the answer at index 3, entries 2, 3
// and 4 are deleted and 0 and 1 stay.
QCoro::Task<std::optional<Message>> ChatSessionStore::clearToMessageQuestion(Message answer) {
    QList<Message> copy = _chat.state().session.messages.toList();
    const qsizetype index = findMessage(_chat.state().session.messages, answer);
    if (index < 0) co_return std::nullopt;
    QList<Message> removed = copy.mid(index);
    copy.resize(index);
    // An answer at index 0 has no question before it. Only local copies have changed so far, so
    // the conversation and its rows stay whole.
    if (copy.isEmpty()) co_return std::nullopt;
    const Message question = copy.takeLast();
    removed.prepend(question);
    QList<MessagePo> rows;
    for (const Message &m : removed) rows.append(toMessagePo(m, _sessionId));
    co_await _services.db.messageDao().deleteAll(rows);
    _chat.emitState(_chat.state().copyWith({.messages = MessageList(copy), .selects = QList<int>{}}));
    co_return question;
}

// Writes the page files again from the message's content and keeps their description as compact
// JSON in extraJson, so the row and the files belong to the same text.
QCoro::Task<> ChatSessionStore::changeMessage(Message message) {
    const qsizetype index = findMessage(_chat.state().session.messages, message);
    if (index < 0) co_return;
    const Tuple2 files = co_await _files.chatToFiles(message.content);
    const Message changed = message.copyWith(
        {.extraJson = QString::fromUtf8(QJsonDocument(files.toJson()).toJson(QJsonDocument::Compact))});
    co_await _services.db.messageDao().updateContent(toMessagePo(changed, _sessionId));
    QList<Message> messages = _chat.state().session.messages.toList();
    // The first index may be out of date after the awaits, so the message is looked up again; one
    // deleted meanwhile is not put back.
    const qsizetype now = findMessage(_chat.state().session.messages, changed);
    if (now >= 0) messages[now] = changed;
    _chat.emitState(_chat.state().copyWith({.messages = MessageList(messages)}));
}

QCoro::Task<> ChatSessionStore::importData(QString filePath, AiChatBloc::OnImportProgress onProgress) {
    // The frame and the sessions are checked before anything is written; a bad message record
    // found later rolls the whole import back.
    const ChatBackupReader backup(ChatBackup::readFile(filePath));
    SessionDao &sessionDao = _services.db.sessionDao();
    QSqlDatabase db = _services.db.database();

    const std::optional<qint64> lastId = co_await sessionDao.queryLastId();
    const qint64 base = lastId.value_or(0);
    const qint64 now = std::max(_services.clock.nowMs(), _lastCreateAt + 1);
    const QList<SessionPo> &sessions = backup.sessions();
    const qint64 count = sessions.size();
    // Imported sessions take the ids after the last stored one, and the working session moves
    // behind them. With base 7 and three sessions, they become 8, 9 and 10 and the working session
    // becomes 11.
    const qint64 working = base + count + 1;
    // Old id -> new ids, so the messages are placed in one walk (a session listed twice gets them twice).
    QHash<qint64, QList<qint64>> newIds;
    // With base 7, an old id listed first and third maps to 8 and 10.
    for (qint64 i = 0; i < count; ++i) newIds[sessions.at(i).id].append(base + 1 + i);

    // Covers the messages, the sessions and the move of the working session, so they take effect
    // together at the commit.
    db_exec::Transaction transaction(db);
    {
        MessageDao::Inserter inserter(db);
        qint64 stamp = now;  // messages keep their file order within a session
        const auto insert = [&](MessagePo &&message) {
            const auto target = newIds.constFind(message.sessionId);
            // A message whose session is not listed in the backup has no place to go and is
            // skipped.
            if (target == newIds.cend()) return;
            message.id = -1;
            for (const qint64 newId : *target) {
                message.sessionId = newId;
                message.createAt = stamp++;
                inserter.insert(message);
            }
        };
        // At least 1, so that a backup without message bytes does not lead to a division by zero.
        const double size = double(std::max<qsizetype>(1, backup.messageBytes()));
        qsizetype position = 0;
        while (position >= 0) {
            // Each call handles one step and returns where the next begins. A negative position
            // ends the loop and is reported as 1.0; otherwise 250 of 1000 bytes is reported as
            // 0.25.
            position = backup.forEachMessageFrom(position, AiChatBloc::kImportStep, insert);
            if (!onProgress) continue;
            onProgress(position < 0 ? 1.0 : double(position) / size);
            // Gives the event loop a turn between steps, so the progress can be painted. Without a
            // callback the loop skips this pause.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    }
    // The ids must follow the same formula as in newIds, because the messages are already stored
    // under them.
    for (qint64 i = 0; i < count; ++i) {
        SessionPo session = sessions.at(i);
        session.id = base + 1 + i;
        session.createAt = now + i;
        co_await sessionDao.insert(session);
    }
    // The working session stays the newest, behind the imported ones.
    const SessionDao::SessionUpdate move{.newId = working, .time = now + count + 1};
    co_await sessionDao.updateSession(base, move);
    // The messages follow their session to its new id; otherwise they would stay under base, where
    // no session is left.
    co_await _services.db.messageDao().updateSessionId(base, working);
    transaction.commit();

    // Changed only after the commit, so an import that fails earlier leaves later messages going
    // to the old working session.
    _sessionId = working;
    const QList<SessionPo> all = co_await sessionDao.queryAll();
    _chat.emitState(_chat.state().copyWith({.sessions = all}));
}
