/*
 * Keeps one database row in step with an answer that is still streaming. The held generateId
 * decides the kind of write: while it does not match, grow inserts, afterwards it updates, and
 * finish writes the final message over the row and clears it. Both go through write, which turns
 * the statement's coroutine into a plain bool.
 */
#include "ai_chat/logic/partial_answer_row.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "ai_chat/logic/chat_log.h"
#include "ai_chat/model/message_po_mapping.h"
#include "app/platform/clock.h"
#include "app/storage/db/local_db.h"

namespace {

const QString kUnfinishedKey = QStringLiteral("unfinished");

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
    // Shared with observe's coroutine, so the flag stays valid however long that frame lives. It
    // starts false, so a statement that throws reports failure.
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

bool PartialAnswerRow::isUnfinished(const MessagePo &po) {
    if (po.type != 1) return false;
    if (po.extraJson == kUnfinishedMark) return true;
    // Plain text checks come first, so rows without the key skip the JSON parsing.
    if (!po.extraJson.startsWith(QLatin1Char('{')) || !po.extraJson.contains(QLatin1String("\"unfinished\"")))
        return false;
    return QJsonDocument::fromJson(po.extraJson.toUtf8()).object().value(kUnfinishedKey).toBool();
}

QString PartialAnswerRow::finishedExtra(const QString &extraJson) {
    if (extraJson == kUnfinishedMark) return {};
    QJsonObject object = QJsonDocument::fromJson(extraJson.toUtf8()).object();
    // With {"unfinished":true,"a":1} this leaves {"a":1}; an object left empty becomes an empty
    // string, not "{}".
    object.remove(kUnfinishedKey);
    return object.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool PartialAnswerRow::grow(const Message &header, const GrowingText &text, const GrowingText &reasoning,
                            qint64 sessionId, const std::function<qint64()> &nextCreateAt) {
    if (text.isEmpty() && reasoning.isEmpty()) return true;
    const qint64 now = _services.clock.nowMs();
    const bool first = !holds(header.generateId);
    const qsizetype size = text.size() + reasoning.size();
    // Skipped only while both limits are unmet: 300 ms and 500 new characters wait, 300 ms and
    // 2048 write.
    if (!first && now - _writtenAtMs < kIntervalMs && size - _writtenSize < kGrowth) return true;
    if (first) {
        _generateId = header.generateId;
        _createAt = nextCreateAt();
    }
    Message answer = header;
    answer.content = text.toString();
    answer.reasoning = reasoning.toString();
    MessagePo po = toMessagePo(answer, sessionId, _createAt);
    po.id = -1;
    po.createAt = _createAt;
    po.generateId = _generateId;
    if (answer.reasoning.isEmpty()) {
        po.extraJson = kUnfinishedMark;
    } else {
        QJsonObject object = QJsonDocument::fromJson(po.extraJson.toUtf8()).object();
        object.insert(kUnfinishedKey, true);
        po.extraJson = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    // Recorded before the outcome is known, so a failed update waits for the next due time instead
    // of retrying at each piece.
    _writtenAtMs = now;
    _writtenSize = size;
    const bool ok = write(po, first);
    if (!ok && first) _generateId.clear();  // nothing to update: the next piece tries the insert again
    return ok;
}

bool PartialAnswerRow::finish(Message &message, qint64 sessionId) {
    message.generateId = _generateId;
    message.createAt = _createAt;
    MessagePo po = toMessagePo(message, sessionId, _createAt);
    po.createAt = _createAt;
    po.generateId = _generateId;
    // Cleared only after po has its copy, and before the write, so the next answer starts with an
    // insert even if this write fails.
    _generateId.clear();
    return write(po, false);
}
