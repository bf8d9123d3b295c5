/*
 * Carries a generated page's actions from QML into the AutoCodeShare procedures. Sharing, saving,
 * browser opening and previewing each start a detached coroutine, which hands this object to the
 * procedure as name prompt, credentials refresher and preview opener. The procedure calls back
 * through those roles, and the callbacks that need the screen become signals to QML. Edits take
 * another path: the message is looked up by its id, goes out with a signal, and comes back to be
 * stored by the chat bloc.
 */
#include "ai_chat/views/spell_actions_adaptor.h"

#include <QCoroSignal>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/config/global_remote_config.h"
#include "authentication/user/user_bloc.h"
#include "utils/coro.h"

SpellActionsAdaptor::SpellActionsAdaptor(AiChatBloc *chat, UserBloc *user, AppWriterRepository *repository,
                                         TextClipboard *clipboard, UrlOpener *urlOpener, AutoCodeShare *spells,
                                         QObject *parent)
    : QObject(parent),
      _chat(chat),
      _user(user),
      _repository(repository),
      _clipboard(clipboard),
      _urlOpener(urlOpener),
      _spells(spells) {}

// The procedures get plain pointers, three of them to this object, so it has to outlive a running
// procedure.
AutoCodeShareAdapters SpellActionsAdaptor::adapters() {
    return {.namePrompt = this,
            .clipboard = _clipboard,
            .urlOpener = _urlOpener,
            .credentials = this,
            .previewOpener = this};
}

// Returns a copy, so a coroutine keeps its values across suspensions even when the chat state is
// replaced. Empty when the state holds none.
std::optional<OssCredentials> SpellActionsAdaptor::credentials() const {
    std::optional<OssCredentials> held;
    if (const auto model = _chat->state().aliyunOSSModel) held = *model;
    return held;
}

// A QCoro task runs at once up to its first suspension, which is why calling waitForName() already
// listens.
QCoro::Task<std::optional<QString>> SpellActionsAdaptor::askText(QString title, QString hint, QString button) {
    // Listening starts before the request goes out, so an answer given at once is not missed.
    auto answer = waitForName();
    emit nameRequested(title, hint, button);
    co_return co_await answer;
}

QCoro::Task<std::optional<QString>> SpellActionsAdaptor::waitForName() {
    const auto [name, given] = co_await qCoro(this, &SpellActionsAdaptor::nameAnswered);
    // A dismissal gives nullopt, while an empty name that was accepted stays an empty string.
    if (!given) co_return std::nullopt;
    co_return name;
}

QCoro::Task<> SpellActionsAdaptor::refresh(bool force) {
    return _chat->fetchAliOSSData(force);
}

void SpellActionsAdaptor::openPreview(const QString &folder) {
    emit previewRequested(folder, _previewContent);
}

void SpellActionsAdaptor::share(const QString &content) {
    // runShare takes the content by value: the coroutine goes on after this call has returned and
    // the reference may be gone.
    xingyu::detach(runShare(content, true), "spell-share");
}
void SpellActionsAdaptor::save(const QString &content) {
    xingyu::detach(runShare(content, false), "spell-save");
}
void SpellActionsAdaptor::openInBrowser(const QString &content) {
    xingyu::detach(runBrowser(content), "spell-browser");
}
void SpellActionsAdaptor::preview(const QString &content) {
    xingyu::detach(runPreview(content), "spell-preview");
}

QCoro::Task<> SpellActionsAdaptor::runShare(QString content, bool share) {
    AppWriterRepository *repository = _repository;
    // The messages and the flag are copied before the first suspension, so the spell is registered
    // with the conversation as it was when the action began.
    const QList<Message> messages = _chat->state().session.messages.toList();
    const bool useGPT4 = common(_user->state()).useGPT4;
    SpellDoneAction done = [repository, content, messages, useGPT4](QString name, QString link) {
        return AutoCodeShare::registerSpell(repository, content, messages, useGPT4, std::move(name), std::move(link));
    };
    const std::optional<OssCredentials> held = credentials();
    const AutoCodeShareAdapters devices = adapters();
    co_await _spells->shareOrSave(content, held, share, devices, done);
}

QCoro::Task<> SpellActionsAdaptor::runBrowser(QString content) {
    const std::optional<OssCredentials> held = credentials();
    const AutoCodeShareAdapters devices = adapters();
    co_await _spells->desktopPreview(content, held, devices);
}

QCoro::Task<> SpellActionsAdaptor::runPreview(QString content) {
    // Must be set before mobilePreview runs: openPreview is given only the folder and takes the
    // content from this member.
    _previewContent = content;
    const AutoCodeShareAdapters devices = adapters();
    co_await _spells->mobilePreview(content, devices);
}

bool SpellActionsAdaptor::userChangeEnabled() const {
    return remoteConfig().autoCodeParam.enableUserChange;
}

double SpellActionsAdaptor::cardHeight() const {
    return remoteConfig().autoCodeParam.chatItemPreviewHeight;
}

// Searches from the newest message back, so the later one wins if an id occurs twice. The result
// is a copy that the caller may change.
std::optional<Message> SpellActionsAdaptor::find(const QString &generateId) const {
    const MessageList &messages = _chat->state().session.messages;
    for (qsizetype i = messages.size() - 1; i >= 0; --i)
        if (messages.at(i).generateId == generateId) return messages.at(i);
    return std::nullopt;
}

void SpellActionsAdaptor::edit(const QString &generateId) {
    if (const std::optional<Message> page = find(generateId)) emit editRequested(generateId, page->content);
}

void SpellActionsAdaptor::applyEdit(const QString &generateId, const QString &text) {
    // Looked up again instead of kept since edit(), because the conversation can change while the
    // editor is open. If the message is gone, the edit is dropped.
    std::optional<Message> page = find(generateId);
    if (!page) return;
    page->content = text;
    xingyu::detach(_chat->changeMessage(*page), "spell-edit");
}

void SpellActionsAdaptor::openGuide() {
    if (_urlOpener) _urlOpener->openUrl(remoteConfig().autoCodeParam.autoCodeExampleLink);
}
