#pragma once

#include <QCoroTask>
#include <QList>
#include <QSqlDatabase>
#include <functional>
#include <map>

// Ordered steps: the step at k upgrades a database of version k to version k + 1.
class DbMigration {
public:
    // A step takes the connection by value; keep step lambdas capture-less or have them return a
    // coroutine that takes its data as parameters (a capturing coroutine lambda dangles).
    using Step = std::function<QCoro::Task<>(QSqlDatabase)>;

    void addMigration(int k, Step step) { _steps.insert_or_assign(k, std::move(step)); }

    // Runs, in order, every step with oldVersion <= k < newVersion, each finished before the next.
    QCoro::Task<> migration(QSqlDatabase database, int oldVersion, int newVersion);

    QList<int> versions() const;  // the ks, ascending

private:
    std::map<int, Step> _steps;
};
