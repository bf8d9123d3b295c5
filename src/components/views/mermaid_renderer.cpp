/*
 * Draws Mermaid diagrams in a hidden web page and reports each job through finished(), with the
 * image bytes or with empty data on failure. render() queues jobs until the page's script says
 * "ready" on the console; send() then starts each one under its own timer. The page announces a
 * finished job by its number, and onMessage() fetches the picture with a second script call. An
 * entry in _running marks a job as open: whoever takes it out ends the job, so a late answer after
 * a timeout is dropped.
 */
#include "components/views/mermaid_renderer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <functional>

#include "components/diagram/diagram_log.h"

namespace {

// Marks the console lines meant for this class: "xy-diagram:17" is passed on as "17", and lines
// without it are ignored.
const QString kPrefix = QStringLiteral("xy-diagram:");

// The page and what it loads come from the app's resources; the diagram text (the model's
// answer) reaches nothing else.
class AppResourcesOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != u"qrc" && scheme != u"data") info.block(true);
    }
};

// The page tells of finished diagrams on its console.
class DiagramPage : public QWebEnginePage {
public:
    DiagramPage(QWebEngineProfile *profile, std::function<void(const QString &)> onMessage)
        : QWebEnginePage(profile), _onMessage(std::move(onMessage)) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override {
        if (message.startsWith(kPrefix)) _onMessage(message.mid(kPrefix.size()));
    }
    // Keeps the page where it is: a link inside a diagram cannot lead to the web, and frames load
    // nothing.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        return isMainFrame && url.scheme() == u"qrc";
    }

private:
    std::function<void(const QString &)> _onMessage;
};

// Gives the text as a quoted JavaScript literal. A QJsonDocument holds only an array or object, so
// the string is wrapped in an array and the brackets are cut off: a"b becomes ["a\"b"], then
// "a\"b".
QString jsString(const QString &text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

MermaidRenderer::MermaidRenderer(QObject *parent) : DiagramRenderer(parent) {}

// Defined here because the header only forward-declares the web classes, and unique_ptr needs
// their full types to delete them.
MermaidRenderer::~MermaidRenderer() = default;

void MermaidRenderer::render(quint64 job, const QString &source) {
    if (_broken) {
        // Deferred to the event loop, so the caller does not get finished() while still inside
        // render().
        QTimer::singleShot(0, this, [this, job] { fail(job); });
        return;
    }
    if (!_ready) {
        _waiting.append({job, source});
        // Only the first waiting job starts the page; later ones just join the queue.
        if (!_page) start();
        return;
    }
    send(job, source);
}

void MermaidRenderer::start() {
    // Replacing the profile is sound only while no page uses it; render() calls start() only when
    // _page is null.
    _profile = std::make_unique<QWebEngineProfile>();  // no storage name: off the record
    _profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    _profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    _profile->setUrlRequestInterceptor(new AppResourcesOnly(_profile.get()));
    _page = std::make_unique<DiagramPage>(_profile.get(), [this](const QString &m) { onMessage(m); });
    QWebEngineSettings *settings = _page->settings();
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // A successful load is not enough to send jobs: the script still has to report "ready".
    connect(_page.get(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) {
            qCWarning(lcDiagram) << "the diagram page did not load";
            failAll();
        }
    });
    if (!_loadTimer) {
        _loadTimer = new QTimer(this);
        _loadTimer->setSingleShot(true);
        connect(_loadTimer, &QTimer::timeout, this, [this] {
            if (_ready) return;
            qCWarning(lcDiagram) << "the diagram page did not start in time";
            failAll();
        });
    }
    _loadTimer->start(kLoadTimeoutMs);
    _page->load(QUrl(QStringLiteral("qrc:/xingyu/mermaid/page.html")));
}

void MermaidRenderer::onMessage(const QString &message) {
    if (message == u"ready") {
        // After failAll() the queued jobs have already been answered, so a late "ready" must not
        // revive the page.
        if (_broken) return;
        _ready = true;
        _loadTimer->stop();
        const auto waiting = std::exchange(_waiting, {});
        for (const auto &[job, source] : waiting) send(job, source);
        return;
    }
    if (message == u"missing") {
        qCWarning(lcDiagram) << "Mermaid is missing from the app";
        failAll();
        return;
    }
    bool ok = false;
    const quint64 job = message.toULongLong(&ok);
    // Drops text that is not a number and jobs that have already ended.
    if (!ok || !_running.contains(job)) return;
    // The answer comes later, so the job is taken from _running only in the callback and its
    // timeout keeps running until then. If the page has no picture to give, the data is empty, the
    // same as a failure.
    _page->runJavaScript(QStringLiteral("xyTake(%1)").arg(job), [this, job](const QVariant &png) {
        QTimer *timer = _running.take(job);
        if (!timer) return;  // timed out meanwhile
        timer->deleteLater();
        emit finished(job, QByteArray::fromBase64(png.toString().toLatin1()));
    });
}

void MermaidRenderer::send(quint64 job, const QString &source) {
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, job] {
        qCInfo(lcDiagram) << "a diagram took too long";
        fail(job);
        // The page may be stuck in it: the next diagram gets a fresh one.
        for (quint64 other : _running.keys()) fail(other);
        // The other jobs shared the stuck page and have failed with it. _broken stays false, so
        // the next render() starts a new page, unlike after failAll().
        _ready = false;
        _page.reset();
    });
    // The time counts from sending; waiting for the page to load is covered by _loadTimer.
    timer->start(kTimeoutMs);
    _running.insert(job, timer);
    _page->runJavaScript(QStringLiteral("xyRender(%1, %2)").arg(job).arg(jsString(source)));
}

// Also used for a job that never got a timer, as in the broken state, so finished() is emitted
// either way.
void MermaidRenderer::fail(quint64 job) {
    if (QTimer *timer = _running.take(job)) timer->deleteLater();
    emit finished(job, {});
}

// Gives up for good: nothing clears _broken, so every later render() fails at once. Waiting jobs
// have no timer and are answered directly.
void MermaidRenderer::failAll() {
    _broken = true;
    _ready = false;
    const auto waiting = std::exchange(_waiting, {});
    for (const auto &pair : waiting) emit finished(pair.first, {});
    // keys() returns a copy, so fail() may remove entries during the loop.
    for (quint64 job : _running.keys()) fail(job);
}
