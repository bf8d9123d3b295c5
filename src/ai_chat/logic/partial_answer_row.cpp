#include "ai_chat/logic/partial_answer_row.h"

#include <memory>

#include "ai_chat/logic/chat_log.h"
#include "ai_chat/model/message_po_mapping.h"
#include "app/platform/clock.h"
#include "app/storage/db/local_db.h"

namespace {

// The data-access objects finish their statement before returning: the outcome is known at once.
template <typename T>
QCoro::Task<> observe(QCoro::Task<T> statement, std::shared_ptr<bool> ok) {
    try {
        co_await statement;
        *ok = true;
    } catch (const std::exception &e) {
        qCWarning(lcChatSessions) << "partial answer write failed:" << e.what();
    }
}

}  // namespace

bool PartialAnswerRow::write(const MessagePo &po, bool insert) {
    auto ok = std::make_shared<bool>(false);
    try {
        MessageDao &dao = _services.db.messageDao();
        if (insert)
            observe(dao.insert(po), ok);
        else
            observe(dao.update(po), ok);
    } catch (const std::exception &e) {  // no database open
        qCWarning(lcChatSessions) << "partial answer write failed:" << e.what();
    }
    return *ok;
}

bool PartialAnswerRow::grow(const Message &header, const GrowingText &text, qint64 sessionId,
                            const std::function<qint64()> &nextCreateAt) {
    if (text.isEmpty()) return true;
    const qint64 now = _services.clock.nowMs();
    const bool first = !holds(header.generateId);
    // A refused first write is tried again when the next write would be due, not on every piece.
    const bool retry = first && header.generateId == _refusedId;
    if ((!first || retry) && now - _writtenAtMs < kIntervalMs && text.size() - _writtenSize < kGrowth) return true;
    if (first) {
        _generateId = header.generateId;
        _createAt = nextCreateAt();
        _keptCost = 0;
    }
    Message answer = header;
    answer.content = text.toString();
    MessagePo po = toMessagePo(answer, sessionId, _createAt);
    po.id = -1;
    po.createAt = _createAt;
    po.generateId = _generateId;
    po.extraJson = kUnfinishedMark;
    _writtenAtMs = now;
    _writtenSize = answer.content.size();
    const bool ok = write(po, first);
    if (ok) _keptCost = answer.cost;
    if (!ok && first) {  // nothing to update: a later piece tries the insert again
        _refusedId = _generateId;
        _generateId.clear();
    }
    return ok;
}

bool PartialAnswerRow::finish(Message &message, qint64 sessionId) {
    message.generateId = _generateId;
    message.createAt = _createAt;
    MessagePo po = toMessagePo(message, sessionId, _createAt);
    po.createAt = _createAt;
    po.generateId = _generateId;
    _generateId.clear();
    const bool ok = write(po, false);
    if (ok) _keptCost = message.cost;
    return ok;
}
