#pragma once

#include <QList>
#include <QString>

// The system share sheet: a text or a file handed to another app.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void shareText(const QString &text) = 0;
    virtual void shareFile(const QString &path, const QString &mimeType) = 0;
};

// Desktops have no share sheet: a text goes to the clipboard, a file is shown in its folder.
// (Phone builds install the platform's sheet instead.)
class QtShareSheet : public ShareSheet {
public:
    void shareText(const QString &text) override;
    void shareFile(const QString &path, const QString &mimeType) override;
};

// Records what was shared, for tests.
class RecordingShareSheet : public ShareSheet {
public:
    struct Shared {
        QString text;  // the text, or the file's path
        QString mimeType;
        bool isFile = false;
        bool operator==(const Shared &) const = default;
    };
    void shareText(const QString &text) override { _shared.append({text, QString(), false}); }
    void shareFile(const QString &path, const QString &mimeType) override { _shared.append({path, mimeType, true}); }
    const QList<Shared> &shared() const { return _shared; }

private:
    QList<Shared> _shared;
};
