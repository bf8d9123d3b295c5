/*
 * Runs the steps from an answer's text to a stored, shared or previewed spell. The text is first
 * written out as a folder of files; sharing, saving and the desktop preview then upload that
 * folder, and the phone preview opens it locally. Sharing and saving go on to store a wrapper page
 * that frames the uploaded entry, and pass the name and link to the done action. Folder and upload
 * errors end up as a toast, and registration is a separate step that callers run with the
 * resulting name and link.
 */
#include "ai_chat/repository/auto_code/auto_code_share.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "ai_chat/repository/auto_code/auto_code_pages.h"
#include "ai_chat/repository/repository_log.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/settings/deployment_settings.h"
#include "app/system_message/system_message.h"
#include "app/toast/toast.h"
#include "authentication/repository/app_writer_repository.h"

namespace {

// Awaiting this without a refresher does nothing, so callers need no null test.
QCoro::Task<> refreshCredentials(CredentialsRefresher *refresher, bool force) {
    if (refresher) co_await refresher->refresh(force);
}

}  // namespace

AutoCodeShare::AutoCodeShare(AppServices services, QString supportDir)
    : _services(services), _files(supportDir, services.deployment), _upload(services, supportDir) {}

// Arguments are taken by value because the coroutine frame has to keep them across each
// suspension. The adapters are bare pointers, so the objects behind them must live until the task
// ends.
QCoro::Task<std::optional<std::pair<QString, QString>>> AutoCodeShare::shareOrSave(
    QString answerText, std::optional<OssCredentials> credentials, bool share, AutoCodeShareAdapters adapters,
    SpellDoneAction done) {
    std::optional<QString> typed;
    if (adapters.namePrompt)
        typed = co_await adapters.namePrompt->askText(QStringLiteral("提示"), QStringLiteral("请输入法术名称(可为空)"),
                                                      QStringLiteral("确定"));
    // A dismissed dialog and a missing prompt both stop here. A confirmed empty text is a valid
    // name and goes on.
    if (!typed) co_return std::nullopt;
    const QString name = *typed;

    // The refreshed credentials serve the next action; this one goes on with those passed in.
    co_await refreshCredentials(adapters.credentials, false);

    Tuple2 files;
    Tuple2 upload;
    try {
        files = co_await _files.chatToFiles(answerText);
        upload = co_await _upload.uploadDir(files.item1, credentials);
    } catch (const std::exception &e) {
        // The exception is put in the form of a failed upload, an empty first item with the
        // message in the second, so both are handled in one place below. The handler could not do
        // that work itself, because co_await is not allowed inside a catch block.
        upload = Tuple2{QString(), QString::fromUtf8(e.what())};
    }
    if (upload.item1.isEmpty()) {
        _services.toast().error(upload.item2);
        co_await refreshCredentials(adapters.credentials, true);
        co_return std::nullopt;
    }

    const AutoCodeParam param = remoteConfig().autoCodeParam;
    // The address uses just the last part of the folder path: for "/data/spells/ab12" and
    // "index.html" it is the base followed by "ab12/index.html". No slash is put after the base,
    // so the configured value has to bring its own.
    const QString frameSrc = param.shareBaseUrl + QFileInfo(files.item1).fileName() + u'/' + files.item2;
    const QString page = AutoCodePages::buildEnterHtml(param.shareTitleDefaultImageUrl, frameSrc, name);
    std::optional<QString> link;
    try {
        link = co_await _upload.saveAndUploadFile(answerText, page, credentials);
    } catch (const std::exception &e) {
        // By now the spell's files are uploaded; a failure here is logged and the done action does
        // not run.
        qCWarning(lcAutoCode) << "share page not stored:" << e.what();
        co_return std::nullopt;
    }
    if (!link) co_return std::nullopt;

    if (share) {
        const QString text = randomOneCopywritingMessageP(
            _services.platform, _services.random, QStringLiteral("kShareCopyCKey"),
            QStringLiteral("我用 星屿APP 做了一个 xxxxx 应用，快来看看吧：xxxxx"), name, *link);
        if (adapters.clipboard) adapters.clipboard->setText(text);
        _services.toast().successD(
            randomOneCopywritingMessage(_services.platform, _services.random, QStringLiteral("kShareLinkOkCKey"),
                                        QStringLiteral("分享链接已复制!")),
            5);
    } else {
        _services.toast().successD(
            randomOneCopywritingMessage(_services.platform, _services.random, QStringLiteral("kAutoCodeSaveCKey"),
                                        QStringLiteral("法术已保存，可以到 我的页面 查看!")),
            5);
    }
    // Awaited, so the result is returned only after the done action has finished.
    if (done) co_await done(name, *link);
    co_return std::make_pair(name, *link);
}

QCoro::Task<> AutoCodeShare::desktopPreview(QString answerText, std::optional<OssCredentials> credentials,
                                            AutoCodeShareAdapters adapters) {
    // As in shareOrSave, the upload below still uses the credentials passed in, not the refreshed
    // ones.
    co_await refreshCredentials(adapters.credentials, false);
    Tuple2 upload;
    try {
        const Tuple2 files = co_await _files.chatToFiles(answerText);
        upload = co_await _upload.uploadDir(files.item1, credentials);
    } catch (const std::exception &e) {
        upload = Tuple2{QString(), QString::fromUtf8(e.what())};
    }
    if (!upload.item1.isEmpty()) {
        if (adapters.urlOpener) adapters.urlOpener->openUrl(upload.item1);
        // Leaves before the error toast and the forced refresh, which belong to the failed upload.
        co_return;
    }
    _services.toast().error(upload.item2);
    co_await refreshCredentials(adapters.credentials, true);
}

QCoro::Task<> AutoCodeShare::mobilePreview(QString answerText, AutoCodeShareAdapters adapters) {
    try {
        // Works on local files alone, so no credentials are refreshed or needed.
        const Tuple2 files = co_await _files.chatToFiles(answerText);
        if (adapters.previewOpener) adapters.previewOpener->openPreview(files.item1);
    } catch (const std::exception &e) {
        _services.toast().error(QString::fromUtf8(e.what()));
    }
}

// Searches from the newest message back, so with requirements at rows 0 and 4 the text of row 4 is
// returned.
QString AutoCodeShare::mainPrompt(const QList<Message> &messages) {
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if (it->subType == Message::kSubTypeAutoCodeRequirement) return it->content;
    return {};
}

QString AutoCodeShare::requirementAt(const QList<Message> &messages, qsizetype row) {
    // The upper bound needs its own test: mid would clamp a row past the end to the whole list and
    // return the last requirement.
    if (row < 0 || row >= messages.size()) return {};
    // The slice includes the row itself: row 2 searches rows 0 to 2.
    return mainPrompt(messages.mid(0, row + 1));
}

QCoro::Task<> AutoCodeShare::registerSpell(AppWriterRepository *repository, QString answerText, QList<Message> messages,
                                           bool useGPT4, QString name, QString link) {
    co_await registerSpellFor(repository, std::move(answerText), mainPrompt(messages), useGPT4, std::move(name),
                              std::move(link));
}

// The repository must not be null, as its services are read before the first suspension.
QCoro::Task<> AutoCodeShare::registerSpellFor(AppWriterRepository *repository, QString answerText, QString requirement,
                                              bool useGPT4, QString name, QString link) {
    // The repository's services: this step runs after the dialogue that asked for the name.
    const AppServices &services = repository->services();
    const QString model = useGPT4 ? getModelName(services.platform, services.random, QStringLiteral("kGPT4ModelKey"),
                                                 services.deployment.gpt4Model)
                                  : getModelName(services.platform, services.random,
                                                 QStringLiteral("kGPT35TurboModelKey"), services.deployment.chatModel);
    // Hashes the UTF-8 bytes of the whole answer, so the same text gives the same 32 hex digits
    // and any edit changes them.
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(answerText.toUtf8(), QCryptographicHash::Md5).toHex());
    co_await repository->autoCodeShare(currentUserId(), name, link, requirement, model, md5, false);
}
