// A spell folder: the answer's files under a name derived from its text, plus the wrapper pages.
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

#include "ai_chat/repository/auto_code/auto_code_log.h"
#include "ai_chat/repository/auto_code/auto_code_steps.h"
#include "app/config/global_remote_config.h"
#include "app/platform/app_paths.h"
#include "utils/save_file.h"

namespace {

QString &supportDirOverride() {
    static QString dir;
    return dir;
}

void writeFile(const QString &folder, const QString &name, const QString &content) {
    const QString root = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(root + u'/' + name);
    // Names are made relative before they get here; this refuses anything that still escapes.
    if (name.isEmpty() || !path.startsWith(root + u'/'))
        throw std::runtime_error(("Cannot create file " + name).toStdString());
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!xingyu::saveFile(path, content.toUtf8()))
        throw std::runtime_error(("Cannot create file " + path).toStdString());
}

}  // namespace

QString AutoCodeSteps::supportDir() {
    if (supportDirOverride().isEmpty()) supportDirOverride() = AppPaths().appSupportDir();
    return supportDirOverride();
}

void AutoCodeSteps::setSupportDir(QString dir) {
    supportDirOverride() = std::move(dir);
}

QString AutoCodeSteps::folderName(const QString &text) {
    return QStringLiteral("lumo_auto_code_") +
           QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString AutoCodeSteps::folderPath(const QString &text) {
    return supportDir() + u'/' + folderName(text);
}

QCoro::Task<Tuple2> AutoCodeSteps::chatToFiles(QString text) {
    const QString name = folderName(text);
    const QString folder = folderPath(text);
    QList<Tuple2> files = parseChat(text);
    if (files.isEmpty()) co_return Tuple2{};

    QString entry;
    QString pythonFile;
    for (const auto &file : files) {
        if (file.item1.contains(u"html") && entry != u"index.html") entry = file.item1;
        if (file.item1.contains(u"python")) pythonFile = file.item1;
    }
    QString pythonCode;
    if (!pythonFile.isEmpty()) {
        entry.clear();
        for (const auto &file : files)
            if (file.item1 == pythonFile) pythonCode = file.item2;
    }

    if (!QFileInfo::exists(folder)) {
        const auto &param = remoteConfig().autoCodeParam;
        const QString uploadedEntry = param.shareBaseUrl + name + u'/' + entry;
        const QString localEntry = folder + u'/' + entry;
        if (!pythonFile.isEmpty())
            files.append({QString::fromLatin1(kEnterPyEmpty), buildPyEmptyEnterHtml(pythonCode)});
        files.append({QString::fromLatin1(kEnterEmpty), buildEmptyEnterHtml(uploadedEntry)});
        files.append({QString::fromLatin1(kEnterLocalEmpty), buildEmptyEnterHtml(localEntry)});
        const QString title = QStringLiteral("星屿APP");
        files.append(
            {QString::fromLatin1(kEnter), buildEnterHtml(param.shareTitleDefaultImageUrl, uploadedEntry, title)});
        files.append(
            {QString::fromLatin1(kEnterLocal), buildEnterHtml(param.shareTitleDefaultImageUrl, localEntry, title)});
        for (const auto &file : files) writeFile(folder, file.item1, file.item2);
        qCDebug(lcAutoCode) << "spell written" << name << "files" << files.size() << "entry" << entry;
    }
    co_return Tuple2{folder, entry};
}

QString AutoCodeSteps::localCardPage(const QString &extraJson) {
    const QString folder = Tuple2::fromJson(QJsonDocument::fromJson(extraJson.toUtf8()).object()).item1;
    return folder.isEmpty() ? QString() : folder + u'/' + QString::fromLatin1(kEnterLocalEmpty);
}
