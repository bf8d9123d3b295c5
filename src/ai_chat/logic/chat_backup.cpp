#include "ai_chat/logic/chat_backup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

#include "ai_chat/model/character_length.h"
#include "app/globals.h"
#include "app/platform/clock.h"
#include "app/storage/db/local_db.h"

namespace {

// One record with its keys in the given order (QJsonObject would sort them).
void appendRecord(QString &out, const QJsonObject &record, const QStringList &keys) {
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

ChatBackupData ChatBackup::decode(const QByteArray &text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ChatBackupError("not a chat backup: " + error.errorString().toStdString());
    const QJsonObject root = doc.object();
    if (!root.value(QLatin1String("sessions")).isArray() || !root.value(QLatin1String("messages")).isArray())
        throw ChatBackupError("not a chat backup: \"sessions\" and \"messages\" lists required");
    ChatBackupData data;
    try {
        for (const QJsonValue &v : root.value(QLatin1String("sessions")).toArray())
            data.sessions.append(SessionPo::fromJson(v.toObject()));
        for (const QJsonValue &v : root.value(QLatin1String("messages")).toArray())
            data.messages.append(MessagePo::fromJson(v.toObject()));
    } catch (const std::invalid_argument &e) {
        throw ChatBackupError(std::string("not a chat backup: ") + e.what());
    }
    return data;
}

ChatBackupData ChatBackup::read(const QString &filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) throw ChatBackupError("cannot read " + filePath.toStdString());
    return decode(file.readAll());
}

QString ChatBackup::fileName(qint64 nowMs) { return kFolderName + QString::number(nowMs) + kExtension; }

void ChatBackup::writeFile(const QString &path, const ChatBackupData &data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw ChatBackupError("cannot write " + path.toStdString());
    const QByteArray bytes = encode(data);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ChatBackupError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

QCoro::Task<QString> ChatBackup::writeBackup(QString parentDir, qint64 workingSessionId) {
    ChatBackupData data;
    const QList<SessionPo> newestFirst = co_await LocalDb::instance().sessionDao().queryAll();
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        if (it->id != workingSessionId) data.sessions.append(*it);
    }
    if (data.sessions.isEmpty()) throw NothingToBackUp();
    const QList<MessagePo> messages = co_await LocalDb::instance().messageDao().queryAll();
    for (const MessagePo &m : messages) {
        if (m.sessionId != workingSessionId) data.messages.append(m);
    }
    const QDir folder(QDir(parentDir).filePath(kFolderName));
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        throw ChatBackupError("cannot create " + folder.path().toStdString());
    const QString path = folder.filePath(fileName(appClock().nowMs()));
    writeFile(path, data);
    co_return path;
}
