/*
 * Streams an HTTP reply into a QSaveFile. start opens the file and sends the request, onReadyRead
 * writes each piece, and onFinished checks the outcome and commits. Failure, abort and restart all
 * go through release, which leaves _reply and _file null; the handlers take a null _reply as "no
 * longer ours".
 */
#include "upgrade/file_downloader.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

FileDownloader::FileDownloader(QObject *parent) : QObject(parent) {
    _inactivity.setSingleShot(true);
    _inactivity.setInterval(kDefaultInactivityMs);
    connect(&_inactivity, &QTimer::timeout, this, [this] { fail(QStringLiteral("下载超时")); });
}

FileDownloader::~FileDownloader() {
    release();
}

void FileDownloader::start(const QUrl &url, const QString &path) {
    release();
    QDir().mkpath(QFileInfo(path).absolutePath());
    _file = std::make_unique<QSaveFile>(path);
    if (!_file->open(QIODevice::WriteOnly)) {
        const QString error = _file->errorString();
        _file.reset();
        emit failed(error);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    _received = 0;
    _reply = _manager.get(request);
    connect(_reply, &QNetworkReply::readyRead, this, &FileDownloader::onReadyRead);
    connect(_reply, &QNetworkReply::finished, this, &FileDownloader::onFinished);
    _inactivity.start();
}

void FileDownloader::abort() {
    release();
}

void FileDownloader::onReadyRead() {
    if (!_reply || !_file) return;
    const QByteArray bytes = _reply->readAll();
    if (bytes.isEmpty()) return;
    if (_file->write(bytes) != bytes.size()) return fail(_file->errorString());
    // Restarted by each piece, so the limit is on silence and not on total time: a download may
    // take an hour if no gap reaches 30 s.
    _inactivity.start();
    _received += bytes.size();
    const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
    emit progress(_received, length.isValid() ? length.toLongLong() : -1);
}

void FileDownloader::onFinished() {
    if (!_reply) return;
    // Takes the bytes that are still buffered, which must be in the file before the commit.
    onReadyRead();
    if (!_reply) return;  // the write failed
    const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (_reply->error() != QNetworkReply::NoError) return fail(_reply->errorString());
    if (status < 200 || status >= 300) return fail(QStringLiteral("HTTP %1").arg(status));
    const QString path = _file->fileName();
    if (!_file->commit()) return fail(_file->errorString());
    // Dropped before release, which would otherwise call cancelWriting on a committed file.
    _file.reset();
    release();
    emit finished(path);
}

void FileDownloader::fail(const QString &error) {
    // Released before the signal, so a slot that reacts to failed finds running() false and may
    // call start again.
    release();
    emit failed(error);
}

void FileDownloader::release() {
    _inactivity.stop();
    if (_reply) {
        QNetworkReply *reply = _reply;
        // Cleared and disconnected before abort(), because abort() emits finished at once and
        // would re-enter onFinished.
        _reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (_file) {
        _file->cancelWriting();
        _file.reset();
    }
}
