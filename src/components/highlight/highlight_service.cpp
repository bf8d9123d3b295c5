/*
 * Runs highlighting on a worker thread and caches the HTML it returns. A request that is neither
 * cached nor pending goes to the worker as a queued signal, and the worker's answer is queued back
 * to onDone(), which fills the cache and announces it. The cache and the pending set have no lock,
 * so cached() and request() belong on the service's own thread.
 */
#include "components/highlight/highlight_service.h"

#include <QCoreApplication>
#include <memory>

#include "components/highlight/hljs_engine.h"

// Handles jobs one after another in the thread's event loop. Its Q_OBJECT sits in a .cpp, which is
// why the moc file is included at the end.
class HighlightWorker : public QObject {
    Q_OBJECT
public:
    void work(const QString &code, const QString &language) {
        if (!_engine) _engine = std::make_unique<HljsEngine>();  // created on the worker thread, used only there
        emit done(code, language, _engine->highlightHtml(code, language));
    }
signals:
    void done(const QString &code, const QString &language, const QString &html);

private:
    std::unique_ptr<HljsEngine> _engine;
};

HighlightService *HighlightService::instance() {
    static HighlightService *service = new HighlightService(QCoreApplication::instance());
    return service;
}

// The cache limit is in bytes, 16 MiB, to agree with the cost given in onDone().
HighlightService::HighlightService(QObject *parent) : QObject(parent), _cache(16 * 1024 * 1024) {
    // No parent, because QObject refuses to move an object that has one. The thread's finished
    // signal deletes it instead.
    _worker = new HighlightWorker;
    _worker->moveToThread(&_thread);
    connect(&_thread, &QThread::finished, _worker, &QObject::deleteLater);
    connect(this, &HighlightService::workRequested, _worker, &HighlightWorker::work);
    connect(_worker, &HighlightWorker::done, this, &HighlightService::onDone);
    _thread.setObjectName(QStringLiteral("highlight"));
    _thread.start(QThread::LowPriority);
}

HighlightService::~HighlightService() {
    _thread.quit();
    // A QThread must not be destroyed while it runs, so this waits for the job in progress to end.
    _thread.wait();
}

QString HighlightService::key(const QString &code, const QString &language) {
    // Lower case lets "Cpp" and "cpp" share one entry. The separator keeps the end of the language
    // apart from the start of the code.
    return language.toLower() + u'\x1f' + code;
}

QString HighlightService::cached(const QString &code, const QString &language) const {
    const QString *html = _cache.object(key(code, language));
    return html ? *html : QString();
}

void HighlightService::request(const QString &code, const QString &language) {
    const QString k = key(code, language);
    if (_cache.contains(k) || _pending.contains(k)) return;
    _pending.insert(k);
    emit workRequested(code, language);
}

void HighlightService::onDone(const QString &code, const QString &language, const QString &html) {
    const QString k = key(code, language);
    _pending.remove(k);
    // The cache owns the string and deletes it at once if it costs more than the limit, so the
    // signal below carries `html` itself. The cost is two bytes per UTF-16 unit: 1000 units cost
    // 2000.
    _cache.insert(k, new QString(html), qMax<qsizetype>(1, html.size() * 2));
    emit highlighted(code, language, html);
}

#include "highlight_service.moc"
