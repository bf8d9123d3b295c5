#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>

#include "app/services.h"

class WindowManager;

// The splash screen's repair after a failed start: close the database, delete its file (with the
// journal files SQLite keeps beside it, which would otherwise be replayed into the new file), tell
// the user, and close the app after `delay`. The next start creates an empty database.
QCoro::Task<> repairDatabase(AppServices services, QString dbPath, WindowManager *window,
                             std::chrono::milliseconds delay = std::chrono::seconds(3));
