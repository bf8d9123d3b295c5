#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class FilePicker;

// The photo gallery of a phone: a picture file handed over to be kept there. The answer carries
// "isSuccess" (and, when saved, "filePath" of the gallery's copy).
class Gallery {
public:
    virtual ~Gallery() = default;
    virtual QCoro::Task<QVariantMap> saveFile(QString path) = 0;
};

// Where no gallery service exists (phone layouts run on a desktop): the pictures folder of the
// user, in a folder named after the app.
class PicturesFolderGallery : public Gallery {
public:
    explicit PicturesFolderGallery(QString folder = {});  // empty: <Pictures>/<app name>
    QCoro::Task<QVariantMap> saveFile(QString path) override;

private:
    QString _folder;
};

// Answers with a scripted success and records every file handed over, for tests.
class RecordingGallery : public Gallery {
public:
    explicit RecordingGallery(bool succeed = true) : _succeed(succeed) {}
    QCoro::Task<QVariantMap> saveFile(QString path) override {
        _saved.append(path);
        co_return QVariantMap{{QStringLiteral("isSuccess"), _succeed}};
    }
    const QStringList &saved() const { return _saved; }

private:
    bool _succeed;
    QStringList _saved;
};

// On a computer the user picks the folder the picture is copied into.
class FolderGallery : public Gallery {
public:
    explicit FolderGallery(FilePicker *picker) : _picker(picker) {}
    QCoro::Task<QVariantMap> saveFile(QString path) override;

private:
    FilePicker *_picker;
};
