/*
 * Turns TeX into SVG on one background thread and keeps each outcome in a table keyed by display
 * mode and TeX. Queued request() calls and blocking render() calls both end in onDone(), which
 * fills the tables and emits `rendered`. _results and _pending have no lock, so lookup(),
 * request() and render() belong on the service's own thread; _svgs is guarded by _svgLock because
 * svg() is read from others.
 */
#include "components/math/math_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <memory>

#include "components/math/math_engine.h"

class MathWorker : public QObject {
    Q_OBJECT
public:
    void work(const QString &tex, bool display) {
        if (!_engine) _engine = std::make_unique<MathEngine>();  // created on the worker thread, used only there
        emit done(tex, display, _engine->texToSvg(tex, display));
    }
    QString renderNow(const QString &tex, bool display) {
        if (!_engine) _engine = std::make_unique<MathEngine>();
        return _engine->texToSvg(tex, display);
    }
signals:
    void done(const QString &tex, bool display, const QString &svg);

private:
    std::unique_ptr<MathEngine> _engine;
};

namespace {

// MathJax's viewBox is in thousandths of an em.
QSizeF emSize(const QString &svg) {
    // Groups 3 and 4 are width and height: viewBox="0 -750 2500 1000" gives 2.5 by 1 em.
    static const QRegularExpression box(QStringLiteral(R"re(viewBox="([-\d.]+) ([-\d.]+) ([\d.]+) ([\d.]+)")re"));
    const QRegularExpressionMatch m = box.match(svg);
    return m.hasMatch() ? QSizeF(m.captured(3).toDouble() / 1000, m.captured(4).toDouble() / 1000) : QSizeF();
}

}  // namespace

MathService *MathService::instance() {
    static MathService *service = new MathService(QCoreApplication::instance());
    return service;
}

MathService::MathService(QObject *parent) : QObject(parent) {
    _worker = new MathWorker;
    _worker->moveToThread(&_thread);
    connect(&_thread, &QThread::finished, _worker, &QObject::deleteLater);
    connect(this, &MathService::workRequested, _worker, &MathWorker::work);
    connect(_worker, &MathWorker::done, this, &MathService::onDone);
    _thread.setObjectName(QStringLiteral("math"));
    _thread.start(QThread::LowPriority);
}

MathService::~MathService() {
    // The event loop must have ended before _thread is destroyed, since destroying a running
    // QThread aborts the program.
    _thread.quit();
    _thread.wait();
}

MathService::Result MathService::lookup(const QString &tex, bool display) const {
    return _results.value(key(tex, display));
}

void MathService::request(const QString &tex, bool display) {
    const QString k = key(tex, display);
    if (_results.contains(k) || _pending.contains(k)) return;
    _pending.insert(k);
    emit workRequested(tex, display);
}

MathService::Result MathService::render(const QString &tex, bool display) {
    const QString k = key(tex, display);
    if (_results.contains(k)) return _results.value(k);
    QString svg;
    // Runs after the work events already queued, and would deadlock if called from the math thread
    // itself.
    QMetaObject::invokeMethod(
        _worker, [&] { svg = _worker->renderNow(tex, display); }, Qt::BlockingQueuedConnection);
    // Stores the result directly; a `done` signal would arrive only once this thread returned to
    // its event loop.
    onDone(tex, display, svg);
    return _results.value(k);
}

QByteArray MathService::svg(const QString &id) const {
    const QMutexLocker lock(&_svgLock);
    return _svgs.value(id);
}

void MathService::onDone(const QString &tex, bool display, const QString &svg) {
    const QString k = key(tex, display);
    _pending.remove(k);
    if (_results.contains(k)) return;  // rendered at once for an export while it was queued
    // A failure is stored as done but not ok, so request() does not queue it again.
    Result result{true, !svg.isEmpty(), {}, {}};
    if (result.ok) {
        result.id = QString::fromLatin1(QCryptographicHash::hash(k.toUtf8(), QCryptographicHash::Sha1).toHex());
        result.em = emSize(svg);
        // The picture goes in before `rendered` is emitted, so a receiver can fetch it by id at
        // once.
        const QMutexLocker lock(&_svgLock);
        _svgs.insert(result.id, svg.toUtf8());
    }
    _results.insert(k, result);
    emit rendered(tex, display);
}

#include "math_service.moc"
