#pragma once

#include <QObject>
#include <QString>

#include "app/services.h"
#include "authentication/user/user_state.h"

class UserBloc;
class AiChatBloc;

// The key panel's rules, once for the whole app however many panels are on screen: confirm
// checks the field and starts the key test; when the private key's status turns to success the
// chat says the key is active, the success toast shows and `keySet` asks phone layouts to close
// the popup or page holding the panel.
class KeySettingModel : public QObject {
    Q_OBJECT
public:
    KeySettingModel(AppServices services, UserBloc *userBloc, AiChatBloc *aiChatBloc, QObject *parent = nullptr);

    // false (with the warning toast) when the key is empty or a test is already running.
    bool confirm(const QString &key);

signals:
    void keySet();

private:
    void onUserState(const UserState &previous, const UserState &current);

    AppServices _services;
    UserBloc *_userBloc;
    AiChatBloc *_aiChatBloc;
};
