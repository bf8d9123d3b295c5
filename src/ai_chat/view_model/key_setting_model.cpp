#include "ai_chat/view_model/key_setting_model.h"

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/user/user_bloc.h"
#include "utils/coro.h"

KeySettingModel::KeySettingModel(AppServices services, UserBloc *userBloc, AiChatBloc *aiChatBloc, QObject *parent)
    : QObject(parent), _services(services), _userBloc(userBloc), _aiChatBloc(aiChatBloc) {
    connect(_userBloc, &UserBloc::stateChanged, this, &KeySettingModel::onUserState);
}

bool KeySettingModel::confirm(const QString &key) {
    if (key.isEmpty()) {
        _services.toast().warning(QStringLiteral("API key 不可为空!"));
        return false;
    }
    // The button is disabled while a test runs; a second press must not start another.
    if (common(_userBloc->state()).aiKeyState.status == KeyStatus::checking) return false;
    xingyu::detach(_userBloc->setKey(key, _aiChatBloc->openAiRepository()), "set-key");
    return true;
}

void KeySettingModel::onUserState(const UserState &previous, const UserState &current) {
    const KeyStatus before = common(previous).aiKeyState.status;
    const KeyStatus now = common(current).aiKeyState.status;
    if (before == now || now != KeyStatus::success) return;
    _aiChatBloc->onsetKeySuccess();
    emit keySet();
    _services.toast().success(QStringLiteral("API 密钥设置成功!"));
    _services.analytics().onEvent(QStringLiteral("set_key"), QStringLiteral("set_key"));
}
