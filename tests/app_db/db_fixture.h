/*
 * Reads and writes SQLite files directly through Qt's SQL classes, to seed a file in an older
 * layout or to inspect stored values. The helpers that take a path go through withConnection,
 * which opens a connection, hands it to a callback and drops it; run works on a connection the
 * caller already holds. A failed open, or a failed statement in run or column, ends the process
 * through qFatal.
 */
#pragma once

// Files and raw looks at them for the database tests: a second connection of its own reads what
// the product wrote, so nothing here goes through the code under test.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>
#include <QUuid>
#include <QVariantList>
#include <functional>

namespace db_fixture {

// Runs body on its own short-lived connection to path.
inline void withConnection(const QString &path, const std::function<void(QSqlDatabase &)> &body) {
    // Qt registers connections by name for the whole process, and reusing a name would replace the
    // earlier connection. A new UUID per call also allows nested calls.
    const QString name = QStringLiteral("fixture-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) qFatal("fixture cannot open %s", qPrintable(path));
        body(db);
        db.close();
    }
    // Has to stay outside the block: Qt expects no QSqlDatabase object or query to be using a
    // connection when it is removed.
    QSqlDatabase::removeDatabase(name);
}

// Values bind to the question marks in list order, so there must be one value for each.
inline void run(QSqlDatabase &db, const QString &sql, const QVariantList &values = {}) {
    QSqlQuery q(db);
    if (!q.prepare(sql)) qFatal("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant &v : values) q.addBindValue(v);
    if (!q.exec()) qFatal("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Returns the first column of each row, and an empty list if there are no rows.
inline QVariantList column(const QString &path, const QString &sql) {
    QVariantList values;
    withConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(sql)) qFatal("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        while (q.next()) values << q.value(0);
    });
    return values;
}

inline int userVersion(const QString &path) {
    return column(path, "PRAGMA user_version").value(0).toInt();
}

inline QStringList columnNames(const QString &path, const QString &table) {
    QStringList names;
    withConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (q.next()) names << q.value(QStringLiteral("name")).toString();
    });
    return names;
}

// A file as an earlier release left it at `version` (1 to 3), with two sessions and three messages.
inline void makeOldFile(const QString &path, int version) {
    withConnection(path, [version](QSqlDatabase &db) {
        run(db,
            "CREATE TABLE IF NOT EXISTS `log_pieces` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, "
            "`operate` TEXT, `description` TEXT, `time` INTEGER NOT NULL, `type` INTEGER NOT NULL, "
            "`ext1` TEXT, `ext2` TEXT, `ext3` TEXT)");
        run(db,
            "CREATE TABLE IF NOT EXISTS `chat_session` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, "
            "`title` TEXT, `description` TEXT, `create_at` INTEGER NOT NULL)");
        run(db,
            "CREATE TABLE IF NOT EXISTS `chat_message` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, "
            "`content` TEXT, `type` INTEGER NOT NULL, `session_id` INTEGER NOT NULL, "
            "`create_at` INTEGER NOT NULL)");
        // Builds the layout step by step: version 1 gets neither column, version 2 gets cost,
        // version 3 gets both.
        if (version >= 2) run(db, "ALTER TABLE chat_message ADD COLUMN cost INTEGER DEFAULT 0");
        if (version >= 3) run(db, "ALTER TABLE chat_message ADD COLUMN multiple INTEGER DEFAULT 1");
        // Id 0 is given explicitly, since automatic numbering starts at 1.
        run(db, "INSERT INTO chat_session (id, title, description, create_at) VALUES (?, ?, ?, ?)",
            {0, "旅行计划", "去杭州", 1000});
        run(db, "INSERT INTO chat_session (id, title, description, create_at) VALUES (?, ?, ?, ?)",
            {1, "临时会话", "", 2000});
        // The cost of 7 differs from the column default of 0, so a lost value can be told from a
        // kept one. Version 1 has no cost column to name.
        const QString insert =
            version >= 2 ? "INSERT INTO chat_message (content, type, session_id, create_at, cost) VALUES (?, ?, ?, ?, "
                           "7)"
                         : "INSERT INTO chat_message (content, type, session_id, create_at) VALUES (?, ?, ?, ?)";
        run(db, insert, {"杭州有什么好玩的？", 0, 0, 1100});
        run(db, insert, {"西湖。", 1, 0, 1200});
        run(db, insert, {"it's \"quoted\"", 0, 1, 2100});
        run(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
    });
}

}  // namespace db_fixture
