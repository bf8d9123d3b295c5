/*
 * Turns the messages into one plain text and hands it over in the way the platform allows. iOS
 * shares the text directly, Android writes a file and shares its path, and other platforms write
 * into a folder the user picks. The two file paths log a failed write and return an empty string.
 */
#include "ai_chat/logic/share_save_message.h"

#include <QDir>

#include "ai_chat/logic/chat_log.h"
#include "app/platform/clock.h"
#include "app/platform/file_picker.h"
#include "app/platform/platform_info.h"
#include "app/platform/share_sheet.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "utils/save_file.h"

QString shareText(const QList<Message> &messages, const QString &name) {
    QString text;
    // Messages of other types are left out. A question "hi" and an answer "hello" under the name
    // "你" give "你:hi\n小屿:hello\n"; line breaks inside a message are kept as they are.
    for (const Message &m : messages) {
        if (m.type == Message::kTypeAsk) {
            text += name + QStringLiteral(":") + m.content + QLatin1Char('\n');
        } else if (m.type == Message::kTypeAnswer) {
            text += QStringLiteral("小屿:") + m.content + QLatin1Char('\n');
        } else if (m.type == Message::kTypeSystem) {
            text += QStringLiteral("系统:") + m.content + QLatin1Char('\n');
        }
    }
    return text;
}

QString shareFileName(qint64 nowMs) {
    return QStringLiteral("lumo_share_") + QString::number(nowMs) + QStringLiteral(".txt");
}

QCoro::Task<QString> shareSaveMessage(AppServices services, ShareSaveContext context, QList<Message> messages) {
    services.umActions().shareSaveSession();
    QString name = QStringLiteral("你");
    // Only a successful login replaces the default name; the other login states keep "你".
    if (const auto *success = std::get_if<AuthSuccess>(&context.authState)) name = success->result.username;
    const QString text = shareText(messages, name);
    const PlatformInfo &platform = services.platform;
    if (platform.isIOS()) {
        if (context.shareSheet) context.shareSheet->shareText(text);
        // No file is written here, so the empty result does not mean that sharing failed.
        co_return QString();
    }
    if (platform.isAndroid()) {
        const QString path = QDir(context.supportDir).filePath(shareFileName(services.clock.nowMs()));
        if (!xingyu::saveFile(path, text.toUtf8())) {
            qCWarning(lcChatFiles).noquote() << "shareSaveMessage: cannot write" << path;
            co_return QString();
        }
        if (context.shareSheet) context.shareSheet->shareFile(path, QStringLiteral("text/plain"));
        // The file is left in place, since the share sheet was given only its path.
        co_return path;
    }
    if (!context.filePicker) co_return QString();
    const std::optional<QString> dir = co_await context.filePicker->getDirectoryPath(QString());
    // A dismissed dialog ends here without a toast or a log line.
    if (!dir || dir->isEmpty()) co_return QString();
    const QString path = QDir(*dir).filePath(shareFileName(services.clock.nowMs()));
    if (!xingyu::saveFile(path, text.toUtf8())) {
        qCWarning(lcChatFiles).noquote() << "shareSaveMessage: cannot write" << path;
        co_return QString();
    }
    services.toast().success(QStringLiteral("保存成功"));
    co_return path;
}
