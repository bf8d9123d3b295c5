#pragma once

#include <QCache>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>

class HighlightWorker;

// Highlighting for the whole app: highlight.js runs on one worker thread, results are cached by
// language and code. Ask with request(); the answer comes as `highlighted` on the caller's thread
// (at once from the cache through cached()).
class HighlightService : public QObject {
    Q_OBJECT
public:
    static HighlightService *instance();
    explicit HighlightService(QObject *parent = nullptr);
    ~HighlightService() override;

    // highlight.js's HTML when this code was highlighted before, else a null string.
    QString cached(const QString &code, const QString &language) const;
    // Queues the code unless it is cached or already queued.
    void request(const QString &code, const QString &language);

signals:
    void highlighted(const QString &code, const QString &language, const QString &html);
    void workRequested(const QString &code, const QString &language);

private:
    void onDone(const QString &code, const QString &language, const QString &html);
    static QString key(const QString &code, const QString &language);
    QThread _thread;
    HighlightWorker *_worker = nullptr;
    QCache<QString, QString> _cache;
    QSet<QString> _pending;
};
