/*
 * Keeps, for each model row, the ascending start positions of the query's matches, with their
 * total and a current match. Model signals lead either to a full search or to an update of the
 * touched rows, and these paths end in setCurrent, which tells the views only when a shown number
 * changed. _matches must hold one entry per model row; an update whose rows do not fit it falls
 * back to searchAll.
 */
#include "ai_chat/views/conversation_find.h"

#include <algorithm>
#include <tuple>

ConversationFind::ConversationFind(QObject *parent) : QObject(parent) {}

void ConversationFind::setModel(QAbstractItemModel *model) {
    if (_model == model) return;
    if (_model) disconnect(_model, nullptr, this, nullptr);
    _model = model;
    // Role numbers belong to one model, so they are looked up by name again for each; -1 stands
    // for a role the model lacks.
    _contentRole = _streamRole = -1;
    if (_model) {
        const QHash<int, QByteArray> roles = _model->roleNames();
        _contentRole = roles.key("content", -1);
        _streamRole = roles.key("stream", -1);
        connect(_model, &QAbstractItemModel::modelReset, this, &ConversationFind::searchAll);
        connect(_model, &QAbstractItemModel::layoutChanged, this, &ConversationFind::searchAll);
        connect(_model, &QAbstractItemModel::rowsMoved, this, &ConversationFind::searchAll);
        connect(_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { rowsInserted(first, last); });
        connect(_model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); });
        connect(_model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                    // In Qt an empty role list means that any role may have changed, so it counts
                    // as a text change.
                    if (roles.isEmpty() || roles.contains(_contentRole) || roles.contains(_streamRole))
                        searchRows(topLeft.row(), bottomRight.row());
                });
    }
    emit modelChanged();
    searchAll();
}

void ConversationFind::setQuery(const QString &query) {
    if (_query == query) return;
    _query = query;
    emit queryChanged();
    searchAll();
}

int ConversationFind::current() const {
    // With 5 matches in the rows before and index 1 in its own row, the current match is number 7.
    return _current ? _before + _current->index + 1 : 0;
}

int ConversationFind::currentStart() const {
    return _current ? _matches.at(_current->row).at(_current->index) : -1;
}

void ConversationFind::next() {
    if (!_current) return;
    Place place = *_current;
    if (++place.index >= _matches.at(place.row).size()) {
        const int rows = int(_matches.size());
        // The last step comes back to the starting row, so when no other row has matches the
        // search wraps from that row's last match to its first.
        for (int step = 1; step <= rows; ++step) {
            const int row = (_current->row + step) % rows;
            if (!_matches.at(row).isEmpty()) {
                place = {row, 0};
                break;
            }
        }
    }
    setCurrent(place, true);
}

void ConversationFind::previous() {
    if (!_current) return;
    Place place = *_current;
    if (--place.index < 0) {
        const int rows = int(_matches.size());
        for (int step = 1; step <= rows; ++step) {
            // Adding rows keeps the left side of % from going negative: of 3 rows, one step back
            // from row 0 gives row 2.
            const int row = (_current->row - step + rows) % rows;
            if (!_matches.at(row).isEmpty()) {
                place = {row, int(_matches.at(row).size()) - 1};
                break;
            }
        }
    }
    setCurrent(place, true);
}

void ConversationFind::searchAll() {
    _matches.clear();
    // Forgetting the stream makes search read a streamed row from its start; the old positions may
    // belong to another query or row.
    _streamRow = -1;
    _stream = GrowingText();
    const int rows = _model ? _model->rowCount() : 0;
    _matches.reserve(rows);
    for (int row = 0; row < rows; ++row) _matches.append(search(row));
    recount();
    // A new search starts at the newest match, nearest the end the user reads.
    std::optional<Place> last;
    for (int row = rows - 1; row >= 0 && !last; --row)
        if (!_matches.at(row).isEmpty()) last = Place{row, int(_matches.at(row).size()) - 1};
    setCurrent(last, last.has_value());
}

void ConversationFind::searchRows(int first, int last) {
    if (!_model || last >= _matches.size()) return searchAll();
    // Only the rows searched change the count: a streamed piece costs its row alone.
    for (int row = std::max(first, 0); row <= last; ++row) {
        // The old matches leave the total before the entry is replaced, and the new ones join it
        // after.
        _count -= int(_matches.at(row).size());
        _matches[row] = search(row);
        _count += int(_matches.at(row).size());
    }
    std::optional<Place> place = _current;
    if (place && place->row >= first && place->row <= last) {
        const int size = int(_matches.at(place->row).size());
        if (size == 0) {
            place.reset();
        } else {
            // A row that lost matches keeps the current one on its last remaining match: index 4
            // becomes 2 when 3 are left.
            place->index = std::min(place->index, size - 1);
        }
    }
    if (!place && _count > 0) {
        for (int row = 0; row < _matches.size() && !place; ++row)
            if (!_matches.at(row).isEmpty()) place = Place{row, 0};
    }
    // Rows after the current one (a streamed answer below it) leave its position as it was.
    const bool samePlaceBefore = place && _current && place->row == _current->row && first >= place->row;
    setCurrent(place, false, !samePlaceBefore);
}

QList<int> ConversationFind::search(int row) {
    QList<int> found;
    if (_query.isEmpty() || !_model) return found;
    const QModelIndex index = _model->index(row, 0);
    const QVariant streamed = _streamRole >= 0 ? _model->data(index, _streamRole) : QVariant();
    const bool isStream = streamed.metaType() == QMetaType::fromType<GrowingText>();
    // Declared outside the branch because text is only a view of it and is still read in the loop
    // below.
    QString content;
    QStringView text;
    qsizetype from = 0;
    if (isStream) {
        const GrowingText grown = streamed.value<GrowingText>();
        // Old matches are reused only if this is the row streamed last and its text merely grew.
        if (row == _streamRow && grown.extends(_stream) && row < _matches.size()) {
            found = _matches.at(row);
            from = found.isEmpty() ? 0 : found.constLast() + _query.size();
            // A match may straddle the old end. With a query of 3 and 10 characters already
            // searched, position 8 is the first where a match could not have fitted before; a last
            // match at 6 ends at 9 and moves the start there, so matches never overlap.
            from = std::max(from, _stream.size() - _query.size() + 1);
        }
        _streamRow = row;
        _stream = grown;
        text = _stream.view();
    } else {
        if (row == _streamRow) _streamRow = -1;
        content = _model->data(index, _contentRole).toString();
        text = content;
    }
    // Each search continues after the whole match, so "aa" in "aaaa" is found at 0 and 2, not at
    // 1.
    for (qsizetype at = text.indexOf(_query, std::max<qsizetype>(from, 0), Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(_query, at + _query.size(), Qt::CaseInsensitive))
        found.append(int(at));
    return found;
}

void ConversationFind::rowsInserted(int first, int last) {
    if (first > _matches.size()) return searchAll();
    // Empty entries leave the total unchanged and bring the later rows back in line with the
    // model; searchRows then fills them.
    for (int row = first; row <= last; ++row) _matches.insert(row, {});
    if (_streamRow >= first) _streamRow += last - first + 1;
    std::optional<Place> place = _current;
    if (place && place->row >= first) place->row += last - first + 1;
    // Set directly, without setCurrent, because the searchRows call below needs the shifted row
    // and does the counting and telling itself.
    _current = place;
    searchRows(first, last);
}

void ConversationFind::rowsRemoved(int first, int last) {
    if (last >= _matches.size()) return searchAll();
    for (int row = first; row <= last; ++row) _count -= int(_matches.at(row).size());
    _matches.remove(first, last - first + 1);
    // A stream below the removed rows moves up with its row; one among them is forgotten.
    if (_streamRow > last) {
        _streamRow -= last - first + 1;
    } else if (_streamRow >= first) {
        _streamRow = -1;
    }
    std::optional<Place> place = _current;
    if (place && place->row > last) {
        place->row -= last - first + 1;
    } else if (place && place->row >= first) {
        // The current match went with its row: take the first match at or below the gap, else the
        // last one above it.
        place.reset();
        for (int row = first; row < _matches.size() && !place; ++row)
            if (!_matches.at(row).isEmpty()) place = Place{row, 0};
        for (int row = first - 1; row >= 0 && !place; --row)
            if (!_matches.at(row).isEmpty()) place = Place{row, int(_matches.at(row).size()) - 1};
    }
    setCurrent(place, false);
}

void ConversationFind::setCurrent(std::optional<Place> place, bool moved, bool countBefore) {
    _current = place;
    // Must come before the comparison below, since current() is computed from _before.
    if (countBefore) {
        _before = 0;
        for (int row = 0; _current && row < _current->row; ++row) _before += int(_matches.at(row).size());
    }
    // A streamed piece without a new match changes nothing the bar shows.
    const std::tuple shown{_count, current(), currentRow(), currentStart()};
    if (shown != _shown) {
        _shown = shown;
        emit matchesChanged();
    }
    if (moved && _current) emit currentMoved();
}

void ConversationFind::recount() {
    _count = 0;
    for (const QList<int> &row : std::as_const(_matches)) _count += int(row.size());
}
