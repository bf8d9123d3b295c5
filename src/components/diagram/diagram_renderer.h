#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Draws a Mermaid diagram to a picture (PNG at twice its natural size). The window hands one in (the web engine); the
// terminal client and the tests without a window have none, and every diagram there shows its source.
class DiagramRenderer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts drawing; `finished` follows on this thread, with no bytes when it fails.
    virtual void render(quint64 job, const QString &source) = 0;

signals:
    void finished(quint64 job, const QByteArray &png);
};
