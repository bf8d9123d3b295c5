/*
 * Checks what was typed in the key panel, starts the key test and announces its success. confirm()
 * aims the single verifier at the address and model, then starts the user bloc's task without
 * waiting for it. The result comes back as a user state change, which onUserState() watches.
 */
#include "ai_chat/view_model/key_setting_model.h"

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/endpoint/endpoint_check.h"
#include "ai_chat/repository/endpoint/endpoint_key_verifier.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/user/user_bloc.h"
#include "utils/endpoint_address.h"
#include "utils/coro.h"

KeySettingModel::KeySettingModel(AppServices services, UserBloc *userBloc, AiChatBloc *aiChatBloc, QObject *parent)
    : QObject(parent),
      _services(services),
      _userBloc(userBloc),
      _aiChatBloc(aiChatBloc),
      _verifier(std::make_unique<EndpointKeyVerifier>(services, aiChatBloc->openAiRepository())) {
    connect(_userBloc, &UserBloc::stateChanged, this, &KeySettingModel::onUserState);
}

// Defined here because the header only forward-declares EndpointKeyVerifier, and unique_ptr needs
// the complete type to delete it.
KeySettingModel::~KeySettingModel() = default;

bool KeySettingModel::confirm(const QString &key, const QString &baseUrl, const QString &model) {
    // A local server may take any key; the field still has to say which one the user means.
    if (key.isEmpty()) {
        _services.toast().warning(QStringLiteral("API key 不可为空!"));
        return false;
    }
    // An address of spaces only counts as none, and then the model is not checked either.
    if (!baseUrl.trimmed().isEmpty()) {
        if (const QString problem = EndpointAddress::problem(baseUrl); !problem.isEmpty()) {
            _services.toast().warning(problem);
            return false;
        }
        if (model.trimmed().isEmpty()) {
            _services.toast().warning(EndpointCheck::kNoModelText);
            return false;
        }
    }
    // The button is disabled while a test runs; a second press must not start another.
    if (common(_userBloc->state()).aiKeyState.status == KeyStatus::checking) return false;
    // Aimed after the running-test check, so a test in progress keeps its target, and before
    // setKey() receives the verifier.
    _verifier->aim(baseUrl, model);
    xingyu::detach(_userBloc->setKey(key, _verifier.get()), "set-key");
    // True means the test was started, not that the key passed.
    return true;
}

void KeySettingModel::onUserState(const UserState &previous, const UserState &current) {
    const KeyStatus before = common(previous).aiKeyState.status;
    const KeyStatus now = common(current).aiKeyState.status;
    // Only the change into success goes on; a later state change with the status still at success
    // must not repeat the toast.
    if (before == now || now != KeyStatus::success) return;
    _aiChatBloc->onsetKeySuccess();
    emit keySet();
    _services.toast().success(QStringLiteral("API 密钥设置成功!"));
    _services.analytics().onEvent(QStringLiteral("set_key"), QStringLiteral("set_key"));
}
