/*
 * Shows the saved sessions as list rows and keeps them in step with the chat state. The model
 * holds its own copy of the rows, and onState() compares it with the incoming list to choose the
 * smallest update: rows changed in place, rows removed, or a full reset.
 */
#include "ai_chat/view_model/session_list_model.h"

#include <QDateTime>
#include <QSet>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "utils/date_parser.h"

SessionListModel::SessionListModel(AiChatBloc *bloc, QObject *parent)
    : QAbstractListModel(parent), _sessions(saved(bloc->state())) {
    connect(bloc, &AiChatBloc::stateChanged, this, &SessionListModel::onState);
}

QList<SessionPo> SessionListModel::saved(const AiChatState &state) {
    // [w, a, b] gives [a, b]; a list of one or none gives an empty list.
    return state.sessions.size() > 1 ? state.sessions.mid(1) : QList<SessionPo>();
}

int SessionListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_sessions.size());
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const {
    // Rejects foreign and out-of-range indexes, so at() below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const SessionPo &s = _sessions.at(index.row());
    switch (role) {
        case IdRole:
            return s.id;
        case TitleRole:
            return s.title;
        case DescriptionRole:
            return s.description;
        case TimeRole:
            return DateParser::commonDate2Str(QDateTime::fromMSecsSinceEpoch(s.createAt));
        default:
            return {};
    }
}

QHash<int, QByteArray> SessionListModel::roleNames() const {
    return {{IdRole, "sessionId"}, {TitleRole, "title"}, {DescriptionRole, "description"}, {TimeRole, "time"}};
}

qint64 SessionListModel::sessionId(int row) const {
    return row >= 0 && row < _sessions.size() ? _sessions.at(row).id : -1;
}

void SessionListModel::onState(const AiChatState &previous, const AiChatState &current) {
    // The chat state also changes in ways that leave the sessions alone; those stop here.
    if (previous.sessions == current.sessions) return;
    QList<SessionPo> next = saved(current);
    const auto ids = [](const QList<SessionPo> &list) {
        QList<qint64> out;
        out.reserve(list.size());
        for (const SessionPo &s : list) out << s.id;
        return out;
    };
    const QList<qint64> before = ids(_sessions);
    const QList<qint64> after = ids(next);
    if (before == after) {
        for (qsizetype i = 0; i < next.size(); ++i) {
            // Renaming one of 30 sessions therefore signals one row.
            if (_sessions.at(i) == next.at(i)) continue;
            _sessions[i] = next.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    // Rows removed and nothing else: the rest keep their order.
    QList<qint64> kept = before;
    const QSet<qint64> afterSet(after.cbegin(), after.cend());
    // From 1,2,3,4 to 1,3 leaves 1,3, which equals the new list: pure removal. From 1,2,3,4 to 3,1
    // also leaves 1,3, which differs, so the list is reset.
    kept.removeIf([&](qint64 id) { return !afterSet.contains(id); });
    // Since nothing was added, the size difference is the number removed: 49 go row by row, 50
    // cause a reset.
    if (kept == after && _sessions.size() - next.size() < 50) {
        // Runs from the end so that a removal does not shift the rows still to be visited.
        for (qsizetype i = _sessions.size() - 1; i >= 0; --i) {
            if (afterSet.contains(_sessions.at(i).id)) continue;
            beginRemoveRows({}, int(i), int(i));
            _sessions.removeAt(i);
            endRemoveRows();
        }
        // Both lists now hold the same ids in the same order, so equal positions can be compared
        // for changed content.
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (_sessions.at(i) == next.at(i)) continue;
            _sessions[i] = next.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    beginResetModel();
    _sessions = std::move(next);
    endResetModel();
}
