/*
 * Deletes a database that could not be opened and closes the app, in strict order: the connection
 * is closed before its files are removed, and the toast is raised before the wait.
 */
#include "word/repair.h"

#include <QCoroTimer>
#include <QFile>

#include "app/platform/window_manager.h"
#include "app/storage/db/local_db.h"
#include "app/toast/toast.h"

// The services and path are taken by value because a coroutine outlives its caller's frame; the
// window is a plain pointer and must last through the delay.
QCoro::Task<> repairDatabase(AppServices services, QString dbPath, WindowManager *window,
                             std::chrono::milliseconds delay) {
    co_await services.db.closeDb();
    if (!dbPath.isEmpty()) {
        // The empty suffix is the database itself. Siblings that do not exist are skipped
        // silently, since the result of remove() is not read.
        for (const QString &suffix :
             {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(dbPath + suffix);
    }
    services.toast().success(QStringLiteral("修复完成, 3秒后将自动退出, 请重新打开APP! "));
    co_await QCoro::sleepFor(delay);
    if (window) window->close();
}
