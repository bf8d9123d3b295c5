#pragma once

#include <QString>
#include <QCoroTask>
#include <functional>
#include <optional>

#include "ai_chat/model/message.h"
#include "ai_chat/repository/auto_code/auto_code_files.h"
#include "ai_chat/repository/auto_code/auto_code_upload.h"
#include "ai_chat/repository/auto_code/oss_client.h"
#include "app/services.h"

class AppWriterRepository;

// What the share, save and preview procedures need from the screens and the device.

// The text-input dialog: the typed text on confirm, nothing when dismissed.
class SpellNamePrompt {
public:
    virtual ~SpellNamePrompt() = default;
    virtual QCoro::Task<std::optional<QString>> askText(QString title, QString hint, QString button) = 0;
};

class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    virtual void setText(const QString &text) = 0;
};

// Opens an address in the external browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void openUrl(const QString &url) = 0;
};

// Refreshes the object-storage credentials of the chat state (AiChatBloc.fetchAliOSSData).
class CredentialsRefresher {
public:
    virtual ~CredentialsRefresher() = default;
    virtual QCoro::Task<> refresh(bool force) = 0;
};

// Opens the in-app preview page on a spell folder (mobile).
class SpellPreviewOpener {
public:
    virtual ~SpellPreviewOpener() = default;
    virtual void openPreview(const QString &folder) = 0;
};

struct AutoCodeShareAdapters {
    SpellNamePrompt *namePrompt = nullptr;
    TextClipboard *clipboard = nullptr;
    UrlOpener *urlOpener = nullptr;
    CredentialsRefresher *credentials = nullptr;
    SpellPreviewOpener *previewOpener = nullptr;
};

// Runs with (spell name, share link) once the share page is stored.
using SpellDoneAction = std::function<QCoro::Task<>(QString name, QString link)>;

// The procedures behind the buttons of a spell: share, save and the two previews. One per front end,
// over the spell folders of the application-support folder and its own object-storage client.
class AutoCodeShare {
public:
    // supportDir: the application-support folder of the spell folders (see AutoCodeFiles).
    AutoCodeShare(AppServices services, QString supportDir);

    // The share-or-save procedure of the "分享" and "保存" buttons. Returns the (name, link) that
    // reached the done action, or nothing when it stopped earlier.
    QCoro::Task<std::optional<std::pair<QString, QString>>> shareOrSave(QString answerText,
                                                                        std::optional<OssCredentials> credentials,
                                                                        bool share, AutoCodeShareAdapters adapters,
                                                                        SpellDoneAction done);

    // "完整预览" on the desktop: upload and open the preview link in the browser.
    QCoro::Task<> desktopPreview(QString answerText, std::optional<OssCredentials> credentials,
                                 AutoCodeShareAdapters adapters);
    // "完整预览" on a phone: write the folder and open the in-app preview page on it.
    QCoro::Task<> mobilePreview(QString answerText, AutoCodeShareAdapters adapters);

    // The done action of the chat item and the preview page: registers the shared or saved spell
    // for the logged-in user. The backend's answer is not looked at.
    static QCoro::Task<> registerSpell(AppWriterRepository *repository, QString answerText, QList<Message> messages,
                                       bool useGPT4, QString name, QString link);
    // The same with the spell's requirement given: the one its own conversation asked for.
    static QCoro::Task<> registerSpellFor(AppWriterRepository *repository, QString answerText, QString requirement,
                                          bool useGPT4, QString name, QString link);
    // The typed text of the conversation's last main requirement ("" if none).
    static QString mainPrompt(const QList<Message> &messages);
    // The requirement a page answer at row answers: the last one at or before it ("" if none).
    static QString requirementAt(const QList<Message> &messages, qsizetype row);

    const AutoCodeFiles &files() const { return _files; }
    AutoCodeUpload &upload() { return _upload; }

private:
    AppServices _services;
    AutoCodeFiles _files;
    AutoCodeUpload _upload;
};
