#pragma once

#include <QString>
#include <QVariantMap>

// Analytics events and error reports, sent through appAnalyticsSink() on Android and iOS only;
// on desktops every call returns at once. Failures are swallowed: analytics never disturbs the
// caller.
class LoggingUploader {
public:
    // The event with the four-member map: "page_name", "status", "extra_info", "user_id".
    static void onEventTwo(const QString &event, const QString &pageName, int status, const QString &extraInfo);
    static void onEventOne(const QString &event, const QString &pageName, int status);
    static void onEvent(const QString &event, const QString &pageName);  // status 1
    // Reports "tag:text".
    static void onError(const QString &tag, const QString &text);

    // The map sent with an event (user_id is currentUserId()).
    static QVariantMap eventMap(const QString &pageName, int status, const QString &extraInfo);
    // "chatpage_offline" while privateKeyMode() is on, else "chatpage_online".
    static QString chatPageName();
    static bool enabled();  // Android or iOS
};

// Page views of the page-visibility wrapper.
class UmengMixin {
public:
    static void startPage(const QString &pageName);
    static void endPage(const QString &pageName);
};

// Fixed events of the history features.
class UmActions {
public:
    static void saveHistory();       // "save_chatlog" on "chatpage_online"
    static void shareSaveSession();  // "export_chatlog_directly" on "chatpage_online"
    static void editHistory();       // "edit_chatlog" on "history_log"
    static void deleteHistory();     // "delete_chatlog" on "history_log"
    static void useHistory();        // "use_saved_chatlog" on "read_history_log"
};
