// Session operations: the working session, saved sessions, single messages, select mode, the
// request settings and the backup import.
#include <QCoroTimer>
#include <QHash>
#include <QJsonDocument>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/chat_backup.h"
#include "ai_chat/logic/chat_backup_reader.h"
#include "ai_chat/model/message_po_mapping.h"
#include "ai_chat/repository/auto_code/auto_code_steps.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/storage/db/db_exec.h"
#include "app/storage/db/local_db.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "authentication/repository/app_writer_repository.h"
#include "utils/coro.h"

namespace {

// Gives the state its shared form of the credentials, with null standing for none.
std::shared_ptr<const AliyunOSSModel> shared(const std::optional<AliyunOSSModel> &model) {
    if (!model) return nullptr;
    return std::make_shared<const AliyunOSSModel>(*model);
}

}  // namespace

// Finds or creates the working session, loads its messages and configuration, and shows them in a
// single emit. The greetings asked for earlier follow, and the credentials are fetched last.
QCoro::Task<> AiChatBloc::init() {
    _sp = &appPreferences();
    const QString storedConfig = _sp->getString(kSaveOpenAiConfigKey);
    SessionDao &sessionDao = LocalDb::instance().sessionDao();
    QList<SessionPo> sessions = co_await sessionDao.queryAll();
    // An empty store has no working session yet. One is created and the list is read again, so the
    // state also holds the new row.
    if (sessions.isEmpty()) {
        const SessionPo working = co_await _newSession(0);
        sessionId = working.id;
        sessionCreateAt = working.createAt;
        sessions = co_await sessionDao.queryAll();
    } else {
        // The first entry is taken as the working session. This rests on the list coming newest
        // first and on _newSession and importData both giving the working session the latest time.
        sessionId = sessions.first().id;
        sessionCreateAt = sessions.first().createAt;
    }
    QList<Message> messages;
    const QList<MessagePo> rows = co_await LocalDb::instance().messageDao().search(sessionId);
    for (const MessagePo &po : rows) {
        messages.append(fromMessagePo(po));
        // Raises the mark to the newest loaded row, so the next message sorts behind it even if
        // the clock went back. With a last row at 5000 and a clock at 4000, _addMessageToDb uses
        // 5001.
        _lastCreateAt = std::max(_lastCreateAt, po.createAt);
    }
    OpenAiConfig config = remoteConfig().newOpenAiConfig;
    if (!storedConfig.isEmpty())
        config = OpenAiConfig::fromJson(QJsonDocument::fromJson(storedConfig.toUtf8()).object());

    // Only the credentials survive from the state before loading; all other fields come from the
    // store, the configuration or the defaults.
    AiChatState next;
    next.aliyunOSSModel = _state.aliyunOSSModel;
    next.session = ChatSession(messages);
    next.openAiConfig = config;
    next.sessions = sessions;
    emitState(std::move(next));
    // Set once the loaded messages are in the state and before the waiting greetings run, which
    // would otherwise only raise their flags again.
    _loaded = true;
    if (std::exchange(_helloAfterLoad, false)) sayHello();
    if (std::exchange(_noKeyAfterLoad, false)) sayNoKey();
    // The storage credentials serve only page uploads: fetched after the conversation shows, so
    // a slow backend never holds up the start.
    xingyu::detach(fetchAliOSSData(false), "fetchAliOSSData");
}

QCoro::Task<SessionPo> AiChatBloc::_newSession(qint64 id) {
    SessionDao &dao = LocalDb::instance().sessionDao();
    // Newer than every stored session, so it is the working session whatever the clock says.
    qint64 now = appClock().nowMs();
    const QList<SessionPo> existing = co_await dao.queryAll();
    // With the newest session at 5000 and a clock at 4800, the new one gets 5001. Without this it
    // would sort behind the older session, and the next init would open that one.
    if (!existing.isEmpty()) now = std::max(now, existing.first().createAt + 1);
    SessionPo po{id, kWorkingSessionTitle, QString(), now};
    co_await dao.insert(po);
    // The caller gets the id the store reports after the insert, not the one passed in; 0 if the
    // store reports none.
    const std::optional<qint64> lastId = co_await dao.queryLastId();
    po.id = lastId.value_or(0);
    co_return po;
}

void AiChatBloc::sayHello() {
    if (!_loaded) {
        _helloAfterLoad = true;
        return;
    }
    // A greeting that waited for init, or was queued by _greetAfterCaller, may find messages by
    // now and is then dropped.
    if (!_state.session.messages.isEmpty()) return;
    if (useAppFlag()) {
        system(randomOneCopywritingMessage(
                   appPlatform(), appRandom(), QStringLiteral("kAutoCodeInitCKey"),
                   QStringLiteral("试试发送：\"写一个计算器\" 吧！\n如果觉得有意思，可以分享给朋友哦！")),
               Message::kSubTypeAutoCodeHello);
        return;
    }
    const std::optional<SystemMessage> hint = randomOneHint(appPlatform(), appRandom());
    const std::optional<SystemMessage> end = randomOneHintEnd(appPlatform(), appRandom());
    QString text = helloText;
    // The fixed greeting is replaced only by a hint with text, and the ending is joined only to
    // such a hint.
    if (hint && !hint->answer.isEmpty()) {
        text = hint->answer;
        if (end && !end->answer.isEmpty()) text += QStringLiteral("\n\n") + end->answer;
    }
    system(text);
}

QCoro::Task<> AiChatBloc::clear() {
    // The emptied conversation is emitted before the rows are deleted, so the view does not wait
    // for the store. Configuration and saved sessions are carried over, because the fresh state
    // would drop them.
    AiChatState next;
    next.openAiConfig = _state.openAiConfig;
    next.sessions = _state.sessions;
    emitState(std::move(next));
    co_await LocalDb::instance().messageDao().deleteBySessionId(sessionId);
    _greetAfterCaller();
}

QCoro::Task<> AiChatBloc::saveSessionAndNewSession(QString title) {
    const QList<Message> real = _state.realMessages();
    // Without real messages there is nothing to save: the working session stays in use and no new
    // one is made.
    if (real.isEmpty()) co_return;
    SessionDao &dao = LocalDb::instance().sessionDao();
    const SessionDao::SessionUpdate update{.title = title, .desc = real.first().content};
    // The current row is given a title and the first real message as its description. Its message
    // rows stay where they are; the session becomes a saved one simply because a newer one is
    // created next.
    co_await dao.updateSession(sessionId, update);
    const SessionPo working = co_await _newSession();
    // Switched before the emit, so a message added by an observer is already written to the new
    // session.
    sessionId = working.id;
    const QList<SessionPo> sessions = co_await dao.queryAll();
    // The selection is cleared with the messages, because its positions would point into a list
    // that is gone.
    emitState(_state.copyWith({.messages = QList<Message>{}, .sessions = sessions, .selects = QList<int>{}}));
    _greetAfterCaller();
}

void AiChatBloc::_greetAfterCaller() {
    // Callers switch the mode right after a clear or a save (the "ravo" toggle, "保存消息"), whether
    // they wait for it or not, and the store may answer at once: the greeting is picked once they
    // have run, so it always belongs to the new mode.
    QMetaObject::invokeMethod(this, &AiChatBloc::sayHello, Qt::QueuedConnection);
}

QCoro::Task<> AiChatBloc::useSession(QList<Message> messages) {
    // The copies are new rows with their own generateId: deleting, regenerating or editing them
    // later must never reach the saved session's rows.
    const qint64 now = std::max(appClock().nowMs(), _lastCreateAt + 1);
    QList<MessagePo> rows;
    rows.reserve(messages.size());
    // Each copy is built twice over: as a row for the store and, put back into the list, as the
    // message to show. Both carry the same generateId, by which later updates find them.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        Message copy = messages.at(i).copyWith({.createAt = now + i});
        copy.id = -1;
        copy.generateId = Message::newGenerateId();
        rows.append(toMessagePo(copy, sessionId));
        messages[i] = std::move(copy);
    }
    // The store is changed first. If it throws, the conversation on screen and the time mark stay
    // as they were.
    co_await LocalDb::instance().messageDao().replaceSession(sessionId, std::move(rows));
    // Three messages with now at 1000 take 1000, 1001 and 1002, so the mark becomes 1002 and the
    // next message gets at least 1003. For an empty list the sum is now - 1, and max keeps the
    // mark from going back.
    _lastCreateAt = std::max(_lastCreateAt, now + messages.size() - 1);
    emitState(_state.copyWith({.messages = messages, .selects = QList<int>{}}));
}

QCoro::Task<QList<Message>> AiChatBloc::loadSessionMessages(qint64 id) {
    QList<Message> messages;
    const QList<MessagePo> rows = co_await LocalDb::instance().messageDao().search(id);
    messages.reserve(rows.size());
    for (const MessagePo &po : rows) messages.append(fromMessagePo(po));
    co_return messages;
}

QCoro::Task<> AiChatBloc::deleteSession(qint64 id) {
    co_await LocalDb::instance().sessionDao().deleteById(id);
    co_await LocalDb::instance().messageDao().deleteBySessionId(id);
    // Copied from the state after both deletes, so a change to the list made while they ran is
    // kept.
    QList<SessionPo> sessions = _state.sessions;
    sessions.removeIf([id](const SessionPo &s) { return s.id == id; });
    emitState(_state.copyWith({.sessions = sessions}));
}

QCoro::Task<> AiChatBloc::deleteAllSession() {
    SessionDao &dao = LocalDb::instance().sessionDao();
    const QList<SessionPo> all = co_await dao.queryAll();
    if (all.isEmpty()) co_return;
    // Starts at 1 because entry 0 is the newest session, the working one. The loop walks a list
    // read beforehand, so deleting rows does not shift its positions.
    for (qsizetype i = 1; i < all.size(); ++i) {
        co_await dao.deleteById(all.at(i).id);
        co_await LocalDb::instance().messageDao().deleteBySessionId(all.at(i).id);
    }
    emitState(_state.copyWith({.sessions = QList<SessionPo>{all.first()}}));
}

QCoro::Task<> AiChatBloc::editSessionTitle(qint64 id, QString title) {
    // Only the title is set in the update. After the store accepts it, the same change is made to
    // the list in the state, without reading all sessions again.
    const SessionDao::SessionUpdate update{.title = title};
    co_await LocalDb::instance().sessionDao().updateSession(id, update);
    QList<SessionPo> sessions = _state.sessions;
    for (SessionPo &s : sessions) {
        if (s.id == id) s.title = title;
    }
    emitState(_state.copyWith({.sessions = sessions}));
}

void AiChatBloc::delete_(const Message &message) {
    QList<Message> messages = _state.session.messages;
    // The last message cannot be deleted; the user gets a hint instead and neither store nor state
    // changes.
    if (messages.size() <= 1) {
        LegacyToast::success(randomOneCopywritingMessage(appPlatform(), appRandom(), QStringLiteral("kDeleteLimitCKey"),
                                                         QStringLiteral("最少留一个消息吧!")));
        return;
    }
    const qsizetype index = _findMessage(messages, message);
    if (index < 0) return;
    messages.removeAt(index);
    // Runs detached, so the message leaves the view without waiting for the store.
    xingyu::detach(LocalDb::instance().messageDao().delete_(toMessagePo(message, sessionId)), "deleteMessage");
    // Removing an entry moves the later ones up by one, so the selected positions no longer fit
    // and are cleared.
    emitState(_state.copyWith({.messages = messages, .selects = QList<int>{}}));
}

// Looks for the row id through the whole list first, then for the generateId. The second pass is
// needed for messages added while running: _lastMessageSave fills in their time but no row id.
// Returns -1 when neither matches.
qsizetype AiChatBloc::_findMessage(const QList<Message> &list, const Message &message) {
    if (message.id > 0) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).id == message.id) return i;
        }
    }
    if (!message.generateId.isEmpty()) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).generateId == message.generateId) return i;
        }
    }
    return -1;
}

// Cuts the conversation from the question on. With hello, q1, a1, q2, a2 and a1 given, index is 2:
// a1, q2 and a2 are removed, q1 is taken as the question and removed too, and only hello remains.
QCoro::Task<std::optional<Message>> AiChatBloc::clearToMessageQuestion(Message answer) {
    QList<Message> copy = _state.session.messages;
    const qsizetype index = _findMessage(copy, answer);
    if (index < 0) co_return std::nullopt;
    QList<Message> removed = copy.mid(index);
    copy.resize(index);
    // An answer in first place has no question before it. This returns before anything is deleted.
    if (copy.isEmpty()) co_return std::nullopt;
    // The message directly before the answer is taken as the question, without looking at its
    // kind.
    const Message question = copy.takeLast();
    removed.prepend(question);
    QList<MessagePo> rows;
    for (const Message &m : removed) rows.append(toMessagePo(m, sessionId));
    // The rows go first, so a failing delete leaves the shown conversation whole.
    co_await LocalDb::instance().messageDao().deleteAll(rows);
    emitState(_state.copyWith({.messages = copy, .selects = QList<int>{}}));
    co_return question;
}

void AiChatBloc::select(const Message &message) {
    const qsizetype index = _findMessage(_state.session.messages, message);
    if (index < 0) return;
    // Toggles the message's position in the selection. Positions are valid only for the present
    // list, which is why the operations that remove or replace messages here clear them.
    QList<int> selects = _state.selects;
    if (selects.contains(int(index))) {
        selects.removeAll(int(index));
    } else {
        selects.append(int(index));
    }
    emitState(_state.copyWith({.selects = selects, .selectMode = true}));
}

void AiChatBloc::cancelSelect() {
    emitState(_state.copyWith({.selects = QList<int>{}, .selectMode = false}));
}

QCoro::Task<> AiChatBloc::changeMessage(Message message) {
    const qsizetype index = _findMessage(_state.session.messages, message);
    if (index < 0) co_return;
    // The files are made anew from the edited text and kept as JSON in extraJson, so text and
    // files are stored together.
    const Tuple2 files = co_await AutoCodeSteps::chatToFiles(message.content);
    const Message changed = message.copyWith(
        {.extraJson = QString::fromUtf8(QJsonDocument(files.toJson()).toJson(QJsonDocument::Compact))});
    co_await LocalDb::instance().messageDao().updateContent(toMessagePo(changed, sessionId));
    QList<Message> messages = _state.session.messages;
    // Searched again because the list may have changed during the two awaits and the first index
    // may be out of date. If the message is gone by now, the list is left as it is.
    const qsizetype now = _findMessage(messages, changed);
    if (now >= 0) messages[now] = changed;
    emitState(_state.copyWith({.messages = messages}));
}

// Contains no co_await, and QCoro starts a task when it is called, so the new configuration is in
// force by the time the call returns, awaited or not.
QCoro::Task<> AiChatBloc::updateConfig(std::optional<int> contextSize, std::optional<int> maxLumoCoinHintSize,
                                       std::optional<int> maxTokens, double temperature) {
    const OpenAiConfig next = _state.openAiConfig.copyWith({.contextSize = contextSize,
                                                            .maxLumoCoinHintSize = maxLumoCoinHintSize,
                                                            .maxTokens = maxTokens,
                                                            .temperature = temperature});
    const QString json = QString::fromUtf8(QJsonDocument(next.toJson()).toJson(QJsonDocument::Compact));
    qCInfo(lcAiChat).noquote() << "updateConfig newConfig:" + json;
    sp().setString(kSaveOpenAiConfigKey, json);
    emitState(_state.copyWith({.openAiConfig = next}));
    co_return;
}

QCoro::Task<> AiChatBloc::fetchAliOSSData(bool force) {
    // Started without waiting at init: the controller may be gone when the answer comes.
    const QPointer<AiChatBloc> self(this);
    AppWriterRepository *repository = _appWriterRepository;
    const std::optional<AliyunOSSModel> oss = co_await repository->fetchAliOSSData(force);
    // Comes before any use of a member, since the controller may have been destroyed during the
    // await. No value from the backend sets the credentials to null.
    if (!self) co_return;
    emitState(_state.copyWith({.aliyunOSSModel = shared(oss)}));
}

QCoro::Task<> AiChatBloc::importData(QString filePath, OnImportProgress onProgress) {
    // The frame and the sessions are checked before anything is written; a bad message record
    // found later rolls the whole import back.
    const ChatBackupReader backup(ChatBackup::readFile(filePath));
    SessionDao &sessionDao = LocalDb::instance().sessionDao();
    QSqlDatabase db = LocalDb::instance().database();

    const std::optional<qint64> lastId = co_await sessionDao.queryLastId();
    // The last id is taken as the working session's. With 7 as the last id and three sessions to
    // import, those get 8, 9 and 10, and the working session moves from 7 to 11.
    const qint64 base = lastId.value_or(0);
    const qint64 now = std::max(appClock().nowMs(), _lastCreateAt + 1);
    const QList<SessionPo> &sessions = backup.sessions();
    const qint64 count = sessions.size();
    const qint64 working = base + count + 1;
    // Old id -> new ids, so the messages are placed in one walk (a session listed twice gets them twice).
    QHash<qint64, QList<qint64>> newIds;
    // This numbering must match the session loop further down. If old id 5 is listed first and
    // third, it maps to base + 1 and base + 3.
    for (qint64 i = 0; i < count; ++i) newIds[sessions.at(i).id].append(base + 1 + i);

    // Covers every write up to the commit, so messages, imported sessions and the moved working
    // session take effect together.
    db_exec::Transaction transaction(db);
    {
        // The block ends the inserter's life before the sessions are written and the transaction
        // is committed.
        MessageDao::Inserter inserter(db);
        qint64 stamp = now;  // messages keep their file order within a session
        const auto insert = [&](MessagePo &&message) {
            // A message whose session is not listed in the backup is skipped. Otherwise it is
            // written once for each new session, with its own time for every copy, as a new row.
            const auto target = newIds.constFind(message.sessionId);
            if (target == newIds.cend()) return;
            message.id = -1;
            for (const qint64 newId : *target) {
                message.sessionId = newId;
                message.createAt = stamp++;
                inserter.insert(message);
            }
        };
        // At least 1, so the division below also holds for a backup without message bytes.
        const double size = double(std::max<qsizetype>(1, backup.messageBytes()));
        qsizetype position = 0;
        while (position >= 0) {
            // Writes up to one step of messages and returns where to go on; a negative position
            // means the end. At position 500 of 2000 the progress is 0.25, and the end is reported
            // as exactly 1.
            position = backup.forEachMessageFrom(position, kImportStep, insert);
            // Without a progress callback the pause is skipped too, and the steps follow one
            // another directly.
            if (!onProgress) continue;
            onProgress(position < 0 ? 1.0 : double(position) / size);
            // A sleep of zero gives the event loop one turn, so the window can repaint between
            // steps.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    }
    for (qint64 i = 0; i < count; ++i) {
        SessionPo session = sessions.at(i);
        session.id = base + 1 + i;
        session.createAt = now + i;
        co_await sessionDao.insert(session);
    }
    // The working session stays the newest, behind the imported ones.
    const SessionDao::SessionUpdate move{.newId = working, .time = now + count + 1};
    // With now at 1000 and three imported sessions, those have the times 1000 to 1002 and the
    // working session gets 1004, so the next init still picks it.
    co_await sessionDao.updateSession(base, move);
    // The working session's messages must follow it to the new id, or a later search by that id
    // would not find them.
    co_await LocalDb::instance().messageDao().updateSessionId(base, working);
    transaction.commit();

    // Changed only after the commit, so a failed import leaves the controller on the id the store
    // still uses.
    sessionId = working;
    const QList<SessionPo> all = co_await sessionDao.queryAll();
    // Only the session list is replaced; the shown conversation is the same, now stored under the
    // new id.
    emitState(_state.copyWith({.sessions = all}));
}
