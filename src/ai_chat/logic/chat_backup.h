#pragma once

#include <QList>
#include <QString>
#include <QCoroTask>
#include <stdexcept>

#include "app/services.h"
#include "app/storage/db/message_po.h"
#include "app/storage/db/session_po.h"

// Only the working session is stored: there is no saved session to back up.
class NothingToBackUp : public std::runtime_error {
public:
    static inline const QString kText = QStringLiteral("当前没有需要备份的记录!");
    NothingToBackUp() : std::runtime_error(kText.toStdString()) {}
};

// The contents of a ".xybk" backup: saved sessions and their messages.
struct ChatBackupData {
    QList<SessionPo> sessions;
    QList<MessagePo> messages;
};

// A file that is not a readable backup.
class ChatBackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file refused for its name before it is read: what() is the text to show.
class ChatBackupWrongFile : public ChatBackupError {
public:
    ChatBackupWrongFile() : ChatBackupError("请选择.xybk 格式的备份文件") {}
};

// The chat backup file: UTF-8 JSON {"sessions": [...], "messages": [...]}, records with the keys of
// SessionPo/MessagePo in their documented order.
class ChatBackup {
public:
    static inline const QString kFolderName = QStringLiteral("星屿备份");
    static inline const QString kExtension = QStringLiteral(".xybk");

    // The file text, keys of every record in their documented order.
    static QByteArray encode(const ChatBackupData &data);
    // Throws ChatBackupError when the text is not a backup (every record is checked first).
    static ChatBackupData decode(QByteArray text);
    // Whether the name ends in ".xybk": the only files a restore reads.
    static bool isBackupFileName(const QString &filePath);
    // The bytes of a backup file; throws ChatBackupWrongFile for another name (without opening
    // it), ChatBackupError when it cannot be read.
    static QByteArray readFile(const QString &filePath);
    static ChatBackupData read(const QString &filePath) { return decode(readFile(filePath)); }

    // "星屿备份" + milliseconds + ".xybk".
    static QString fileName(qint64 nowMs);

    // Writes the saved sessions (every stored one except the working session workingSessionId,
    // oldest first) and their messages into parentDir/星屿备份/; returns the file's path. The file
    // appears complete or not at all (written aside, then renamed) and is readable by its owner
    // alone. Throws NothingToBackUp when no saved session is stored (nothing is written),
    // ChatBackupError when writing fails.
    static QCoro::Task<QString> writeBackup(AppServices services, QString parentDir, qint64 workingSessionId);
    static void writeFile(const QString &path, const ChatBackupData &data);
};
