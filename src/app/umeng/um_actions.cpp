/*
 * Gives each history action its fixed event and page name. The calls go through onEvent, so they
 * carry status 1 and an empty extra text, do nothing on desktops and never throw a sink's failure
 * at the caller.
 */
#include "app/umeng/logging_uploader.h"

void UmActions::saveHistory() const {
    _uploader.onEvent(QStringLiteral("save_chatlog"), QStringLiteral("chatpage_online"));
}
void UmActions::shareSaveSession() const {
    _uploader.onEvent(QStringLiteral("export_chatlog_directly"), QStringLiteral("chatpage_online"));
}
void UmActions::editHistory() const {
    _uploader.onEvent(QStringLiteral("edit_chatlog"), QStringLiteral("history_log"));
}
void UmActions::deleteHistory() const {
    _uploader.onEvent(QStringLiteral("delete_chatlog"), QStringLiteral("history_log"));
}
void UmActions::useHistory() const {
    _uploader.onEvent(QStringLiteral("use_saved_chatlog"), QStringLiteral("read_history_log"));
}
