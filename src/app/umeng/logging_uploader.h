#pragma once

#include <QString>
#include <QVariantMap>

class AnalyticsSink;
class PlatformInfo;

// Analytics events and error reports, sent through an AnalyticsSink on Android and iOS only; on
// desktops every call returns at once. Failures are swallowed: analytics never disturbs the caller.
class LoggingUploader {
public:
    LoggingUploader(AnalyticsSink &sink, const PlatformInfo &platform) : _sink(&sink), _platform(&platform) {}

    // The event with the four-member map: "page_name", "status", "extra_info", "user_id".
    void onEventTwo(const QString &event, const QString &pageName, int status, const QString &extraInfo) const;
    void onEventOne(const QString &event, const QString &pageName, int status) const;
    void onEvent(const QString &event, const QString &pageName) const;  // status 1
    // Reports "tag:text".
    void onError(const QString &tag, const QString &text) const;
    // Page views.
    void onPageStart(const QString &pageName) const;
    void onPageEnd(const QString &pageName) const;
    // The map sent with an event (user_id is currentUserId()).
    static QVariantMap eventMap(const QString &pageName, int status, const QString &extraInfo);
    // "chatpage_offline" while privateKeyMode() is on, else "chatpage_online".
    static QString chatPageName();
    bool enabled() const;  // Android or iOS

private:
    AnalyticsSink *_sink;
    const PlatformInfo *_platform;
};

// Page views of the page-visibility wrapper.
class UmengMixin {
public:
    explicit UmengMixin(LoggingUploader uploader) : _uploader(uploader) {}
    void startPage(const QString &pageName) const;
    void endPage(const QString &pageName) const;

private:
    LoggingUploader _uploader;
};

// Fixed events of the history features.
class UmActions {
public:
    explicit UmActions(LoggingUploader uploader) : _uploader(uploader) {}
    void saveHistory() const;       // "save_chatlog" on "chatpage_online"
    void shareSaveSession() const;  // "export_chatlog_directly" on "chatpage_online"
    void editHistory() const;       // "edit_chatlog" on "history_log"
    void deleteHistory() const;     // "delete_chatlog" on "history_log"
    void useHistory() const;        // "use_saved_chatlog" on "read_history_log"

private:
    LoggingUploader _uploader;
};
