/*
 * Encodes the picture to PNG in memory before touching the disk, then branches by platform. Phones
 * write a file into the support folder and wait for the gallery to take it; elsewhere the user
 * picks a folder and the file is written there.
 */
#include "ai_chat/logic/save_chat_picture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "ai_chat/logic/chat_log.h"
#include "app/platform/clock.h"
#include "app/platform/file_picker.h"
#include "app/platform/gallery.h"
#include "app/platform/platform_info.h"
#include "app/toast/toast.h"
#include "app/umeng/logging_uploader.h"
#include "utils/save_file.h"

namespace {

const QString kPageName = QStringLiteral("create_share_image");

QByteArray encodePng(const QImage &picture) {
    QByteArray bytes;
    if (picture.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encode may leave some bytes behind; clearing them makes an empty array the single
    // sign of failure that saveChatPicture tests.
    if (!picture.save(&buffer, "PNG")) bytes.clear();
    return bytes;
}

bool write(const QString &path, const QByteArray &bytes) {
    QString error;
    if (xingyu::saveFile(path, bytes, std::nullopt, &error)) return true;
    qCWarning(lcChatFiles).noquote() << "saveChatPicture: cannot write" << path << error;
    return false;
}

}  // namespace

QString chatPictureFileName(qint64 nowMs) {
    return QStringLiteral("lumo_share_") + QString::number(nowMs) + QStringLiteral(".png");
}

QCoro::Task<bool> saveChatPicture(AppServices services, ChatPictureSaveContext context, QImage picture) {
    const QByteArray png = encodePng(picture);
    if (png.isEmpty()) co_return false;
    if (services.platform.isMobile()) {
        const QString path = QDir(context.supportDir).filePath(chatPictureFileName(services.clock.nowMs()));
        QVariantMap answer;
        // answer stays empty when the write fails or there is no gallery, so the isSuccess lookup
        // gives false and these cases share the gallery's own failure path.
        if (write(path, png) && context.gallery) answer = co_await context.gallery->saveFile(path);
        if (!answer.value(QStringLiteral("isSuccess")).toBool()) {
            services.toast().error(QStringLiteral("保存失败"));
            co_return false;
        }
        // Removed only after the gallery has reported success, because it is given the path and
        // not the bytes.
        QFile::remove(path);
        services.toast().success(QStringLiteral("保存成功"));
        services.analytics().onEvent(QStringLiteral("save_image"), kPageName);
        co_return true;
    }
    if (!context.filePicker) co_return false;
    const std::optional<QString> dir = co_await context.filePicker->getDirectoryPath(QString());
    if (!dir || dir->isEmpty()) co_return false;
    // The clock is read after the dialog closes, so the name carries the time of saving.
    const QString path = QDir(*dir).filePath(chatPictureFileName(services.clock.nowMs()));
    // A folder that cannot take the file is a failed save, never a success.
    if (!write(path, png)) {
        services.toast().error(QStringLiteral("保存失败"));
        co_return false;
    }
    services.toast().success(QStringLiteral("保存成功"));
    co_return true;
}
