/*
 * Shows the live conversation of an AiChatBloc as a list model for QML. The messages stay in the
 * bloc's state; this class keeps the ids of the rows it has announced, and onState compares them
 * with each new state to send the smallest fitting change: a row updated in place, rows added, one
 * removed, or a reset. A timer reveals system messages step by step and tells the bloc when a text
 * is fully shown. The last answer is treated apart, since it may still be streaming: its text goes
 * out as a stream, not as content.
 */
#include "ai_chat/views/message_list_model.h"

#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/auto_code/auto_code_files.h"
#include "app/system_message/system_message.h"
#include "app/umeng/logging_uploader.h"

namespace {

// These strings are what QML compares with, so they must stay as they are. There is no default
// case, which lets the compiler warn when a status is added without a name.
QString statusName(MsgStatus status) {
    switch (status) {
        case MsgStatus::success:
            return QStringLiteral("success");
        case MsgStatus::error:
            return QStringLiteral("error");
        case MsgStatus::waiting:
            return QStringLiteral("waiting");
        case MsgStatus::typing:
            return QStringLiteral("typing");
        case MsgStatus::start:
            return QStringLiteral("start");
    }
    return {};
}

// The roles a piece of a streaming answer changes. Never its content, which the item reads from
// the stream instead: reading the content would share the answer's buffer, and the next piece
// would copy it whole. Between pieces usually only the stream and the running cost.
QList<int> streamedRoles(const Message &before, const Message &after) {
    // Type, status, subtype and extra data can change how the whole item is drawn, so a difference
    // in one of them reports every role but the content.
    if (before.type != after.type || before.status != after.status || before.subType != after.subType ||
        before.extraJson != after.extraJson) {
        QList<int> all;
        for (int role = ChatItemRoles::GenerateIdRole; role < ChatItemRoles::RoleCount; ++role)
            if (role != ChatItemRoles::ContentRole) all << role;
        return all;
    }
    QList<int> roles{ChatItemRoles::StreamRole};
    if (before.cost != after.cost) roles << ChatItemRoles::CostRole;
    if (before.multiple != after.multiple) roles << ChatItemRoles::MultipleRole;
    return roles;
}

// The streaming last answer is in its thinking phase: reasoning has come, answer text not yet.
bool thinkingOf(const MessageList &messages) {
    if (messages.isEmpty() || !messages.streamingReasoning()) return false;
    // Goes through lastHeader, as the other checks on a streaming answer do, so the message's text
    // is not touched.
    const Message &h = messages.lastHeader();
    const GrowingText *text = messages.streamingText();
    // A missing text stream and an empty one both mean that the answer itself has not begun.
    return h.type == Message::kTypeAnswer && (h.status == MsgStatus::waiting || h.status == MsgStatus::start) &&
           (!text || text->isEmpty());
}

qsizetype reasoningSize(const MessageList &messages) {
    const GrowingText *r = messages.streamingReasoning();
    return r ? r->size() : 0;
}

// The reasoning roles a piece changes: the stream while it grows, the rest when the phase turns.
void addReasoningRoles(const MessageList &before, const MessageList &after, QList<int> &roles) {
    // Comparing sizes is enough for a text that grows at its end, and spares a comparison of the
    // whole reasoning with every piece.
    if (reasoningSize(before) != reasoningSize(after)) roles << ChatItemRoles::ReasoningStreamRole;
    const bool wasThinking = thinkingOf(before);
    const bool thinking = thinkingOf(after);
    if (wasThinking != thinking) roles << ChatItemRoles::ThinkingRole;
    // The whole text only once it stops growing: read earlier, the next piece would copy it.
    if (wasThinking && !thinking) roles << ChatItemRoles::ReasoningRole;
    if (before.lastHeader().reasoningMs != after.lastHeader().reasoningMs) roles << ChatItemRoles::ReasoningSecondsRole;
}

QStringList idsOf(const MessageList &messages) {
    QStringList ids;
    ids.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) ids << messages.at(i).generateId;
    return ids;
}

}  // namespace

MessageListModel::MessageListModel(AppServices services, AiChatBloc *bloc, QObject *parent)
    : QAbstractListModel(parent), _services(services), _bloc(bloc) {
    // The rows the views know about. Must change only between the begin and end calls of onState.
    _ids = idsOf(messages());
    _typing.setInterval(kTypingTickMs);
    connect(&_typing, &QTimer::timeout, this, &MessageListModel::tick);
    connect(_bloc, &AiChatBloc::stateChanged, this, &MessageListModel::onState);
    // The bloc may already hold messages in the typing state when this model is made; no
    // stateChanged would announce them.
    syncTyping(0, messages().size());
}

// Refers to the bloc's current state, which by the time onState runs is already the new one, while
// _ids still describes the old rows.
const MessageList &MessageListModel::messages() const {
    return _bloc->state().session.messages;
}

int MessageListModel::rowCount(const QModelIndex &parent) const {
    // Counted from _ids and not from the messages: Qt requires the count to stay the same until
    // the matching begin call.
    return parent.isValid() ? 0 : int(_ids.size());
}

QHash<int, QByteArray> MessageListModel::roleNames() const {
    return chatItemRoleNames();
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const {
    // While a removal or a reset is being announced, the bloc's list can already be shorter than
    // _ids, so the row is checked against both.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.row() >= messages().size()) return {};
    const int row = index.row();
    // The content role alone takes the message from the list itself; the others make do with the
    // header, which keeps them from touching a streaming text.
    const Message &m = role == ContentRole ? messages().at(row) : header(row);
    switch (role) {
        case GenerateIdRole:
            return m.generateId;
        case TypeRole:
            return m.type;
        case StatusRole:
            return statusName(m.status);
        case SubTypeRole:
            return m.subType;
        case ContentRole: {
            // A message still being revealed has an entry with the number of characters shown: an
            // entry of 4 gives the first 4. Without an entry the whole text is given.
            const auto typed = _typed.constFind(m.generateId);
            return typed == _typed.cend() ? m.content : m.content.left(*typed);
        }
        case CostRole:
            return m.cost;
        case MultipleRole:
            return m.multiple;
        case SelectedRole:
            // The selection holds row numbers, not ids.
            return _bloc->state().selects.contains(row);
        case IsLastRole:
            return row == messages().size() - 1;
        case IsLastRealRole:
            return row == lastRealRow();
        case HeadRole:
            return row == messages().size() - 1 ? decoration(m).first : QString();
        case EndRole:
            return row == messages().size() - 1 ? decoration(m).second : QString();
        case StreamRole: {
            // Rows other than the last, and a last row that isn't streaming, give an invalid
            // QVariant, by which the item can tell that there is no stream.
            const GrowingText *text = row == messages().size() - 1 ? messages().streamingText() : nullptr;
            return text ? QVariant::fromValue(*text) : QVariant();
        }
        case ReasoningRole: {
            const GrowingText *r = row == messages().size() - 1 ? messages().streamingReasoning() : nullptr;
            // While the reasoning streams, the text is built from the stream; after that it comes
            // from the message.
            return r ? r->toString() : m.reasoning;
        }
        case ReasoningSecondsRole:
            return reasoningSeconds(m.reasoningMs);
        case ThinkingRole:
            return row == messages().size() - 1 && thinkingOf(messages());
        case ReasoningStreamRole: {
            const GrowingText *r = row == messages().size() - 1 ? messages().streamingReasoning() : nullptr;
            return r ? QVariant::fromValue(*r) : QVariant();
        }
        case CardPageRole:
            return m.type == Message::kTypeAnswer && m.subType == Message::kSubTypeAutoCodePage &&
                           m.status == MsgStatus::success
                       ? AutoCodeFiles::localCardPage(m.extraJson)
                       : QString();
        default:
            return {};
    }
}

const Message &MessageListModel::header(qsizetype row) const {
    return row == messages().size() - 1 ? messages().lastHeader() : messages().at(row);
}

qsizetype MessageListModel::lastRealRow() const {
    // For a question, an answer and a system message the result is row 1. An empty list, or one of
    // system messages alone, gives -1.
    for (qsizetype i = messages().size() - 1; i >= 0; --i)
        if (header(i).type != Message::kTypeSystem) return i;
    return -1;
}

std::pair<QString, QString> MessageListModel::decoration(const Message &m) const {
    if (m.type != Message::kTypeAnswer || m.status != MsgStatus::success) return {};
    // The tip is drawn at random but data() is called again and again, so the first draw is kept
    // by message id. An empty draw is kept too; otherwise a later repaint could make a tip appear.
    auto found = _decorations.constFind(m.generateId);
    if (found != _decorations.cend()) return *found;
    std::pair<QString, QString> drawn;
    // The ending is drawn only if no head came out, so an answer carries at most one of the two.
    if (const auto head = randomOneMessageHead(_services.platform, _services.random); head && !head->answer.isEmpty())
        drawn.first = head->answer;
    else if (const auto end = randomOneMessageEnd(_services.platform, _services.random); end && !end->answer.isEmpty())
        drawn.second = end->answer;
    _decorations.insert(m.generateId, drawn);
    return drawn;
}

void MessageListModel::onState(const AiChatState &previous, const AiChatState &current) {
    const MessageList &before = previous.session.messages;
    const MessageList &after = current.session.messages;
    // Sent first, while _ids still has the old rows, so the range matches what the views hold.
    if (previous.selects != current.selects && !_ids.isEmpty())
        emit dataChanged(index(0), index(int(_ids.size()) - 1), {SelectedRole});
    if (const auto changed = MessageList::changedInPlace(before, after)) {
        // A streamed piece: the work stays with that one row, whatever the conversation's length.
        const QModelIndex at = index(int(*changed));
        // Left empty if no text is streaming, which in dataChanged means that every role may have
        // changed.
        QList<int> roles;
        if (after.streamingText()) {
            roles = streamedRoles(before.lastHeader(), after.lastHeader());
            addReasoningRoles(before, after, roles);
        }
        emit dataChanged(at, at, roles);
        syncTyping(*changed, *changed + 1);
        return;
    }
    // From here the cost grows with the length of the conversation, as all ids are collected and
    // compared; streamed pieces have returned above.
    const QStringList ids = idsOf(after);
    if (ids == _ids) {
        // Rare (a status set on an earlier message): only the rows that differ.
        int first = -1, last = -1;
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (before.at(i) == after.at(i)) continue;
            if (first < 0) first = int(i);
            last = int(i);
        }
        if (first >= 0) emit dataChanged(index(first), index(last));
    } else if (ids.size() > _ids.size() && ids.mid(0, _ids.size()) == _ids) {
        // With rows a, b known and a, b, c arriving, first is 2 and the single row 2 is inserted.
        const int first = int(_ids.size());
        beginInsertRows({}, first, int(ids.size()) - 1);
        _ids = ids;
        endInsertRows();
        // The rows that were the last and the last real one lose their marks and tips.
        if (first > 0) {
            // Forgets the old last row's tip; should that row become the last again, a new one is
            // drawn.
            _decorations.remove(before.at(first - 1).generateId);
            // Steps back over system messages to the row that had the last real mark. With a
            // question, an answer and a system message before the insert, it goes from 2 to 1, and
            // rows 1 to 2 are refreshed.
            qsizetype lastReal = first - 1;
            while (lastReal > 0 && before.at(lastReal).type == Message::kTypeSystem) --lastReal;
            emit dataChanged(index(int(lastReal)), index(first - 1), {IsLastRole, IsLastRealRole, HeadRole, EndRole});
        }
    } else if (ids.size() + 1 == _ids.size()) {
        // The first position where the lists differ is the removed row: a, c against a, b, c gives
        // 1. If all of the shorter list matches, it was the last row.
        int gone = 0;
        while (gone < ids.size() && ids.at(gone) == _ids.at(gone)) ++gone;
        beginRemoveRows({}, gone, gone);
        _ids.removeAt(gone);
        endRemoveRows();
        // Rows behind the gap have moved up and another row may now be the last, so all roles of
        // all rows are read again.
        if (!_ids.isEmpty()) emit dataChanged(index(0), index(int(_ids.size()) - 1));
    } else {
        // A whole conversation swapped (clear, save, another session continued).
        beginResetModel();
        _ids = ids;
        // Progress and tips belong to the old conversation. A timer still running stops at its
        // next tick if nothing new is being typed.
        _typed.clear();
        _decorations.clear();
        endResetModel();
    }
    syncTyping(0, after.size());
}

// Starts the reveal for messages in the typing state within the rows from from up to, but not
// including, to. The end is cut to the list's size.
void MessageListModel::syncTyping(qsizetype from, qsizetype to) {
    const MessageList &list = messages();
    for (qsizetype i = from; i < std::min(to, list.size()); ++i) {
        const Message &m = i == list.size() - 1 ? list.lastHeader() : list.at(i);
        if (m.status != MsgStatus::typing) continue;
        if (m.type == Message::kTypeSystem) {
            // An entry already there is kept: state changes arrive during the reveal, and setting
            // it to 0 again would start the text over.
            if (!_typed.contains(m.generateId)) _typed.insert(m.generateId, 0);
        } else {
            // A complete answer shows whole and is done as soon as it is drawn.
            const QString id = m.generateId;
            // Put off to the event loop, because this runs inside the bloc's own stateChanged. The
            // id is copied since m may no longer exist by then, and with this as context the call
            // is dropped if the model is destroyed.
            QTimer::singleShot(0, this, [this, id] { _bloc->typeDone(id); });
        }
    }
    if (!_typed.isEmpty() && !_typing.isActive()) _typing.start();
}

// One step of the reveal for each message in _typed. Finished ones are collected first and handled
// after the loop, since removing them inside it would upset the iterator.
void MessageListModel::tick() {
    const MessageList &list = messages();
    QStringList done;
    for (auto it = _typed.begin(); it != _typed.end(); ++it) {
        // Looked up by id each time, as rows can move between ticks. A message that has left the
        // list is finished as well.
        const int row = int(_ids.indexOf(it.key()));
        if (row < 0 || row >= list.size()) {
            done << it.key();
            continue;
        }
        const qsizetype length = list.at(row).content.size();
        // Tested before the step, so a text that becomes whole on one tick is reported on the
        // next, after the views were told to draw its end.
        if (it.value() >= length) {
            done << it.key();
            continue;
        }
        // May run past the length; left() then returns the whole text.
        it.value() += kTypingStep;
        emit dataChanged(index(row), index(row), {ContentRole});
    }
    for (const QString &id : done) {
        // Removed before the bloc is told, because typeDone can lead back into onState and
        // syncTyping, which work on the same map.
        _typed.remove(id);
        _bloc->typeDone(id);
    }
    if (_typed.isEmpty()) _typing.stop();
}

void MessageListModel::select(int row) {
    // The bloc is given the message, not the row, and a row outside the list is ignored.
    if (row >= 0 && row < messages().size()) _bloc->select(messages().at(row));
}

void MessageListModel::startSelect(int row) {
    select(row);
    _services.analytics().onEvent(QStringLiteral("muti_choose"), LoggingUploader::chatPageName());
}

void MessageListModel::remove(int row) {
    if (row >= 0 && row < messages().size()) _bloc->delete_(messages().at(row));
}

QString MessageListModel::text(int row) const {
    // Gives the full text even while the list still shows a part of it.
    return row >= 0 && row < messages().size() ? messages().at(row).content : QString();
}

QString MessageListModel::requirement(int row) const {
    return AutoCodeShare::requirementAt(messages().toList(), row);
}
