/*
 * Builds the window's objects in one constructor and takes them apart in one destructor. The
 * wrapper comes first and supplies blocs and services; models and controllers are built over
 * those, adaptors over the models, and what QML reads is registered by plain pointer through
 * static install calls. The callbacks written here look up their target when they run, so some
 * name objects that are built further down. Ownership stays with the members, which is why the
 * destructor clears the registrations before the members go.
 */
#include "word/views/gui_app.h"

#include "ai_chat/view_model/chat_page_model.h"
#include "ai_chat/view_model/endpoint_choice.h"
#include "ai_chat/view_model/key_setting_model.h"
#include "ai_chat/views/chat_page_adaptor.h"
#include "ai_chat/views/chat_picture_adaptor.h"
#include "app/platform/gallery.h"
#include "ai_chat/views/message_list_model.h"
#include "utils/coro.h"
#include "app/platform/file_picker.h"
#include "ai_chat/views/ai_chat_bloc_adaptor.h"
#include "ai_chat/views/auto_code_example_page_adaptor.h"
#include "ai_chat/views/device_services.h"
#include "ai_chat/views/spell_actions_adaptor.h"
#include "authentication/bloc/auth_bloc.h"
#include "ai_chat/views/key_setting_adaptor.h"
#include "app/platform/analytics_sink.h"
#include "authentication/views/account_forms_adaptor.h"
#include "authentication/views/auth_bloc_adaptor.h"
#include "authentication/views/user_bloc_adaptor.h"
#include "upgrade/file_downloader.h"
#include "word/views/app_bloc_adaptor.h"
#include "word/views/coins_adaptor.h"
#include "word/views/user_actions_adaptor.h"
#include "word/views/qml_toast_sink.h"
#include "app/platform/platform_info.h"
#include "ai_chat/view_model/history_controller.h"
#include "ai_chat/view_model/session_list_model.h"
#include "ai_chat/views/history_adaptor.h"
#include "ai_chat/views/history_search_model.h"
#include "ai_chat/views/conversation_pdf.h"
#include "ai_chat/views/export_adaptor.h"
#include "app/platform/share_sheet.h"
#include "components/diagram/diagram_service.h"
#include "components/highlight/highlight_service.h"
#include "components/views/mermaid_renderer.h"
#include "components/math/math_service.h"
#include <QDir>
#include "app/platform/storage_permission.h"
#include "upgrade/update_platform.h"
#include "upgrade/views/upgrade_adaptor.h"
#include "ai_chat/views/analytics_page.h"
#include "ai_chat/views/copywriting_adaptor.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/platform/toast_sink.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"

namespace {

// A reload whose outcome the window does not show (a refused document keeps the one in force).
QCoro::Task<> reloadConfig(AppRepositoryImpl *repository) {
    // The awaited value is dropped, which gives the account forms and the upgrade adaptor a plain
    // task to wait on.
    co_await repository->initRemoteConfig();
}

}  // namespace

// One GuiApp at a time: the destructor empties the shared registrations without checking who
// filled them, so a second instance would lose its own when the first one goes. The body is
// ordered by dependency, because a get() taken before its object is built would hand over null.
GuiApp::GuiApp(WiringOptions options, std::shared_ptr<Connectivity> connectivity, QObject *parent)
    : QObject(parent),
      _wrapper(std::make_unique<BlocWrapper>(std::move(options), std::make_shared<QmlToastSink>(),
                                             std::make_shared<NullAnalyticsSink>())),
      _connectivity(connectivity ? std::move(connectivity) : std::make_shared<QtConnectivity>()) {
    const AppServices services = _wrapper->services();
    // Keeps the navigator by address: _navigator is declared before _relations, so it is built
    // first and destroyed later.
    _relations = std::make_unique<AppRelations>(*_wrapper, &_navigator);
    _keySetting = std::make_unique<KeySettingModel>(services, &_wrapper->userBloc(), &_wrapper->aiChatBloc());
    _appAdaptor = std::make_unique<AppBlocAdaptor>(services, &_wrapper->appBloc(), &_windowManager);
    // The adaptor gets a bare pointer; the shared _connectivity member keeps the object alive,
    // whether the caller passed one or the default was made.
    _authAdaptor = std::make_unique<AuthBlocAdaptor>(services, &_wrapper->authBloc(), _connectivity.get());
    _accountForms = std::make_unique<AccountFormsAdaptor>(services, &_wrapper->authBloc(), &_wrapper->countDownBloc(),
                                                          &_wrapper->repository(),
                                                          [this] { return reloadConfig(&_wrapper->appRepository()); });
    _userAdaptor = std::make_unique<UserBlocAdaptor>(services, &_wrapper->userBloc(), &_wrapper->authBloc());
    _chatAdaptor = std::make_unique<AiChatBlocAdaptor>(services, &_wrapper->aiChatBloc());
    _endpointChoice = std::make_unique<EndpointChoice>(services);
    _keyAdaptor = std::make_unique<KeySettingAdaptor>(_keySetting.get(), _endpointChoice.get());
    _chatPage = std::make_unique<ChatPageModel>(services, &_wrapper->aiChatBloc(), &_wrapper->userBloc());
    // This one picker serves the chat page, the gallery, the history controller and the history
    // adaptor, so it must be built before them and be declared above them in the header to outlive
    // them.
    _filePicker = std::make_unique<SignalFilePicker>();
    // The Android layout asks for the storage permission before its first backup or download.
    _storage = std::make_unique<DesktopStoragePermission>(services.platform.isAndroid());
    // The chat page sends on its own; the wiring gives it the controllers and the announcement check.
    ChatLogicContext sendContext = _wrapper->chatContext();
    // _upgrade is still null here and is read when the check runs, so nothing may trigger a check
    // before the upgrade adaptor is built below. The callback has to be set before sendContext is
    // moved into the adaptor.
    sendContext.checkAnnouncement = [this](const QString &scene) { _upgrade->checkAnnouncement(scene); };
    _chatPageAdaptor = std::make_unique<ChatPageAdaptor>(services, _chatPage.get(), &_wrapper->authBloc(),
                                                         _filePicker.get(), std::move(sendContext));
    ChatPageAdaptor::install(_chatPageAdaptor.get());
    _chatPicture = std::make_unique<ChatPictureAdaptor>(services, &_wrapper->aiChatBloc(), &_wrapper->userBloc(),
                                                        std::make_shared<PicturesFolderGallery>(), _wrapper->dataDir());
    ChatPictureAdaptor::install(_chatPicture.get());
    // The about page's check: the update dialog at once, or "当前已是最新版本!".
    _userActions = std::make_unique<UserActionsAdaptor>(*_wrapper, *_relations, [this](bool force, bool showToastLast) {
        _upgrade->checkUpgrade(force, showToastLast);
    });
    UserActionsAdaptor::install(_userActions.get());
    _downloader = std::make_unique<FileDownloader>();
    _gallery = std::make_unique<FolderGallery>(_filePicker.get());
    _coins = std::make_unique<CoinsAdaptor>(services, &_wrapper->repository(), &_wrapper->userBloc(), _downloader.get(),
                                            _gallery.get(), _wrapper->dataDir());
    CoinsAdaptor::install(_coins.get());
    _messages = std::make_unique<MessageListModel>(services, &_wrapper->aiChatBloc());
    MessageListModel::install(_messages.get());
    // These adaptors were built at the top and become reachable from QML with these calls, so the
    // calls have to come before Main.qml is loaded.
    AppBlocAdaptor::install(_appAdaptor.get());
    AuthBlocAdaptor::install(_authAdaptor.get());
    AccountFormsAdaptor::install(_accountForms.get());
    UserBlocAdaptor::install(_userAdaptor.get());
    AiChatBlocAdaptor::install(_chatAdaptor.get());
    KeySettingAdaptor::install(_keyAdaptor.get());
    // Owns its QtUpdatePlatform but borrows _storage, which the history controller shares, so both
    // go through one permission object.
    _upgrade = std::make_unique<UpgradeAdaptor>(
        services, std::make_unique<QtUpdatePlatform>(_wrapper->dataDir(), services.toast()), _storage.get(),
        [this] { return reloadConfig(&_wrapper->appRepository()); });
    UpgradeAdaptor::install(_upgrade.get());
    _sessions = std::make_unique<SessionListModel>(&_wrapper->aiChatBloc());
    // Phones keep backups under the shared storage root; the phone layouts on a desktop use home.
    _history = std::make_unique<HistoryController>(services, &_wrapper->aiChatBloc(), &_wrapper->userBloc(),
                                                   _filePicker.get(), _storage.get(), _wrapper->dataDir(),
                                                   QDir::homePath(), [this] { return _chatPage->busy(); });
    _historyAdaptor =
        std::make_unique<HistoryAdaptor>(_history.get(), _sessions.get(), _filePicker.get(), &_wrapper->authBloc());
    HistoryAdaptor::install(_historyAdaptor.get());
    _historySearch = std::make_unique<HistorySearchModel>(services);
    HistorySearchModel::install(_historySearch.get());
    _shareSheet = std::make_unique<QtShareSheet>();
    // The devices are filled in by position, so their order must match the struct's declaration.
    // The history controller and the share sheet must already exist.
    _export = std::make_unique<ExportAdaptor>(
        services, ExportAdaptor::Devices{&_wrapper->aiChatBloc(), &_wrapper->authBloc(), _history.get(),
                                         _shareSheet.get(), HighlightService::instance(), printHtmlToPdf,
                                         _wrapper->dataDir(), MathService::instance()});
    ExportAdaptor::install(_export.get());
    // Diagrams draw in the web engine, which starts with the first one; the terminal has none.
    _diagrams = std::make_unique<MermaidRenderer>();
    DiagramService::instance()->setRenderer(_diagrams.get());
    // With a cache folder of /home/u/cache, the folder passed on is /home/u/cache/diagrams.
    DiagramService::instance()->setCacheDir(_wrapper->paths().cacheDir() + QStringLiteral("/diagrams"));
    // One object in two roles: it is passed twice, for two separate parameters, to the example
    // page and again to the spell actions.
    _device = std::make_unique<DeviceServices>(services.toast());
    AuthBloc *auth = &_wrapper->authBloc();
    AnalyticsPage::installAnalytics(services.umengMixin());
    CopywritingAdaptor::installDraws(&services.platform, &services.random);
    AutoCodeExamplePageAdaptor::installServices(services,
                                                {&_wrapper->repository(), _device.get(), _device.get(), [auth] {
                                                     // Evaluated at each call, so the id follows login
                                                     // and logout: AuthSuccess with userId "42" gives
                                                     // "42", any other state gives an empty string.
                                                     const auto *success = std::get_if<AuthSuccess>(&auth->state());
                                                     return success ? success->result.userId : QString();
                                                 }});
    _spells =
        std::make_unique<SpellActionsAdaptor>(&_wrapper->aiChatBloc(), &_wrapper->userBloc(), &_wrapper->repository(),
                                              _device.get(), _device.get(), &_wrapper->autoCodeShare());
    SpellActionsAdaptor::install(_spells.get());

    // Goes to the concrete navigator, since the fading move is not one of its overrides. The
    // relations switch to visitor before the home page is asked for.
    connect(_authAdaptor.get(), &AuthBlocAdaptor::privateModeChosen, this, [this] {
        _relations->continueAsVisitor();
        _navigator.showHomeWithoutLogin();
    });
    connect(_authAdaptor.get(), &AuthBlocAdaptor::loginScreenOpened, this, [this] { _relations->loginScreenOpened(); });
    connect(_authAdaptor.get(), &AuthBlocAdaptor::loginPageShown, this,
            [this] { _upgrade->checkAnnouncement(QStringLiteral("init")); });
    connect(_authAdaptor.get(), &AuthBlocAdaptor::loginScreenClosed, this, [this] { _relations->loginScreenClosed(); });
}

// Runs before any member is destroyed, so the registrations let go while the objects are still
// alive. An adaptor newly installed in the constructor needs its matching line here; without it,
// QML could reach a freed object.
GuiApp::~GuiApp() {
    AppBlocAdaptor::install(nullptr);
    AuthBlocAdaptor::install(nullptr);
    AccountFormsAdaptor::install(nullptr);
    UserBlocAdaptor::install(nullptr);
    AiChatBlocAdaptor::install(nullptr);
    KeySettingAdaptor::install(nullptr);
    ChatPageAdaptor::install(nullptr);
    ChatPictureAdaptor::install(nullptr);
    UserActionsAdaptor::install(nullptr);
    CoinsAdaptor::install(nullptr);
    MessageListModel::install(nullptr);
    UpgradeAdaptor::install(nullptr);
    // Besides the services, this drops the user id callback, which holds a bare AuthBloc pointer
    // obtained from _wrapper.
    AutoCodeExamplePageAdaptor::installServices({});
    AnalyticsPage::installAnalytics(std::nullopt);
    CopywritingAdaptor::installDraws(nullptr, nullptr);
    SpellActionsAdaptor::install(nullptr);
    HistoryAdaptor::install(nullptr);
    HistorySearchModel::install(nullptr);
    ExportAdaptor::install(nullptr);
    // _diagrams is the last member and so the first destroyed; the service must let go of it
    // before that. The cache folder stays set.
    DiagramService::instance()->setRenderer(nullptr);
}

// A separate step from construction, so a listener such as ScreenTour or StartupReport can connect
// to the relations first; a signal sent before it connects does not reach it.
void GuiApp::start() {
    _relations->start();
}
