/*
 * Walks the sorted step map across a version range, awaiting each step.
 */
#include "app/storage/db/db_migration.h"

QCoro::Task<> DbMigration::migration(QSqlDatabase database, int oldVersion, int newVersion) {
    // From 2 to 4 this runs steps 2 and 3; equal versions run nothing.
    for (auto it = _steps.lower_bound(oldVersion); it != _steps.end() && it->first < newVersion; ++it)
        co_await it->second(database);
}

QList<int> DbMigration::versions() const {
    QList<int> ks;
    for (const auto &entry : _steps) ks.append(entry.first);
    return ks;
}
