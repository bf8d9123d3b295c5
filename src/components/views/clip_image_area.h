#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "components/clip_image_model.h"

// The clipping area of the avatar page: the picture dimmed outside the square frame, the frame
// with its thirds grid on top; one finger (or the mouse) moves, two pinch, the wheel zooms.
class ClipImageArea : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)
public:
    explicit ClipImageArea(QQuickItem *parent = nullptr);

    QString source() const { return _source; }
    void setSource(const QString &source);
    bool loaded() const { return !_picture.isNull(); }

    // A file path, a file: or qrc: address, or a picture provider's image:// address.
    // Writes the framed part as "clip_avatar<ms>.png" into `dir`; the file's path, "" on failure.
    Q_INVOKABLE QString saveClip(const QString &dir) const;

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void load();

    ClipImageModel _model;
    QString _source;
    QImage _picture;
    double _startSpan = 0;
    qsizetype _fingers = 0;
};
