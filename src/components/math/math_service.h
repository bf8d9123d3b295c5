#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QThread>

class MathWorker;

// Formulas for the whole app: MathJax runs on one worker thread, results are kept by TeX. Ask with
// request(); the answer comes as `rendered` on the caller's thread. The pictures are read by the
// image provider (any thread) by their id.
class MathService : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool done = false;  // false: not asked yet, or still on its way
        bool ok = false;    // false when done: the TeX does not parse; show its source
        QString id;         // image://xy/math/<id>
        QSizeF em;          // its size in ems of the text around it
    };

    static MathService *instance();
    explicit MathService(QObject *parent = nullptr);
    ~MathService() override;

    Result lookup(const QString &tex, bool display) const;
    // Queues the formula unless it is done or already queued.
    void request(const QString &tex, bool display);
    // Waits for every queued formula (the export writes a whole conversation at once).
    Result render(const QString &tex, bool display);
    // The SVG behind an id; empty when there is none. Thread-safe.
    QByteArray svg(const QString &id) const;

signals:
    void rendered(const QString &tex, bool display);
    void workRequested(const QString &tex, bool display);

private:
    void onDone(const QString &tex, bool display, const QString &svg);
    static QString key(const QString &tex, bool display) { return (display ? u'D' : u'I') + tex; }
    QThread _thread;
    MathWorker *_worker = nullptr;
    QHash<QString, Result> _results;
    QSet<QString> _pending;
    mutable QMutex _svgLock;
    QHash<QString, QByteArray> _svgs;
};
