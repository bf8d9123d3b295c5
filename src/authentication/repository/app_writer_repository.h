#pragma once

#include <QObject>
#include <memory>

#include "app/services.h"
#include "authentication/repository/account_api.h"
#include "authentication/repository/appwrite_backend.h"
#include "authentication/repository/coin_api.h"
#include "authentication/repository/pages_api.h"

class WindowManager;

// The client's only door to the backend: server functions, the coin/invitation/key-account
// collections and the account service. Every operation catches its failures and answers with a
// Result (or a neutral value) carrying a Chinese text for the user.
//
// The operations live in three APIs over one Appwrite connection (AppwriteBackend): AccountApi
// (login, registration, account changes), CoinApi (balances, charges, model keys) and PagesApi
// (pages, sharing, storage credentials, help messages). Callers hold this one object; a class that
// needs only one API may take that one.
class AppWriterRepository : public QObject,
                            private AppwriteBackend,
                            public CoinApi,
                            public PagesApi,
                            public AccountApi {
    Q_OBJECT
public:
    explicit AppWriterRepository(AppServices services, std::shared_ptr<WindowManager> windowManager = {},
                                 QObject *parent = nullptr);
    ~AppWriterRepository() override;

    using AppwriteBackend::commonErrorString;
    using AppwriteBackend::Delays;
    using AppwriteBackend::initAppWriter;
    using AppwriteBackend::kDatabaseId;
    using AppwriteBackend::loginErrorAction;
    using AppwriteBackend::services;
    using AppwriteBackend::setDelays;
};
