#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "app/services.h"
#include "authentication/user/user_state.h"

class UserBloc;
class AiChatBloc;
class EndpointKeyVerifier;

// The key panel's rules, once for the whole app however many panels are on screen: confirm
// checks the field and starts the key test; when the private key's status turns to success the
// chat says the key is active, the success toast shows and `keySet` asks phone layouts to close
// the popup or page holding the panel.
class KeySettingModel : public QObject {
    Q_OBJECT
public:
    KeySettingModel(AppServices services, UserBloc *userBloc, AiChatBloc *aiChatBloc, QObject *parent = nullptr);
    ~KeySettingModel() override;

    // false (with the warning toast) when the key is empty, the address is not http(s), an address
    // has no model, or a test is already running. With an address the key is tested there with the
    // model (EndpointCheck) and both are kept only when it passes; without one the proxies' key test
    // runs as before and a kept address is dropped once it passes.
    bool confirm(const QString &key, const QString &baseUrl = {}, const QString &model = {});

signals:
    void keySet();

private:
    void onUserState(const UserState &previous, const UserState &current);

    AppServices _services;
    UserBloc *_userBloc;
    AiChatBloc *_aiChatBloc;
    std::unique_ptr<EndpointKeyVerifier> _verifier;
};
