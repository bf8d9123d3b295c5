#pragma once

#include "app/storage/db/db_migration.h"

#include <QCoroTask>
#include <QSqlDatabase>

// The schema steps of chat_message, version 1 to 4.
class DbUpdater {
public:
    // The map of steps: 1 adds cost, 2 adds multiple, 3 adds sub_type, real_context, extra_json
    // and generate_id.
    static DbMigration migrations();

    QCoro::Task<> update(QSqlDatabase database, int oldVersion, int newVersion);
};
