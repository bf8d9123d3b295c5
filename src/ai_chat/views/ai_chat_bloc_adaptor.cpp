/*
 * Connects the QML settings form with the chat bloc. The settings go out as a map of texts and
 * come back as four strings, which OpenAiSettingForm checks and converts before the bloc takes the
 * numbers.
 */
#include "ai_chat/views/ai_chat_bloc_adaptor.h"

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/view_model/open_ai_setting_form.h"
#include "app/platform/preferences.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"

AiChatBlocAdaptor::AiChatBlocAdaptor(AppServices services, AiChatBloc *bloc, QObject *parent)
    : QObject(parent), _services(services), _bloc(bloc) {}

QVariantMap AiChatBlocAdaptor::settingsForm() const {
    const OpenAiSettingForm form = OpenAiSettingForm::fromConfig(_bloc->state().openAiConfig);
    // QML looks these keys up by name, so renaming one breaks the form without a build error.
    return {{QStringLiteral("temperature"), form.temperature},
            {QStringLiteral("maxTokens"), form.maxTokens},
            {QStringLiteral("maxLumoCoinHintSize"), form.maxLumoCoinHintSize},
            {QStringLiteral("contextSize"), form.contextSize}};
}

bool AiChatBlocAdaptor::saveSettings(const QString &temperature, const QString &maxTokens,
                                     const QString &maxLumoCoinHintSize, const QString &contextSize) {
    // The values fill the struct in its declaration order; all are strings, so a swapped pair
    // would still compile.
    const OpenAiSettingForm form{temperature, maxTokens, maxLumoCoinHintSize, contextSize};
    const OpenAiSettingForm::Checked checked = form.check();
    if (!checked.error.isEmpty()) {
        _services.toast().warning(checked.error);
        return false;
    }
    // The order differs from the form's: context size first, temperature last.
    if (!_bloc->updateConfig(checked.contextSize, checked.maxLumoCoinHintSize, checked.maxTokens,
                             checked.temperature)) {
        _services.toast().error(_services.preferences.writeError());
        return false;
    }
    _services.toast().success(QStringLiteral("保存成功，配置已生效！"));
    _services.analytics().onEvent(QStringLiteral("set_parameter"), QStringLiteral("set_parameter"));
    return true;
}
