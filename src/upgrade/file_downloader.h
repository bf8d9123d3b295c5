#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <memory>

// One HTTP download into a file: redirects followed, the file written aside and committed only when
// the whole body arrived (a failed download leaves nothing behind), progress after every piece, a
// time-out when nothing arrives for inactivityMs, and every failure reported.
class FileDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultInactivityMs = 30000;

    explicit FileDownloader(QObject *parent = nullptr);
    ~FileDownloader() override;

    // Starts a download (an earlier one is aborted without a report); the folder is created.
    void start(const QUrl &url, const QString &path);
    // Stops the download in progress; nothing is reported and nothing is written.
    void abort();
    bool running() const { return _reply != nullptr; }

signals:
    // total is -1 while the size is unknown.
    void progress(qint64 received, qint64 total);
    void finished(const QString &path);
    void failed(const QString &error);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString &error);
    void release();

    QNetworkAccessManager _manager;
    QPointer<QNetworkReply> _reply;
    std::unique_ptr<QSaveFile> _file;
    QTimer _inactivity;
    qint64 _received = 0;
};
