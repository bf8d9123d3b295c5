#pragma once

#include <QList>
#include <QString>
#include <QCoroTask>

#include "ai_chat/model/message.h"
#include "app/services.h"
#include "authentication/model/auth_state.h"

class FilePicker;
class ShareSheet;

// What shareSaveMessage needs of the screens and the device.
struct ShareSaveContext {
    AuthState authState = AuthInitial{};
    FilePicker *filePicker = nullptr;  // desktops: the folder to save into
    ShareSheet *shareSheet = nullptr;  // phones
    QString supportDir{};              // Android: where the shared file is written
};

// The conversation as text: "<name>:" for questions ("你" unless logged in), "小屿:" for answers,
// "系统:" for system messages, one line each.
QString shareText(const QList<Message> &messages, const QString &name);

// "lumo_share_" + milliseconds + ".txt".
QString shareFileName(qint64 nowMs);

// Shares the messages as text: the share sheet on iOS, a shared file on Android, a file in a
// chosen folder elsewhere (then the toast "保存成功"). Returns the file written, or "".
QCoro::Task<QString> shareSaveMessage(AppServices services, ShareSaveContext context, QList<Message> messages);
