/*
 * Turns an answer into a folder of files with wrapper pages around its entry file. The folder name
 * is a hash of the whole answer, so the same text leads to the same folder, and a folder that
 * exists is taken as complete and not written again. That holds only because a failed write
 * removes the folder.
 */
#include "ai_chat/repository/auto_code/auto_code_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

#include "ai_chat/repository/auto_code/auto_code_pages.h"
#include "ai_chat/repository/auto_code/auto_code_parse.h"
#include "ai_chat/repository/repository_log.h"
#include "app/config/global_remote_config.h"
#include "app/platform/app_paths.h"
#include "utils/save_file.h"

namespace {

void writeFile(const QString &folder, const QString &name, const QString &content) {
    const QString root = QDir::cleanPath(folder);
    // Cleaning resolves "..", and the slash in the test below matters: under /a/b the name
    // ../bc/x.js becomes /a/bc/x.js, which begins with /a/b but not with /a/b/.
    const QString path = QDir::cleanPath(root + u'/' + name);
    // Names are made relative before they get here; this refuses anything that still escapes.
    if (name.isEmpty() || !path.startsWith(root + u'/'))
        throw std::runtime_error(("Cannot create file " + name).toStdString());
    // The name may hold subfolders; this also creates the spell folder on the first file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!xingyu::saveFile(path, content.toUtf8()))
        throw std::runtime_error(("Cannot create file " + path).toStdString());
}

}  // namespace

using namespace AutoCodePages;

AutoCodeFiles::AutoCodeFiles(QString supportDir, const DeploymentSettings &deployment)
    : _supportDir(std::move(supportDir)), _deployment(&deployment) {}

QString AutoCodeFiles::supportDir() const {
    return _supportDir.isEmpty() ? AppPaths().appSupportDir() : _supportDir;
}

QString AutoCodeFiles::folderName(const QString &text) {
    return QStringLiteral("lumo_auto_code_") +
           QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString AutoCodeFiles::folderPath(const QString &text) const {
    return supportDir() + u'/' + folderName(text);
}

QCoro::Task<Tuple2> AutoCodeFiles::chatToFiles(QString text) const {
    const QString name = folderName(text);
    const QString folder = folderPath(text);
    QList<Tuple2> files = AutoCodeParse::parseChat(text);
    // Returns before anything touches the disk.
    if (files.isEmpty()) co_return Tuple2{};

    QString entry;
    QString pythonFile;
    for (const auto &file : files) {
        // The last html name wins unless index.html came up, which then stays: a.html, index.html,
        // b.html gives index.html, while a.html, b.html gives b.html.
        if (file.item1.contains(u"html") && entry != u"index.html") entry = file.item1;
        if (file.item1.contains(u"python")) pythonFile = file.item1;
    }
    QString pythonCode;
    if (!pythonFile.isEmpty()) {
        // A Python answer has no html entry, so the returned entry is empty and the addresses
        // below end at the folder's slash.
        entry.clear();
        for (const auto &file : files)
            if (file.item1 == pythonFile) pythonCode = file.item2;
    }

    if (!QFileInfo::exists(folder)) {
        const auto &param = remoteConfig().autoCodeParam;
        const QString uploadedEntry = param.shareBaseUrl + name + u'/' + entry;
        const QString localEntry = folder + u'/' + entry;
        // Wrapper pages are added only after the entry is chosen, so they cannot be picked as the
        // entry themselves.
        if (!pythonFile.isEmpty())
            files.append({QString::fromLatin1(kEnterPyEmpty), buildPyEmptyEnterHtml(pythonCode, *_deployment)});
        // Each wrapper comes in two forms, one leading to the uploaded entry and one to the local
        // file.
        files.append({QString::fromLatin1(kEnterEmpty), buildEmptyEnterHtml(uploadedEntry)});
        files.append({QString::fromLatin1(kEnterLocalEmpty), buildEmptyEnterHtml(localEntry)});
        const QString title = QStringLiteral("星屿APP");
        files.append(
            {QString::fromLatin1(kEnter), buildEnterHtml(param.shareTitleDefaultImageUrl, uploadedEntry, title)});
        files.append(
            {QString::fromLatin1(kEnterLocal), buildEnterHtml(param.shareTitleDefaultImageUrl, localEntry, title)});
        try {
            for (const auto &file : files) writeFile(folder, file.item1, file.item2);
        } catch (...) {
            // A half-written folder would pass for the spell next time: none rather than that.
            QDir(folder).removeRecursively();
            // Passed on so that the caller can report the failure instead of storing a folder that
            // is gone.
            throw;
        }
        qCDebug(lcAutoCode) << "spell written" << name << "files" << files.size() << "entry" << entry;
    }
    // The same pair results whether the folder was written now or found.
    co_return Tuple2{folder, entry};
}

QString AutoCodeFiles::localCardPage(const QString &extraJson) {
    // The stored entry is not needed: the wrapper page was built with its address.
    const QString folder = Tuple2::fromJson(QJsonDocument::fromJson(extraJson.toUtf8()).object()).item1;
    return folder.isEmpty() ? QString() : folder + u'/' + QString::fromLatin1(kEnterLocalEmpty);
}
