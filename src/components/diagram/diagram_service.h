#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include "components/diagram/diagram_renderer.h"

// Diagrams for the whole app, kept by their source: in memory, and as PNG files in the cache
// folder when one is given, so an answer opened again shows its diagrams at once. Ask with
// request(); `rendered` follows on the GUI thread. The image provider reads the picture by id.
class DiagramService : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool done = false;  // false: not asked yet, or on its way
        bool ok = false;    // false when done: it did not draw; show its source
        QString id;         // image://xy/diagram/<id>
        QSize size;         // its natural size in pixels (the picture holds twice as many)
    };

    static DiagramService *instance();
    explicit DiagramService(QObject *parent = nullptr);

    // The window's renderer (null: none, every diagram fails). Not owned.
    void setRenderer(DiagramRenderer *renderer);
    // Where the picture files go; empty keeps them in memory only.
    void setCacheDir(const QString &dir);

    Result lookup(const QString &source);
    void request(const QString &source);
    QByteArray picture(const QString &id) const;  // PNG; thread-safe
    static QString idFor(const QString &source);

signals:
    void rendered(const QString &source);

private:
    void onFinished(quint64 job, const QByteArray &png);
    void store(const QString &source, const QByteArray &png);
    QPointer<DiagramRenderer> _renderer;
    QString _cacheDir;
    QHash<QString, Result> _results;
    QHash<quint64, QString> _jobs;  // asked of the renderer, by job
    quint64 _nextJob = 1;
    mutable QMutex _pictureLock;
    QHash<QString, QByteArray> _pictures;
};
