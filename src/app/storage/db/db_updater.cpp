#include "app/storage/db/db_updater.h"

#include "app/storage/db/db_exec.h"

#include <QStringList>

namespace {

// Takes its statements as a parameter so they live in the coroutine frame.
QCoro::Task<> runStatements(QSqlDatabase database, QStringList statements) {
    // The first statement that fails throws, which skips the rest and reaches whoever awaits the
    // step.
    for (const QString &sql : statements) db_exec::execSql(database, sql);
    co_return;
}

DbMigration::Step statementsStep(QStringList statements) {
    return [statements](QSqlDatabase database) { return runStatements(database, statements); };
}

}  // namespace

DbMigration DbUpdater::migrations() {
    DbMigration m;
    m.addMigration(1, statementsStep({
                          QStringLiteral("ALTER TABLE chat_message ADD COLUMN cost INTEGER DEFAULT 0"),
                      }));
    // Rows already in the table read as multiple = 1 after this step.
    m.addMigration(2, statementsStep({
                          QStringLiteral("ALTER TABLE chat_message ADD COLUMN multiple INTEGER DEFAULT 1"),
                      }));
    m.addMigration(3, statementsStep({
                          QStringLiteral("ALTER TABLE chat_message ADD COLUMN sub_type INTEGER DEFAULT 0"),
                          QStringLiteral("ALTER TABLE chat_message ADD COLUMN real_context TEXT DEFAULT ''"),
                          QStringLiteral("ALTER TABLE chat_message ADD COLUMN extra_json TEXT DEFAULT ''"),
                          QStringLiteral("ALTER TABLE chat_message ADD COLUMN generate_id TEXT DEFAULT ''"),
                      }));
    return m;
}

QCoro::Task<> DbUpdater::update(QSqlDatabase database, int oldVersion, int newVersion) {
    DbMigration m = migrations();
    co_await m.migration(database, oldVersion, newVersion);
}
