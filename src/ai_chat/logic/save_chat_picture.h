#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>

#include "app/services.h"

class FilePicker;
class Gallery;

// What saving the chat picture needs of the device.
struct ChatPictureSaveContext {
    FilePicker *filePicker = nullptr;  // desktops: the folder to save into
    Gallery *gallery = nullptr;        // phones
    QString supportDir{};              // phones: where the file waits for the gallery
};

// "lumo_share_" + milliseconds + ".png".
QString chatPictureFileName(qint64 nowMs);

// "保存图片": the picture as PNG into a chosen folder (desktops) or the photo gallery (phones), with
// "保存成功" or "保存失败". A dismissed folder choice writes nothing and says nothing. True when saved.
QCoro::Task<bool> saveChatPicture(AppServices services, ChatPictureSaveContext context, QImage picture);
