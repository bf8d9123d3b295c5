#pragma once

#include <QString>
#include <QStringList>
#include <QCoroTask>
#include <optional>

#include "ai_chat/model/message.h"
#include "ai_chat/repository/auto_code/auto_code_share.h"

class AiChatBloc;
class CliApp;

// The devices behind a spell's "完整预览", "分享" and "保存" buttons, as a terminal offers them:
// the name comes from the command line, and what would go to the clipboard, the browser or the
// preview page is printed (and sent as a --json event) instead.
class CliSpellDevices : public SpellNamePrompt,
                        public TextClipboard,
                        public UrlOpener,
                        public CredentialsRefresher,
                        public SpellPreviewOpener {
public:
    // name: the name typed after the command; nothing behaves as a dismissed dialog.
    CliSpellDevices(AiChatBloc *chat, std::optional<QString> name);

    QCoro::Task<std::optional<QString>> askText(QString title, QString hint, QString button) override;
    void setText(const QString &text) override;
    void openUrl(const QString &url) override;
    QCoro::Task<> refresh(bool force) override;
    void openPreview(const QString &folder) override;

    AutoCodeShareAdapters adapters();
    // What reached the browser or the preview page ("" when nothing did).
    QString opened() const { return _opened; }

private:
    AiChatBloc *_chat;
    std::optional<QString> _name;
    QString _opened;
};

// The newest generated page of the working conversation: the last successful page answer.
std::optional<Message> lastGeneratedPage(const QList<Message> &messages);

// "preview", "share" or "save-spell" on the newest generated page; the exit code.
QCoro::Task<int> runPageAction(CliApp *app, QString action, QStringList args);
