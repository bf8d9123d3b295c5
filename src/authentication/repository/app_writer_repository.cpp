#include "authentication/repository/app_writer_repository.h"

#include "app/platform/window_manager.h"

// The bases are built in the order they are declared: each API is handed parts already built.
AppWriterRepository::AppWriterRepository(AppServices services, std::shared_ptr<WindowManager> windowManager,
                                         QObject *parent)
    : QObject(parent),
      AppwriteBackend(services, std::move(windowManager)),
      CoinApi(static_cast<AppwriteBackend &>(*this)),
      PagesApi(static_cast<AppwriteBackend &>(*this)),
      AccountApi(static_cast<AppwriteBackend &>(*this), static_cast<CoinApi &>(*this), static_cast<PagesApi &>(*this)) {
}

AppWriterRepository::~AppWriterRepository() = default;
