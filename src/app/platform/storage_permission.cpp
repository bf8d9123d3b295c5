/*
 * Grants at once, without asking, and the grant then persists.
 */
#include "app/platform/storage_permission.h"

QCoro::Task<bool> DesktopStoragePermission::request() {
    _granted = true;
    co_return true;
}
