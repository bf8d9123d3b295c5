/*
 * Runs the preview, share and save actions on a generated page from the command line.
 * runPageAction finds the newest page, fetches storage credentials if the chat holds none, and
 * hands the page to the shared spell code, with a CliSpellDevices object in place of dialogs,
 * clipboard and browser. The devices print what they receive and remember the opened link or
 * folder. Preview takes its exit code from that memory, share and save from the returned name and
 * link.
 */
#include "cli/cli_page.h"

#include <QJsonObject>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/platform/platform_info.h"
#include "authentication/user/user_bloc.h"
#include "cli/cli_app.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"

namespace {

CliOutput &out() {
    return CliOutput::instance();
}

}  // namespace

CliSpellDevices::CliSpellDevices(AiChatBloc *chat, std::optional<QString> name) : _chat(chat), _name(std::move(name)) {}

// Finishes without waiting for input, since the name was fixed at construction; the dialog texts
// are ignored.
QCoro::Task<std::optional<QString>> CliSpellDevices::askText(QString, QString, QString) {
    co_return _name;
}

void CliSpellDevices::setText(const QString &text) {
    out().out(QStringLiteral("已复制 copied: ") + text);
    out().event({{QStringLiteral("event"), QStringLiteral("clipboard")}, {QStringLiteral("text"), text}});
}

void CliSpellDevices::openUrl(const QString &url) {
    // Shared with openPreview, the later call winning; runPageAction reads it to tell whether a
    // preview happened.
    _opened = url;
    out().out(QStringLiteral("预览链接 preview link: ") + url);
    out().event({{QStringLiteral("event"), QStringLiteral("openUrl")}, {QStringLiteral("url"), url}});
}

QCoro::Task<> CliSpellDevices::refresh(bool force) {
    return _chat->fetchAliOSSData(force);
}

void CliSpellDevices::openPreview(const QString &folder) {
    _opened = folder;
    out().out(QStringLiteral("预览目录 preview folder: ") + folder);
    out().event({{QStringLiteral("event"), QStringLiteral("openPreview")}, {QStringLiteral("folder"), folder}});
}

// All five pointers refer to this object, so it must outlive every use of the adapters.
AutoCodeShareAdapters CliSpellDevices::adapters() {
    AutoCodeShareAdapters a;
    a.namePrompt = this;
    a.clipboard = this;
    a.urlOpener = this;
    a.credentials = this;
    a.previewOpener = this;
    return a;
}

// Searches from the newest message back. A page that failed or is unfinished is passed over, so an
// older successful one is returned. The result is a copy and stays valid when the conversation
// changes.
std::optional<Message> lastGeneratedPage(const QList<Message> &messages) {
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->type == Message::kTypeAnswer && it->subType == Message::kSubTypeAutoCodePage &&
            it->status == MsgStatus::success)
            return *it;
    }
    return std::nullopt;
}

// The strings are taken by value because the coroutine outlives the call's temporaries while
// suspended; app must live until the task ends.
QCoro::Task<int> runPageAction(CliApp *app, QString action, QStringList args) {
    AiChatBloc &chat = app->aiChatBloc();
    const std::optional<Message> page = lastGeneratedPage(chat.state().session.messages.toList());
    if (!page) {
        out().failure(QStringLiteral(
            "当前对话中没有生成的法术 (no generated page in this conversation; /ravo, then ask for one)"));
        co_return kExitFailed;
    }
    std::optional<QString> name;
    // Joining lets a name with blanks go unquoted: "my" and "page" become "my page". Without
    // arguments the name stays unset, which cancels the action, rather than empty.
    if (!args.isEmpty()) name = args.join(QLatin1Char(' '));
    CliSpellDevices devices(&chat, name);
    AutoCodeShareAdapters adapters = devices.adapters();
    // A process that started as a visitor, or before the backend answered, holds no storage
    // credentials yet; the chat page would have fetched them long before a button is pressed.
    if (!chat.state().aliyunOSSModel) co_await chat.fetchAliOSSData(false);
    // Read after the fetch, so freshly loaded credentials are seen. If there are still none, the
    // calls below receive an empty value.
    std::optional<OssCredentials> credentials;
    if (const auto held = chat.state().aliyunOSSModel) credentials = *held;
    const QString answer = page->content;

    if (action == QLatin1String("preview")) {
        if (app->services().platform.isMobile())
            co_await app->autoCodeShare().mobilePreview(answer, adapters);
        else
            co_await app->autoCodeShare().desktopPreview(answer, credentials, adapters);
        // The preview calls' own outcome is not examined: success means that a link or folder
        // reached the devices.
        co_return devices.opened().isEmpty() ? kExitFailed : kExitOk;
    }

    // The chat item's done action: the spell is registered for the user.
    AppWriterRepository *repository = &app->repository();
    const QList<Message> messages = chat.state().session.messages.toList();
    const bool useGPT4 = common(app->userBloc().state()).useGPT4;
    // Captures copies of the answer and messages, so later changes to the conversation do not
    // alter what is registered; the repository pointer belongs to app.
    SpellDoneAction done = [repository, answer, messages, useGPT4](QString spellName, QString link) {
        return AutoCodeShare::registerSpell(repository, answer, messages, useGPT4, std::move(spellName),
                                            std::move(link));
    };
    // Any action other than "preview" and "share" is handled as a save, so the caller must pass
    // known names.
    const bool share = action == QLatin1String("share");
    const std::optional<std::pair<QString, QString>> result =
        co_await app->autoCodeShare().shareOrSave(answer, credentials, share, adapters, done);
    if (!result) {
        // The cancel hint is printed just for a missing name; with a name given, this branch adds
        // no message of its own.
        if (!name) out().notice(QStringLiteral("未输入法术名称，已取消 (no name given: /%1 名称)").arg(action));
        co_return kExitFailed;
    }
    out().out(QStringLiteral("链接 link: ") + result->second);
    out().event({{QStringLiteral("event"), share ? QStringLiteral("spellShared") : QStringLiteral("spellSaved")},
                 {QStringLiteral("name"), result->first},
                 {QStringLiteral("link"), result->second}});
    co_return kExitOk;
}
