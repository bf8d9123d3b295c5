#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ai_chat/repository/auto_code/auto_code_share.h"
#include "components/views/qml_singleton.h"

class AiChatBloc;
class UserBloc;

// A generated page's share and preview actions for the screens ("分享给朋友", "浏览器打开", the
// phone's "完整预览"): the procedures of AutoCodeShare with the window's devices. The spell name
// is asked through nameRequested; QML answers with answerName() or dismissName().
class SpellActionsAdaptor : public QObject,
                            public QmlSingleton<SpellActionsAdaptor>,
                            public SpellNamePrompt,
                            public CredentialsRefresher,
                            public SpellPreviewOpener {
    Q_OBJECT
    QML_NAMED_ELEMENT(SpellActions)
    QML_SINGLETON
public:
    SpellActionsAdaptor(AiChatBloc *chat, UserBloc *user, AppWriterRepository *repository, TextClipboard *clipboard,
                        UrlOpener *urlOpener, AutoCodeShare *spells, QObject *parent = nullptr);

    // Share mode of the share-or-save procedure; the shared spell is registered for the user with
    // requirement, the question of the conversation the page came from (a saved session's own).
    Q_INVOKABLE void share(const QString &content, const QString &requirement);
    // "保存" under a generated page: the same procedure in save mode.
    Q_INVOKABLE void save(const QString &content, const QString &requirement);
    // Whether "手动修改" is offered (remote switch EnableUserChange).
    Q_INVOKABLE bool userChangeEnabled() const;
    // Height of a generated page shown inline in the chat on phones (remote ChatItemPreviewHeight).
    Q_INVOKABLE double cardHeight() const;
    // "手动修改": editRequested hands the answer's text to the code editor, whose result comes back
    // through applyEdit and is stored with the page's new files.
    Q_INVOKABLE void edit(const QString &generateId);
    Q_INVOKABLE void applyEdit(const QString &generateId, const QString &text);
    // "使用说明" of the page-generation introduction: the remote guide in the browser.
    Q_INVOKABLE void openGuide();
    // Uploads the spell's folder and opens its preview link in the browser.
    Q_INVOKABLE void openInBrowser(const QString &content);
    // Phones: writes the spell's folder and asks for the preview page (previewRequested), which
    // shares with the requirement given here.
    Q_INVOKABLE void preview(const QString &content, const QString &requirement = QString());

    Q_INVOKABLE void answerName(const QString &name) { emit nameAnswered(name, true); }
    Q_INVOKABLE void dismissName() { emit nameAnswered(QString(), false); }

    QCoro::Task<std::optional<QString>> askText(QString title, QString hint, QString button) override;
    QCoro::Task<> refresh(bool force) override;
    void openPreview(const QString &folder) override;

signals:
    void nameRequested(const QString &title, const QString &hint, const QString &button);
    void nameAnswered(const QString &name, bool given);
    // The preview page for a spell folder and its answer text.
    void previewRequested(const QString &folder, const QString &content, const QString &requirement);
    void editRequested(const QString &generateId, const QString &text);

private:
    QCoro::Task<std::optional<QString>> waitForName();
    QCoro::Task<> runShare(QString content, QString requirement, bool share);
    std::optional<Message> find(const QString &generateId) const;
    QCoro::Task<> runBrowser(QString content);
    QCoro::Task<> runPreview(QString content, QString requirement);
    AutoCodeShareAdapters adapters();
    std::optional<OssCredentials> credentials() const;

    AiChatBloc *_chat;
    UserBloc *_user;
    AppWriterRepository *_repository;
    TextClipboard *_clipboard;
    UrlOpener *_urlOpener;
    AutoCodeShare *_spells;
    QString _previewContent;
    QString _previewRequirement;
};
