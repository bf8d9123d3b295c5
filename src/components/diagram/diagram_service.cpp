/*
 * Turns diagram source into a PNG and remembers the outcome, good or bad. A request is answered
 * from memory, then from the cache folder, and last by a numbered renderer job whose answer
 * returns through onFinished() and store(). Results are keyed by the whole source, pictures by its
 * hash. The lock covers the picture table alone, so the other members must stay on the service's
 * own thread.
 */
#include "components/diagram/diagram_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImageReader>
#include <QSaveFile>

#include "components/diagram/diagram_log.h"

namespace {

// The picture holds the diagram at twice its size.
QSize naturalSize(const QByteArray &png) {
    // A size that cannot be read comes out invalid and is still empty after halving, which store()
    // takes as a failure. A picture of 800 by 600 gives 400 by 300.
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    return reader.size() / 2;
}

}  // namespace

DiagramService *DiagramService::instance() {
    static DiagramService *service = new DiagramService(QCoreApplication::instance());
    return service;
}

DiagramService::DiagramService(QObject *parent) : QObject(parent) {}

void DiagramService::setRenderer(DiagramRenderer *renderer) {
    // Cut the old renderer off first, so that its late answers no longer reach onFinished().
    if (_renderer) disconnect(_renderer, nullptr, this, nullptr);
    _renderer = renderer;
    if (renderer) connect(renderer, &DiagramRenderer::finished, this, &DiagramService::onFinished);
    // What failed for want of a renderer may draw now.
    for (auto it = _results.begin(); it != _results.end();)
        it = it->done && !it->ok && renderer ? _results.erase(it) : std::next(it);
}

void DiagramService::setCacheDir(const QString &dir) {
    _cacheDir = dir;
}

QString DiagramService::idFor(const QString &source) {
    // Forty hex digits, so the id can serve both as a file name and in an image address.
    return QString::fromLatin1(QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1).toHex());
}

DiagramService::Result DiagramService::lookup(const QString &source) {
    const auto it = _results.constFind(source);
    if (it != _results.constEnd()) return *it;
    if (_cacheDir.isEmpty()) return {};
    QFile file(QDir(_cacheDir).filePath(idFor(source) + QStringLiteral(".png")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A file that was read goes through store(), so the next lookup is answered from memory.
    store(source, file.readAll());
    return _results.value(source);
}

void DiagramService::request(const QString &source) {
    // Nothing is emitted for a source that is already known; the caller reads that result through
    // lookup().
    if (_results.contains(source) || lookup(source).done) return;
    if (!_renderer) {
        _results.insert(source, Result{true, false, {}, {}});
        emit rendered(source);
        return;
    }
    _results.insert(source, Result{});  // on its way: asked once
    const quint64 job = _nextJob++;
    // Entered before render() is called, so an answer given inside that call still finds its
    // source.
    _jobs.insert(job, source);
    _renderer->render(job, source);
}

QByteArray DiagramService::picture(const QString &id) const {
    const QMutexLocker lock(&_pictureLock);
    return _pictures.value(id);
}

void DiagramService::onFinished(quint64 job, const QByteArray &png) {
    // Taking the job out means a second answer for it, or one for an unknown job, finds a null
    // source and is dropped.
    const QString source = _jobs.take(job);
    if (source.isNull()) return;
    const QByteArray &bytes = png;
    store(source, bytes);
    if (_results.value(source).ok && !_cacheDir.isEmpty()) {
        // QSaveFile puts the file in place at commit(), so a broken write leaves no half picture
        // under this name. A failure here costs the file alone: the picture is already in memory.
        QSaveFile file(QDir(_cacheDir).filePath(_results.value(source).id + QStringLiteral(".png")));
        if (!QDir().mkpath(_cacheDir) || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.commit())
            qCWarning(lcDiagram) << "cannot keep a diagram:" << file.errorString();
    }
    emit rendered(source);
}

void DiagramService::store(const QString &source, const QByteArray &png) {
    Result result{true, false, idFor(source), naturalSize(png)};
    result.ok = !png.isEmpty() && !result.size.isEmpty();
    if (result.ok) {
        // Held just for the insert, as picture() may be reading on another thread.
        const QMutexLocker lock(&_pictureLock);
        _pictures.insert(result.id, png);
    }
    _results.insert(source, result);
}
