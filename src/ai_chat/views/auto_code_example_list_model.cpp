/*
 * Reconciles the held rows with a new list by key, so a view receives removals, moves, inserts and
 * single-row changes rather than a reset. setList is the sole writer of the rows; rowCount, data
 * and roleNames read them back for the view. Each change in the number or order of rows sits
 * between its begin and end call, which is how views keep their indexes in step.
 */
#include "ai_chat/views/auto_code_example_list_model.h"

#include <QSet>

int AutoCodeExampleListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant AutoCodeExampleListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return {};
    const AutoCodeExample &e = _rows.at(index.row());
    switch (role) {
        case Md5Role:
            return e.md5;
        case TitleRole:
            return e.title;
        case ContentUrlRole:
            return e.contentUrl;
        case MainPromptRole:
            return e.mainPrompt;
        case UserIdRole:
            return e.userId;
        case UseModelRole:
            return e.useModel;
        default:
            return {};
    }
}

QHash<int, QByteArray> AutoCodeExampleListModel::roleNames() const {
    return {{Md5Role, "md5"},
            {TitleRole, "title"},
            {ContentUrlRole, "contentUrl"},
            {MainPromptRole, "mainPrompt"},
            {UserIdRole, "userId"},
            {UseModelRole, "useModel"}};
}

void AutoCodeExampleListModel::setList(const QList<AutoCodeExample> &list) {
    // Rows whose key is gone, last first so the indexes stay valid.
    QSet<QString> wanted;
    for (const AutoCodeExample &e : list) wanted.insert(e.md5);
    for (int row = int(_rows.size()) - 1; row >= 0; --row) {
        if (wanted.contains(_rows.at(row).md5)) continue;
        beginRemoveRows({}, row, row);
        _rows.removeAt(row);
        endRemoveRows();
    }
    // Then position by position: keep, move an existing row up, or insert.
    for (int i = 0; i < list.size(); ++i) {
        // Rows before i already match the list, so i is at most the row count and the insert below
        // is in range. Rows A B C against C A D: B is removed above, C moves up to 0, A is kept, D
        // is inserted at 2.
        const AutoCodeExample &want = list.at(i);
        if (i < _rows.size() && _rows.at(i).md5 == want.md5) {
            if (!(_rows.at(i) == want)) {
                _rows[i] = want;
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        int from = -1;
        for (int j = i + 1; j < _rows.size(); ++j)
            if (_rows.at(j).md5 == want.md5) {
                from = j;
                break;
            }
        if (from >= 0) {
            // The target lies above the source, so i is both the row to insert before and the
            // final index that QList::move expects.
            beginMoveRows({}, from, from, {}, i);
            _rows.move(from, i);
            endMoveRows();
            if (!(_rows.at(i) == want)) {
                _rows[i] = want;
                emit dataChanged(index(i), index(i));
            }
        } else {
            beginInsertRows({}, i, i);
            _rows.insert(i, want);
            endInsertRows();
        }
    }
    // Surplus rows (a key listed fewer times than before).
    if (_rows.size() > list.size()) {
        // Rows A A against a list of one A: both pass the key test, row 0 is kept and row 1 goes
        // here.
        beginRemoveRows({}, int(list.size()), int(_rows.size()) - 1);
        _rows.resize(list.size());
        endRemoveRows();
    }
}
