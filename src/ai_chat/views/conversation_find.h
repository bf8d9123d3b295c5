#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <tuple>

#include "ai_chat/model/growing_text.h"

// Find in a conversation: every place a query occurs in the rows' texts (case-insensitive), the
// count and the current match for "3/17". The rows' texts are the model's `content`, or `stream`
// while an answer streams. A change of one row searches that row again, and a streamed piece only
// what it added (with the query's length before it); a new or removed row keeps the other rows'
// matches. The current match stays on its place when rows before it change.
class ConversationFind : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY matchesChanged)
    // 1-based position of the current match; 0 when there is none.
    Q_PROPERTY(int current READ current NOTIFY matchesChanged)
    Q_PROPERTY(int currentRow READ currentRow NOTIFY matchesChanged)
    // Where the current match starts in its row's text; -1 when there is none.
    Q_PROPERTY(int currentStart READ currentStart NOTIFY matchesChanged)
public:
    explicit ConversationFind(QObject *parent = nullptr);

    QAbstractItemModel *model() const { return _model; }
    void setModel(QAbstractItemModel *model);
    QString query() const { return _query; }
    void setQuery(const QString &query);
    int count() const { return _count; }
    int current() const;
    int currentRow() const { return _current ? _current->row : -1; }
    int currentStart() const;

    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

signals:
    void modelChanged();
    void queryChanged();
    void matchesChanged();
    // The current match moved to another place (next, previous, a new query): show it.
    void currentMoved();

private:
    struct Place {
        int row = 0;
        int index = 0;  // among the row's matches
    };
    void searchAll();
    void searchRows(int first, int last);
    // The row's matches again; a streamed row only from where its last search ended.
    QList<int> search(int row);
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    // countBefore: count the matches before the current one again (else they are as they were).
    void setCurrent(std::optional<Place> place, bool moved, bool countBefore = true);
    void recount();

    QPointer<QAbstractItemModel> _model;
    int _contentRole = -1;
    int _streamRole = -1;
    QString _query;
    QList<QList<int>> _matches;  // per row, where each match starts
    int _count = 0;
    std::optional<Place> _current;
    int _before = 0;                                      // matches in the rows before the current one
    std::tuple<int, int, int, int> _shown{0, 0, -1, -1};  // as last told: count, current, row, start
    int _streamRow = -1;                                  // the row whose stream was searched last, and what it was
    GrowingText _stream;
};
