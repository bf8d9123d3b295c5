#pragma once

#include <QCoroTask>
#include <QSqlDatabase>
#include <memory>

// The full-text index of chat_message: an FTS5 table with the trigram tokenizer (Chinese needs no
// word splitting, Latin text folds case) in the same file, created with IF NOT EXISTS beside the
// schema, so the schema version stays and an older reader of the file never touches it. This
// connection's TEMP triggers keep it in step with every insert, edit and delete of a message, in
// the transaction of that change. The table keeps its own copy of the text: a row the index holds
// is removed by its id alone, so an index an older writer left behind can never be corrupted by a
// delete, only found stale by the check on open and filled again.
class SearchIndex {
public:
    static constexpr int kStepRows = 2000;

    // Creates the table when missing and the triggers; ready() says whether the index holds what
    // chat_message holds (same number of rows, same newest id). Throws DbError.
    explicit SearchIndex(QSqlDatabase db);
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    bool ready() const { return _state->ready; }

    // Empties the index, to be filled again by steps (step() or fill()).
    void reset();
    // Indexes the next kStepRows messages in one transaction; false once every message is in.
    // Skips (returns true) while another transaction is open on the connection: its rows would
    // go with a rollback. Throws DbError.
    bool step();
    // Steps with the event loop running in between, so a large history never freezes the window.
    // Ends early when this index goes.
    QCoro::Task<> fill();

private:
    struct State {
        QSqlDatabase db;
        bool ready = false;
        bool alive = true;
        qint64 filledTo = 0;  // every message with a smaller or equal id is indexed
    };
    static bool step(State &state);
    static QCoro::Task<> fillSteps(std::shared_ptr<State> state);

    std::shared_ptr<State> _state;
};
