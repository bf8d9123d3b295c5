/*
 * Holds the window's objects for the life of the app and hands out the three that outside code
 * works with. Members are destroyed in the reverse of their declaration order, so an object that
 * borrows another by pointer stands below it, and a new member has to be placed by the same rule.
 * Most pointers are null until the constructor body fills them, and they are not replaced
 * afterwards.
 */
#pragma once

#include <QObject>
#include <memory>

#include "app/platform/connectivity.h"
#include "app/platform/window_manager.h"
#include "word/app_wiring.h"
#include "word/views/shell_navigator.h"

// Forward declarations are enough for the unique_ptr members because the constructor and
// destructor are defined in gui_app.cpp, where the full types are included. A destructor defined
// in this header would need those includes here.
class AppBlocAdaptor;
class AccountFormsAdaptor;
class CoinsAdaptor;
class FileDownloader;
class Gallery;
class UserActionsAdaptor;
class AuthBlocAdaptor;
class UserBlocAdaptor;
class AiChatBlocAdaptor;
class KeySettingAdaptor;
class KeySettingModel;
class EndpointChoice;
class ChatPageModel;
class ChatPageAdaptor;
class ChatPictureAdaptor;
class MessageListModel;
class SignalFilePicker;
class StoragePermission;
class UpgradeAdaptor;
class DeviceServices;
class SpellActionsAdaptor;
class HistoryAdaptor;
class HistorySearchModel;
class HistoryController;
class SessionListModel;
class ExportAdaptor;
class ShareSheet;
class MermaidRenderer;

// The window's side of the wiring: the controllers and relations of every front end, the QML
// adaptors over them (installed as the singletons QML reads) and the navigator over the page
// stack. Construct before loading Main.qml; throws WiringError when a setting is unusable.
class GuiApp : public QObject {
    Q_OBJECT
public:
    // An empty connectivity selects QtConnectivity.
    explicit GuiApp(WiringOptions options, std::shared_ptr<Connectivity> connectivity = {}, QObject *parent = nullptr);
    ~GuiApp() override;

    // Starts initApp; the relations move from the splash screen when it is done.
    void start();

    // The references from these accessors are valid until this GuiApp is destroyed.
    BlocWrapper &wrapper() { return *_wrapper; }
    AppRelations &relations() { return *_relations; }
    KeySettingModel &keySetting() { return *_keySetting; }

private:
    // The first member, so the last destroyed: the objects below hold pointers to blocs obtained
    // from it.
    std::unique_ptr<BlocWrapper> _wrapper;
    std::shared_ptr<Connectivity> _connectivity;
    QtWindowManager _windowManager;
    ShellNavigator _navigator;
    std::unique_ptr<AppRelations> _relations;
    std::unique_ptr<KeySettingModel> _keySetting;
    std::unique_ptr<EndpointChoice> _endpointChoice;
    std::unique_ptr<ChatPageModel> _chatPage;
    std::unique_ptr<SignalFilePicker> _filePicker;
    std::unique_ptr<StoragePermission> _storage;
    std::unique_ptr<ChatPageAdaptor> _chatPageAdaptor;
    std::unique_ptr<ChatPictureAdaptor> _chatPicture;
    std::unique_ptr<MessageListModel> _messages;
    std::unique_ptr<AppBlocAdaptor> _appAdaptor;
    std::unique_ptr<AuthBlocAdaptor> _authAdaptor;
    std::unique_ptr<AccountFormsAdaptor> _accountForms;
    std::unique_ptr<FileDownloader> _downloader;
    std::unique_ptr<Gallery> _gallery;
    std::unique_ptr<UserActionsAdaptor> _userActions;
    std::unique_ptr<CoinsAdaptor> _coins;
    std::unique_ptr<UserBlocAdaptor> _userAdaptor;
    std::unique_ptr<AiChatBlocAdaptor> _chatAdaptor;
    std::unique_ptr<KeySettingAdaptor> _keyAdaptor;
    std::unique_ptr<UpgradeAdaptor> _upgrade;
    std::unique_ptr<DeviceServices> _device;
    std::unique_ptr<SpellActionsAdaptor> _spells;
    std::unique_ptr<SessionListModel> _sessions;
    std::unique_ptr<HistoryController> _history;
    std::unique_ptr<HistoryAdaptor> _historyAdaptor;
    std::unique_ptr<HistorySearchModel> _historySearch;
    std::unique_ptr<ShareSheet> _shareSheet;
    std::unique_ptr<ExportAdaptor> _export;
    std::unique_ptr<MermaidRenderer> _diagrams;
};
