#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

#include "app/config/app_state.h"
#include "app/services.h"

// Start-up work of the app package: the database and the configuration document. Writes the
// preferences, reads the clock, draws the proxy server and takes the platform's isIOS and the
// deployment's hosts from its services.
class AppRepositoryImpl {
public:
    // Preference keys written by a load.
    static inline const QString kRemoteConfigUpdateTimeSpKey = QStringLiteral("remoteConfigUpdateTimeSpKey");
    static inline const QString kIsFirstStartKey = QStringLiteral("lumo_is_first_start");
    static inline const QString kProxyServerKey = QStringLiteral("lumo_proxy_server");
    static inline const QString kProxyServerOnlineKey = QStringLiteral("lumo_proxy_server_online");

    // Another source of the document text; "" means none.
    using InitRequest = std::function<QCoro::Task<QString>()>;

    explicit AppRepositoryImpl(AppServices services);

    // Opens the database at dbPath and loads the configuration; the state of a finished start-up.
    // With a document cached by an earlier start that one is applied and the load goes on in the
    // background (applied when it arrives); only without one does the start wait for the load.
    // Throws when the database cannot be opened; storeOpened (when given) runs right after it opened.
    QCoro::Task<AppState> initApp(QString dbPath, std::function<void()> storeOpened = {});

    // Loads and applies the configuration document. With isLogin, and while the fallback store has
    // not delivered during this run, initRequest is asked first; otherwise (or when it yields "")
    // the fallback store. Never throws: a failure is logged and ends the load. True when a document
    // was read and taken into force (false: none could be had, or it was refused).
    QCoro::Task<bool> initRemoteConfig(InitRequest initRequest = {}, bool isLogin = false);

private:
    QCoro::Task<bool> loadRemoteConfig(InitRequest initRequest, bool isLogin);
    // Forgets stored proxy addresses that are not among the proxies in force.
    void dropStaleProxies();
    // Applies the cached document; false when there is none or it is rejected.
    bool applyCachedConfig();
    // Applies a document ("" keeps the record in force), then the proxy keys and system messages.
    void applyDocument(const QString &text);

    AppServices _services;
};
