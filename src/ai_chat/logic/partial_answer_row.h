#pragma once

#include <QString>
#include <functional>

#include "ai_chat/model/growing_text.h"
#include "ai_chat/model/message.h"
#include "app/services.h"
#include "app/storage/db/message_po.h"

// The row of an answer while it streams in: written when its first text arrives and rewritten as
// it grows (at most every kIntervalMs, or sooner once kGrowth more characters have come), so a
// crash or a power cut loses no more than that. Until the answer's own write replaces it, the row
// carries kUnfinishedMark in extra_json (with a reasoning model's thinking: the same key beside the
// thinking's keys); a start that finds one shows the text as finished and says it was cut off. Statements run on the
// store's one connection, in the order issued.
class PartialAnswerRow {
public:
    static inline const QString kUnfinishedMark = QStringLiteral("{\"unfinished\":true}");
    static inline const QString kCutOffText = QStringLiteral("上次的回答未完成就中断了，以上是中断前已收到的部分。");
    static constexpr qint64 kIntervalMs = 500;
    static constexpr qsizetype kGrowth = 2048;  // 4 KB of text in memory

    explicit PartialAnswerRow(AppServices services) : _services(services) {}

    // The answer so far (its header and its text, copied only when a write is due): writes its row
    // when due. nextCreateAt gives the row's create_at on its first write. False when a due write
    // failed.
    bool grow(const Message &header, const GrowingText &text, const GrowingText &reasoning, qint64 sessionId,
              const std::function<qint64()> &nextCreateAt);
    // Whether the streaming answer with this generateId has a row.
    bool holds(const QString &generateId) const { return !_generateId.isEmpty() && generateId == _generateId; }
    // Rewrites the row as message, unmarked, and lets it go; message takes the row's create_at and
    // generateId. False when the write failed (the row is let go either way).
    bool finish(Message &message, qint64 sessionId);
    // A row left by a crash while its answer streamed (the store's load finishes it and puts a
    // notice with kCutOffText after it).
    static bool isUnfinished(const MessagePo &po);
    // The extra_json of a cut-off row once it is shown as finished: its thinking, without the mark.
    static QString finishedExtra(const QString &extraJson);

private:
    bool write(const MessagePo &po, bool insert);

    AppServices _services;
    QString _generateId;
    qint64 _createAt = 0;
    qint64 _writtenAtMs = 0;
    qsizetype _writtenSize = 0;
};
