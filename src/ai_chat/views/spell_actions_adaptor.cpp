#include "ai_chat/views/spell_actions_adaptor.h"

#include <QCoroSignal>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "authentication/user/user_bloc.h"
#include "utils/coro.h"

SpellActionsAdaptor::SpellActionsAdaptor(AiChatBloc *chat, UserBloc *user, AppWriterRepository *repository,
                                         TextClipboard *clipboard, UrlOpener *urlOpener, QObject *parent)
    : QObject(parent), _chat(chat), _user(user), _repository(repository), _clipboard(clipboard), _urlOpener(urlOpener) {}

AutoCodeShareAdapters SpellActionsAdaptor::adapters() {
    return {.namePrompt = this, .clipboard = _clipboard, .urlOpener = _urlOpener, .credentials = this, .previewOpener = this};
}

std::optional<OssCredentials> SpellActionsAdaptor::credentials() const {
    std::optional<OssCredentials> held;
    if (const auto model = _chat->state().aliyunOSSModel) held = *model;
    return held;
}

QCoro::Task<std::optional<QString>> SpellActionsAdaptor::askText(QString title, QString hint, QString button) {
    emit nameRequested(title, hint, button);
    const auto answer = co_await qCoro(this, &SpellActionsAdaptor::nameAnswered);
    if (!std::get<1>(answer)) co_return std::nullopt;
    co_return std::get<0>(answer);
}

QCoro::Task<> SpellActionsAdaptor::refresh(bool force) { return _chat->fetchAliOSSData(force); }

void SpellActionsAdaptor::openPreview(const QString &folder) { emit previewRequested(folder, _previewContent); }

void SpellActionsAdaptor::share(const QString &content) { xingyu::detach(runShare(content), "spell-share"); }
void SpellActionsAdaptor::openInBrowser(const QString &content) { xingyu::detach(runBrowser(content), "spell-browser"); }
void SpellActionsAdaptor::preview(const QString &content) { xingyu::detach(runPreview(content), "spell-preview"); }

QCoro::Task<> SpellActionsAdaptor::runShare(QString content) {
    AppWriterRepository *repository = _repository;
    const QList<Message> messages = _chat->state().session.messages;
    const bool useGPT4 = common(_user->state()).useGPT4;
    SpellDoneAction done = [repository, content, messages, useGPT4](QString name, QString link) {
        return AutoCodeShare::registerSpell(repository, content, messages, useGPT4, std::move(name), std::move(link));
    };
    const std::optional<OssCredentials> held = credentials();
    const AutoCodeShareAdapters devices = adapters();
    co_await AutoCodeShare::shareOrSave(content, held, true, devices, done);
}

QCoro::Task<> SpellActionsAdaptor::runBrowser(QString content) {
    const std::optional<OssCredentials> held = credentials();
    const AutoCodeShareAdapters devices = adapters();
    co_await AutoCodeShare::desktopPreview(content, held, devices);
}

QCoro::Task<> SpellActionsAdaptor::runPreview(QString content) {
    _previewContent = content;
    const AutoCodeShareAdapters devices = adapters();
    co_await AutoCodeShare::mobilePreview(content, devices);
}

