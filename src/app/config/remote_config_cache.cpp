/*
 * Holds one configuration document and the name of its store in memory, backed by a JSON file with
 * two string members. Reading, keeping and dropping all begin with the same one-time load, which
 * fills the memory copy from the file or else from the two preference entries. After that, reads
 * are answered from memory, and changes go to memory first and to disk second, so a failed write
 * does not affect the current run.
 */
#include "app/config/remote_config_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/config/config_log.h"
#include "app/platform/preferences.h"
#include "utils/save_file.h"

namespace {

// A file beyond this is no document this app wrote (the cached text is capped far below it).
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

const QString kDocumentMember = QStringLiteral("document");
const QString kSourceMember = QStringLiteral("source");

}  // namespace

RemoteConfigCache::RemoteConfigCache(Preferences &preferences, QString folder)
    : _preferences(preferences), _folder(std::move(folder)) {}

QString RemoteConfigCache::path() const {
    return _folder.isEmpty() ? QString() : QDir(_folder).filePath(kFileName);
}

QString RemoteConfigCache::document() {
    readOnce();
    return _document;
}

QString RemoteConfigCache::source() {
    readOnce();
    return _source;
}

// The load comes first although its result is overwritten: left for later, it could put an older
// text over this one.
bool RemoteConfigCache::keep(const QString &text, const QString &source) {
    readOnce();
    _document = text;
    _source = source;
    return write(text, source);
}

void RemoteConfigCache::drop() {
    readOnce();
    _document.clear();
    _source.clear();
    if (!path().isEmpty() && QFileInfo::exists(path()) && !QFile::remove(path()))
        qCWarning(lcAppConfig).noquote() << "the cached configuration" << path() << "cannot be removed";
}

bool RemoteConfigCache::write(const QString &text, const QString &source) {
    // No folder counts as success, so keep() returns true for a text held in memory only.
    if (path().isEmpty()) return true;
    const QJsonObject content{{kSourceMember, source}, {kDocumentMember, text}};
    QString error;
    if (!xingyu::saveFile(path(), QJsonDocument(content).toJson(QJsonDocument::Compact), xingyu::kOwnerOnly, &error)) {
        qCWarning(lcAppConfig).noquote() << "the configuration cannot be cached in" << path() << "(" + error + ")";
        return false;
    }
    return true;
}

void RemoteConfigCache::readOnce() {
    if (_read) return;
    // Set before the work, so a bad file is read and warned about once, not at every call.
    _read = true;
    const QFileInfo info(path());
    bool fromFile = false;
    if (!path().isEmpty() && info.exists()) {
        QFile file(path());
        QJsonParseError parseError{};
        QJsonDocument parsed;
        // A folder of that name, an oversized file or a failed open leaves parsed empty and so
        // ends in the same warning as broken JSON.
        if (info.isFile() && info.size() <= kMaxFileBytes && file.open(QIODevice::ReadOnly))
            parsed = QJsonDocument::fromJson(file.readAll(), &parseError);
        const QJsonObject content = parsed.object();
        if (content.value(kDocumentMember).isString() && content.value(kSourceMember).isString()) {
            _document = content.value(kDocumentMember).toString();
            _source = content.value(kSourceMember).toString();
            fromFile = true;
        } else {
            qCWarning(lcAppConfig).noquote() << "the cached configuration" << path()
                                             << "is unreadable; it is ignored until the next document replaces it";
        }
    }
    // Earlier versions kept the document in the preferences: moved here once, and out of them once
    // it is kept (a readable file, written by a later start, wins; a document beyond the cap goes).
    if (!_preferences.contains(kPreferencesKey) && !_preferences.contains(kPreferencesSourceKey)) return;
    const QString text = _preferences.getString(kPreferencesKey);
    const QString source = _preferences.getString(kPreferencesSourceKey);
    bool kept = true;
    // A text of 262144 characters is still taken over; one of 262145 is not, but kept stays true
    // and its entries are removed below.
    if (!fromFile && !text.isEmpty() && text.size() <= kMaxChars) {
        _document = text;
        _source = source;
        kept = write(text, source);
    }
    // After a failed write the entries stay, so the next start can try the move again.
    if (kept) {
        _preferences.remove(kPreferencesKey);
        _preferences.remove(kPreferencesSourceKey);
        qCInfo(lcAppConfig).noquote() << "the cached configuration moved out of the preferences";
    }
}
