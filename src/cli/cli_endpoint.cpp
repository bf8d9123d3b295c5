/*
 * Carries out the key and models commands and prints the endpoint lines of status. keyCommand
 * checks its options, lets an EndpointKeyVerifier test the key through the user bloc, and reads
 * the outcome from the bloc's state; modelsCommand asks a service directly for its list. Both hand
 * the key to CliOutput as a secret before contacting a service.
 */
#include "cli/cli_endpoint.h"

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/endpoint/endpoint_key_verifier.h"
#include "ai_chat/repository/endpoint/model_catalog.h"
#include "ai_chat/repository/impl/open_ai_repository.h"
#include "app/platform/preferences.h"
#include "authentication/user/user_bloc.h"
#include "cli/cli_app.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "utils/endpoint_address.h"

namespace CliEndpoint {

namespace {

CliOutput &out() {
    return CliOutput::instance();
}

const QString kKeyUsage = QStringLiteral("用法: key set KEY [--base-url URL --model NAME]");

int usage(const QString &text) {
    out().failure(text);
    return kExitUsage;
}

}  // namespace

QCoro::Task<int> keyCommand(CliApp *app, QStringList args) {
    if (args.value(0) != QLatin1String("set") || args.size() < 2) co_return usage(kKeyUsage);
    const QString key = args.value(1);
    out().addSecret(key);
    QString baseUrl;
    QString model;
    // Options are read as name and value pairs from index 2 on. A name without a value, or an
    // unknown name, ends in the usage text; a repeated option keeps its last value.
    for (qsizetype i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) co_return usage(kKeyUsage);
        if (args.at(i) == QLatin1String("--base-url"))
            baseUrl = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--model"))
            model = args.at(i + 1);
        else
            co_return usage(kKeyUsage);
    }
    if (!baseUrl.isEmpty() && !EndpointAddress::problem(baseUrl).isEmpty())
        co_return usage(EndpointAddress::problem(baseUrl));
    // True when exactly one of the two is empty. Both given or both absent passes.
    if (baseUrl.isEmpty() != model.isEmpty())
        co_return usage(QStringLiteral("--base-url 和 --model 需要一起给出 (give both)"));
    EndpointKeyVerifier verifier(app->services(), app->aiChatBloc().openAiRepository());
    // Must come before setKey, which uses the verifier. Two empty strings mean no address of the
    // user's own.
    verifier.aim(baseUrl, model);
    co_await app->userBloc().setKey(key, &verifier);
    // The outcome of setKey is read from the state, so it has to be fetched after the await.
    const AiKeyState state = common(app->userBloc().state()).aiKeyState;
    if (state.usable()) {
        out().out(QStringLiteral("密钥设置成功"));
        if (!baseUrl.isEmpty())
            out().out(QStringLiteral("接口地址 base url: %1, 模型 model: %2")
                          .arg(app->services().preferences.privateBaseUrl(), model));
        co_return kExitOk;
    }
    // With the error status the value holds the reason, not a key, and can be printed.
    out().failure(state.status == KeyStatus::error ? state.value : QStringLiteral("密钥设置失败"));
    co_return kExitFailed;
}

QCoro::Task<int> modelsCommand(CliApp *app, QStringList args) {
    QString key = args.value(1);
    // Without a KEY argument the key held in the user state is used.
    if (key.isEmpty()) key = common(app->userBloc().state()).aiKeyState.value;
    out().addSecret(key);
    const ModelList list = co_await ModelCatalog::fetch(args.value(0), key);
    if (!list.ok()) {
        out().failure(list.error);
        co_return kExitFailed;
    }
    for (const QString &model : list.models) out().out(model);
    co_return kExitOk;
}

void printStatus(CliApp *app) {
    const Preferences &prefs = app->services().preferences;
    const QString none = QStringLiteral("无 (none: the service's proxies)");
    out().out(
        QStringLiteral("接口地址 base url: %1").arg(prefs.privateBaseUrl().isEmpty() ? none : prefs.privateBaseUrl()));
    out().out(QStringLiteral("模型 model: %1").arg(prefs.privateModel().isEmpty() ? none : prefs.privateModel()));
}

}  // namespace CliEndpoint
