#include "ai_chat/repository/auto_code/auto_code_upload.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

#include "ai_chat/repository/auto_code/auto_code_pages.h"
#include "ai_chat/repository/auto_code/auto_code_parse.h"
#include "ai_chat/repository/repository_log.h"
#include "app/config/global_remote_config.h"
#include "app/platform/clock.h"
#include "app/platform/preferences.h"
#include "app/system_message/system_message.h"
#include "utils/save_file.h"

namespace {

OssCallback uploadCallback() {
    OssCallback callback;
    callback.body = QStringLiteral(
        "{\"mimeType\":${mimeType}, "
        "\"filepath\":${object},\"size\":${size},\"bucket\":${bucket},\"phone\":${x:phone}}");
    callback.bodyType = QStringLiteral("application/json");
    callback.variables = QJsonObject{{QStringLiteral("x:phone"), QStringLiteral("android")}};
    return callback;  // no callback address: OSS stores the object as a plain upload
}

QStringList filesBelow(const QString &folder) {
    QStringList files;
    // Links are neither followed nor uploaded: only what the spell wrote leaves the device.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isSymLink()) files.append(path);
    }
    // Directory iteration promises no order; sorting makes the uploads of a folder run in the same
    // order each time.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

AutoCodeUpload::AutoCodeUpload(AppServices services, QString supportDir)
    : _services(services), _files(std::move(supportDir), services.deployment) {}

QString AutoCodeUpload::uploadCountKey() const {
    const QDate today = QDateTime::fromMSecsSinceEpoch(_services.clock.nowMs()).date();
    return QString::fromLatin1(kUploadCountKey) +
           QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day());
}

QString AutoCodeUpload::getFileKey(const QString &folderName, const QString &filePath) {
    const auto at = folderName.isEmpty() ? -1 : filePath.indexOf(folderName);
    if (at >= 0) {
        const QString inside = AutoCodeParse::safeRelativePath(filePath.mid(at + folderName.size()));
        if (!inside.isEmpty()) return folderName + u'/' + inside;
    }
    return folderName + u'/' + QFileInfo(QString(filePath).replace(u'\\', u'/')).fileName();
}

QCoro::Task<> AutoCodeUpload::uploadOneFile(QString filePath, QString key) {
    co_await _ossClient.putObjectFromFile(key, filePath, uploadCallback());
}

QCoro::Task<Tuple2> AutoCodeUpload::uploadDir(QString dirPath, std::optional<OssCredentials> credentials) {
    if (!credentials)
        co_return Tuple2{QString(), randomOneCopywritingMessage(_services.platform, _services.random,
                                                                QStringLiteral("kUploadFailed1CKey"),
                                                                QStringLiteral("暂无权限，请重启 App!"))};
    // A copy: the record in force may be replaced while the upload waits.
    const AutoCodeParam param = remoteConfig().autoCodeParam;
    const QString name = QFileInfo(dirPath).fileName();
    const QString marker = dirPath + u'/' + QString::fromLatin1(kUploadedMarker);

    if (!QFileInfo::exists(marker)) {
        Preferences &sp = _services.preferences;
        const QString countKey = uploadCountKey();
        const qint64 count = sp.getInt(countKey, 0);
        if (count >= param.autoCodeShareDayLimit)
            co_return Tuple2{QString(), randomOneCopywritingMessage(_services.platform, _services.random,
                                                                    QStringLiteral("kUploadFailed2CKey"),
                                                                    QStringLiteral("今日上传已达到上限，请明天再来!"))};
        sp.setInt(countKey, count + 1);

        _ossClient.init(*credentials);
        if (QFileInfo(dirPath).isDir()) {
            for (const QString &file : filesBelow(dirPath)) {
                try {
                    co_await uploadOneFile(file, getFileKey(name, file));
                } catch (const std::exception &e) {
                    qCWarning(lcAutoCode) << "spell upload failed" << name << e.what();
                    co_return Tuple2{QString(),
                                     randomOneCopywritingMessage(_services.platform, _services.random,
                                                                 QStringLiteral("kUploadFailed3CKey"),
                                                                 QStringLiteral("上传失败，请重试，或者重启 APP！"))};
                }
            }
            xingyu::saveFile(marker, QByteArrayLiteral("uploaded"));
        }
    }
    co_return Tuple2{param.shareBaseUrl + name + u'/' + QString::fromLatin1(AutoCodePages::kEnter), QString()};
}

QCoro::Task<std::optional<QString>> AutoCodeUpload::saveAndUploadFile(QString text, QString html,
                                                                      std::optional<OssCredentials> credentials) {
    if (!credentials) co_return std::nullopt;
    const QString name = AutoCodeFiles::folderName(text);
    const QString folder = _files.folderPath(text);
    const QString path = folder + u'/' + QString::fromLatin1(AutoCodePages::kEnterShare);
    QDir().mkpath(folder);
    if (!xingyu::saveFile(path, html.toUtf8())) throw std::runtime_error(("Cannot create file " + path).toStdString());
    _ossClient.init(*credentials);
    const QString key = name + u'/' + QString::fromLatin1(AutoCodePages::kEnterShare);
    co_await uploadOneFile(path, key);
    co_return remoteConfig().autoCodeParam.shareBaseUrl + key;
}
