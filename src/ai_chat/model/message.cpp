/*
 * Builds messages through one factory per type and derives changed ones by copying. The factories
 * give each message a fresh generateId, while copyWith keeps the existing one, so an edited
 * message can still be recognised as the same entry. Fields a factory does not set keep the
 * struct's defaults, such as -1 for id and createAt.
 */
#include "ai_chat/model/message.h"

#include <QUuid>

QString msgStatusText(MsgStatus status) {
    switch (status) {
        case MsgStatus::success:
            return QStringLiteral("MsgStatus.success");
        case MsgStatus::error:
            return QStringLiteral("MsgStatus.error");
        case MsgStatus::waiting:
            return QStringLiteral("MsgStatus.waiting");
        case MsgStatus::typing:
            return QStringLiteral("MsgStatus.typing");
        case MsgStatus::start:
            return QStringLiteral("MsgStatus.start");
    }
    // Reached only by a value that no case names; the text is then empty.
    return {};
}

namespace {
Message emptyMessage() {
    Message m;
    // Matches none of the three message types, so a test for a question, answer or system message
    // fails on it.
    m.type = -1;
    m.status = MsgStatus::success;
    return m;  // generateId stays ""
}
}  // namespace

const Message kEmptyMessage = emptyMessage();

QString Message::newGenerateId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Message Message::ask(const QString &content) {
    Message m;
    m.content = content;
    m.type = kTypeAsk;
    m.status = MsgStatus::success;
    m.generateId = newGenerateId();
    return m;
}

// Values left out of the call take the defaults of MessageAnswerValues: cost 0, multiple 1, empty
// texts.
Message Message::answer(MsgStatus status, AnswerValues values) {
    Message m;
    m.content = values.content;
    m.cost = values.cost;
    m.type = kTypeAnswer;
    m.status = status;
    m.multiple = values.multiple;
    m.subType = values.subType;
    m.realContent = values.realContent;
    m.extraJson = values.extraJson;
    m.reasoning = values.reasoning;
    m.reasoningMs = values.reasoningMs;
    m.generateId = newGenerateId();
    return m;
}

Message Message::system(const QString &content, MsgStatus status, int subType) {
    Message m;
    m.content = content;
    m.type = kTypeSystem;
    m.status = status;
    m.subType = subType;
    m.generateId = newGenerateId();
    return m;
}

// An unset optional keeps the old value, while a set one replaces it even when empty: content set
// to "" clears the text. The notStored mark is carried over too.
Message Message::copyWith(const Changes &changes) const {
    Message m = *this;
    if (changes.content) m.content = *changes.content;
    if (changes.createAt) m.createAt = *changes.createAt;
    if (changes.extraJson) m.extraJson = *changes.extraJson;
    if (changes.realContent) m.realContent = *changes.realContent;
    if (changes.status) m.status = *changes.status;
    if (changes.subType) m.subType = *changes.subType;
    if (changes.reasoning) m.reasoning = *changes.reasoning;
    if (changes.reasoningMs) m.reasoningMs = *changes.reasoningMs;
    return m;
}

QString Message::toString() const {
    // Texts shorter than 10 units appear whole; extraJson is not shortened.
    return QStringLiteral("Message{content: ") + content.left(10) + QStringLiteral(", cost: ") + QString::number(cost) +
           QStringLiteral(", type: ") + QString::number(type) + QStringLiteral(", status: ") + msgStatusText(status) +
           QStringLiteral(", multiple: ") + QString::number(multiple) + QStringLiteral(", id: ") + QString::number(id) +
           QStringLiteral(", createAt: ") + QString::number(createAt) + QStringLiteral(", subType: ") +
           QString::number(subType) + QStringLiteral(", realContext: ") + realContent.left(10) +
           QStringLiteral(",, extraJson: ") + extraJson + QStringLiteral(", generateId: ") + generateId +
           QStringLiteral("}");
}
