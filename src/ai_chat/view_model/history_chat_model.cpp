/*
 * Serves a stored conversation as list rows under the roles the live chat uses, and keeps which
 * rows are selected. setMessages() shows the list as given; filtering is the separate step
 * visible(). The selection is held as row numbers in the order of the presses, so it is valid only
 * for the current list.
 */
#include "ai_chat/view_model/history_chat_model.h"

#include <algorithm>

#include "ai_chat/repository/auto_code/auto_code_files.h"

HistoryChatModel::HistoryChatModel(QObject *parent) : QAbstractListModel(parent) {}

// Drops system messages of subType 0 and keeps those with another subType. The rest get status
// success, so a message stored halfway shows as finished.
QList<Message> HistoryChatModel::visible(const QList<Message> &stored) {
    QList<Message> out;
    out.reserve(stored.size());
    for (const Message &m : stored) {
        if (m.type == Message::kTypeSystem && m.subType == 0) continue;
        out.append(m.status == MsgStatus::success ? m : m.copyWith({.status = MsgStatus::success}));
    }
    return out;
}

void HistoryChatModel::setMessages(QList<Message> messages) {
    beginResetModel();
    _messages = std::move(messages);
    // The old row numbers would name other messages or lie past the end, where selectedMessages()
    // reads with at().
    _selects.clear();
    endResetModel();
}

int HistoryChatModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_messages.size());
}

QVariant HistoryChatModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Message &m = _messages.at(index.row());
    switch (role) {
        case GenerateIdRole:
            return m.generateId;
        case TypeRole:
            return m.type;
        case StatusRole:
            return QStringLiteral("success");
        case SubTypeRole:
            return m.subType;
        case ContentRole:
            return m.content;
        case CostRole:
            return m.cost;
        case MultipleRole:
            return m.multiple;
        case SelectedRole:
            return _selects.contains(index.row());
        case IsLastRole:
        case IsLastRealRole:
        case NotStoredRole:  // every row here was read from the store
        case ThinkingRole:
            return false;
        case ReasoningRole:
            return m.reasoning;
        case ReasoningSecondsRole:
            return reasoningSeconds(m.reasoningMs);
        case HeadRole:
        case EndRole:
            return QString();
        case CardPageRole:
            return m.type == Message::kTypeAnswer && m.subType == Message::kSubTypeAutoCodePage
                       ? AutoCodeFiles::localCardPage(m.extraJson)
                       : QString();
        // The two stream roles end here with an invalid value, as nothing streams in a stored
        // conversation.
        default:
            return {};
    }
}

QHash<int, QByteArray> HistoryChatModel::roleNames() const {
    return chatItemRoleNames();
}

QString HistoryChatModel::cancelText() const {
    return QStringLiteral("取消(") + QString::number(_selects.size()) + QStringLiteral("/20)");
}

QList<Message> HistoryChatModel::selectedMessages() const {
    // Sorts a copy: rows pressed as 5, then 2 come out in conversation order, 2 before 5, while
    // _selects stays as pressed.
    QList<int> rows = _selects;
    std::sort(rows.begin(), rows.end());
    QList<Message> out;
    for (const int row : rows) out.append(_messages.at(row));
    return out;
}

bool HistoryChatModel::isAutoCodeSession() const {
    return std::any_of(_messages.cbegin(), _messages.cend(), [](const Message &m) { return m.subType != 0; });
}

void HistoryChatModel::select(int row) {
    if (row < 0 || row >= _messages.size()) return;
    _selectMode = true;
    // A second press removes the row, so no row is held twice. Removing the last one leaves select
    // mode on.
    if (!_selects.removeOne(row)) _selects.append(row);
    emit dataChanged(index(row), index(row), {SelectedRole});
    emit selectionChanged();
}

void HistoryChatModel::cancelSelect() {
    // Copied because the list is emptied before the signals, so that data() already answers false
    // when a view asks again.
    const QList<int> rows = _selects;
    _selects.clear();
    _selectMode = false;
    for (const int row : rows) emit dataChanged(index(row), index(row), {SelectedRole});
    emit selectionChanged();
}

QString HistoryChatModel::text(int row) const {
    return row >= 0 && row < _messages.size() ? _messages.at(row).content : QString();
}
