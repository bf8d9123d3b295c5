/*
 * Turns stored sessions and messages into a backup file and reads such a file back. Writing
 * queries the database, leaves out the working session, encodes the rest as JSON text and hands
 * the bytes to the file saver. Reading checks the name and file type before loading the bytes,
 * then leaves the parsing to ChatBackupReader. Failures surface as exceptions, so callers get
 * either a complete result or none.
 */
#include "ai_chat/logic/chat_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include "ai_chat/logic/chat_backup_reader.h"
#include "ai_chat/model/character_length.h"
#include "app/platform/clock.h"
#include "app/storage/db/local_db.h"
#include "utils/save_file.h"

namespace {

// One record with its keys in the given order (QJsonObject would sort them).
void appendRecord(QString &out, const QJsonObject &record, const QStringList &keys) {
    // The key list decides both order and content: a field of the record that is not in keys is
    // not written.
    out += QLatin1Char('{');
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0) out += QLatin1Char(',');
        appendJsonString(out, keys.at(i));
        out += QLatin1Char(':');
        out += compactJsonValue(record.value(keys.at(i)));
    }
    out += QLatin1Char('}');
}

template <typename T>
void appendList(QString &out, const QList<T> &items, const QStringList &keys) {
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) out += QLatin1Char(',');
        appendRecord(out, items.at(i).toJson(), keys);
    }
    out += QLatin1Char(']');
}

}  // namespace

QByteArray ChatBackup::encode(const ChatBackupData &data) {
    QString out = QStringLiteral("{\"sessions\":");
    appendList(out, data.sessions, SessionPo::jsonKeys());
    out += QStringLiteral(",\"messages\":");
    appendList(out, data.messages, MessagePo::jsonKeys());
    out += QLatin1Char('}');
    return out.toUtf8();
}

ChatBackupData ChatBackup::decode(QByteArray text) {
    // The constructor already checks the frame and converts the sessions; messages are converted
    // one by one below, and a bad one throws before data is returned.
    const ChatBackupReader reader(std::move(text));
    ChatBackupData data;
    data.sessions = reader.sessions();
    reader.forEachMessage([&data](MessagePo &&message) { data.messages.append(std::move(message)); });
    return data;
}

bool ChatBackup::isBackupFileName(const QString &filePath) {
    // The comparison is case-sensitive: "a.xybk" passes, "a.XYBK" does not.
    return filePath.endsWith(kExtension);
}

QByteArray ChatBackup::readFile(const QString &filePath) {
    if (!isBackupFileName(filePath)) throw ChatBackupWrongFile();
    // A pipe or a device would block the open (or never end): only a regular file is a backup.
    if (!QFileInfo(filePath).isFile()) throw ChatBackupError("not a regular file: " + filePath.toStdString());
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) throw ChatBackupError("cannot read " + filePath.toStdString());
    QByteArray bytes = file.readAll();
    // readAll() reports no failure itself and may return part of the file, so the error state is
    // checked before the bytes are used.
    if (file.error() != QFileDevice::NoError) throw ChatBackupError("cannot read " + filePath.toStdString());
    return bytes;
}

QString ChatBackup::fileName(qint64 nowMs) {
    // For example, 1700000000000 gives "星屿备份1700000000000.xybk".
    return kFolderName + QString::number(nowMs) + kExtension;
}

void ChatBackup::writeFile(const QString &path, const ChatBackupData &data) {
    QString error;
    if (!xingyu::saveFile(path, encode(data), xingyu::kOwnerOnly, &error))
        throw ChatBackupError("cannot write " + path.toStdString() + ": " + error.toStdString());
}

QCoro::Task<QString> ChatBackup::writeBackup(AppServices services, QString parentDir, qint64 workingSessionId) {
    ChatBackupData data;
    const QList<SessionPo> newestFirst = co_await services.db.sessionDao().queryAll();
    // Walks the newest-first list backwards: ids 5, 3, 1 with working session 3 are stored as 1,
    // 5.
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        if (it->id != workingSessionId) data.sessions.append(*it);
    }
    // Comes before the message query and the folder creation, so an empty backup leaves no trace
    // on disk.
    if (data.sessions.isEmpty()) throw NothingToBackUp();
    const QList<MessagePo> messages = co_await services.db.messageDao().queryAll();
    for (const MessagePo &m : messages) {
        if (m.sessionId != workingSessionId) data.messages.append(m);
    }
    const QDir folder(QDir(parentDir).filePath(kFolderName));
    // mkpath also creates missing parent folders.
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        throw ChatBackupError("cannot create " + folder.path().toStdString());
    const QString path = folder.filePath(fileName(services.clock.nowMs()));
    writeFile(path, data);
    co_return path;
}
