#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoroTask>
#include <optional>

// Asks the user for a folder (or a file to open): the chosen path, nothing when dismissed.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual QCoro::Task<std::optional<QString>> getDirectoryPath(QString title) = 0;
    // startFolder: where the dialog opens ("" lets the system choose).
    virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList extensions,
                                                         QString startFolder) = 0;
};

// The picker of the Qt application: the request goes out as a signal that the QML layer answers
// with its dialogs (FolderDialog, FileDialog) through answer() or dismiss().
class SignalFilePicker : public QObject, public FilePicker {
    Q_OBJECT
public:
    explicit SignalFilePicker(QObject *parent = nullptr) : QObject(parent) {}

    QCoro::Task<std::optional<QString>> getDirectoryPath(QString title) override;
    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList extensions, QString startFolder) override;

    Q_INVOKABLE void answer(const QString &path) { emit finished(path, true); }
    Q_INVOKABLE void dismiss() { emit finished(QString(), false); }

signals:
    void directoryRequested(const QString &title);
    void fileRequested(const QString &title, const QStringList &extensions, const QString &startFolder);
    void finished(const QString &path, bool chosen);

private:
    QCoro::Task<std::optional<QString>> waitForAnswer();
};

// Answers with a scripted path (or dismisses) and records every request, for tests.
class RecordingFilePicker : public FilePicker {
public:
    explicit RecordingFilePicker(std::optional<QString> answer = std::nullopt) : _answer(std::move(answer)) {}

    // co_return of a member would move it away (QCoro 0.8 moves the returned value): return a copy.
    QCoro::Task<std::optional<QString>> getDirectoryPath(QString title) override {
        _requests.append(title);
        std::optional<QString> answer = _answer;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList, QString startFolder) override {
        _requests.append(title);
        _startFolders.append(startFolder);
        std::optional<QString> answer = _answer;
        co_return answer;
    }

    void setAnswer(std::optional<QString> answer) { _answer = std::move(answer); }
    const QStringList &requests() const { return _requests; }
    // The start folder of each file request.
    const QStringList &startFolders() const { return _startFolders; }

private:
    std::optional<QString> _answer;
    QStringList _requests;
    QStringList _startFolders;
};
