/*
 * Shows a picture under a crop frame and saves the framed part. The geometry lives in _model:
 * load() and geometryChange() give it the picture and view sizes, the input handlers feed it
 * gestures, and paint() and saveClip() read the result. Each handler that changes the model calls
 * update(), since the model is a plain member that the scene does not watch.
 */
#include "components/views/clip_image_area.h"

#include <QDateTime>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QUrl>
#include <cmath>

ClipImageArea::ClipImageArea(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    // Without this Qt Quick sends the item no touch events of its own.
    setAcceptTouchEvents(true);
    setAntialiasing(true);
}

void ClipImageArea::setSource(const QString &source) {
    if (source == _source) return;
    _source = source;
    // A file path or file:/qrc: address; the previous picture is released.
    load();
    // Comes after load() because `loaded` shares this signal, and its readers must see the new
    // picture's state.
    emit sourceChanged();
    update();
}

void ClipImageArea::componentComplete() {
    QQuickPaintedItem::componentComplete();
    // The engine's picture providers are known only from here on.
    if (_picture.isNull() && _source.startsWith(QLatin1String("image://"))) {
        load();
        emit sourceChanged();
        update();
    }
}

void ClipImageArea::load() {
    const QUrl url(_source);
    QString path = _source;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path();
    if (url.scheme() == QLatin1String("image")) {
        QQmlEngine *engine = qmlEngine(this);
        // Before the item belongs to an engine there is no provider, and the picture stays null;
        // componentComplete() then tries again. The cast is needed because imageProvider() returns
        // the base class.
        auto *provider = engine ? dynamic_cast<QQuickImageProvider *>(engine->imageProvider(url.host())) : nullptr;
        QSize size;
        _picture = provider ? provider->requestImage(url.path().mid(1), &size, QSize(512, 512)) : QImage();
    } else {
        // Camera pictures carry their orientation as a tag: shown and saved upright.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        _picture = _source.isEmpty() ? QImage() : reader.read();
    }
    // A failed load resets the model to an empty size, so no geometry of the previous picture
    // remains.
    _model.setImageSize(_picture.isNull() ? QSizeF() : QSizeF(_picture.size()));
}

void ClipImageArea::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    _model.setViewSize(newGeometry.size());
    update();
}

void ClipImageArea::paint(QPainter *painter) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF image = _model.imageRect();
    const QRectF frame = _model.frameRect();
    if (!_picture.isNull() && !image.isEmpty()) {
        // Dimmed everywhere (half-transparent on the black page), then clear inside the frame.
        painter->setOpacity(0.5);
        painter->drawImage(image, _picture);
        painter->setOpacity(1.0);
        // The clip has to be undone before the frame is drawn, or the outer half of its border
        // would be cut off.
        painter->save();
        painter->setClipRect(frame);
        painter->drawImage(image, _picture);
        painter->restore();
    }
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::white, 1));
    painter->drawRect(frame);
    painter->setPen(QPen(Qt::white, 0.5));
    // Two lines each way at the thirds: a frame from x = 10 with width 300 has them at 110 and
    // 210.
    for (int i = 1; i <= 2; ++i) {
        const double x = frame.left() + frame.width() * i / 3;
        const double y = frame.top() + frame.height() * i / 3;
        painter->drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        painter->drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    }
}

// Cuts from the loaded picture, not from the screen, so the half-transparent surroundings and the
// grid are not in the file. The directory is created when missing; a failed save is noticed
// through the result of save().
QString ClipImageArea::saveClip(const QString &dir) const {
    if (_picture.isNull()) return {};
    const QString path =
        QDir(dir).filePath(QStringLiteral("clip_avatar%1.png").arg(QDateTime::currentMSecsSinceEpoch()));
    QDir().mkpath(dir);
    return _model.clip(_picture).save(path, "PNG") ? path : QString();
}

void ClipImageArea::mousePressEvent(QMouseEvent *event) {
    _model.gestureStart(event->position());
    event->accept();
}

void ClipImageArea::mouseMoveEvent(QMouseEvent *event) {
    // A mouse is one pointer and never scales, so dragging only moves the picture.
    _model.gestureUpdate(event->position(), 1.0, 1);
    update();
}

void ClipImageArea::mouseReleaseEvent(QMouseEvent *) {
    _model.gestureEnd();
    update();
}

void ClipImageArea::touchEvent(QTouchEvent *event) {
    // The fingers still down; a lifted one comes once more, released.
    QList<QPointF> down;
    for (const QEventPoint &p : event->points())
        if (p.state() != QEventPoint::Released) down << p.position();
    // Also covers a cancelled touch. Resetting _fingers makes the next touch start a new gesture
    // whatever its number of fingers.
    if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel || down.isEmpty()) {
        _model.gestureEnd();
        _fingers = 0;
        event->accept();
        update();
        return;
    }
    QPointF focal;
    for (const QPointF &p : down) focal += p;
    // The focal point is the average position of the fingers, and the span their average distance
    // from it.
    focal /= double(down.size());
    double span = 0;
    for (const QPointF &p : down) span += QLineF(focal, p).length();
    span /= double(down.size());
    if (event->type() == QEvent::TouchBegin || down.size() != _fingers) {
        // A finger more or less: the gesture goes on from where it is (a lifted finger keeps the
        // zoom, and the focal point does not jump to the one left).
        _model.gestureStart(focal);
        _startSpan = span;
        _fingers = down.size();
    } else {
        // The scale is measured from the start of the gesture, not from the last event. Two
        // fingers 100 apart have a span of 50; spread to 200 they have 100, so the scale is 2.
        // Fingers starting on one spot have span 0 and are kept from dividing by it.
        const double scale = down.size() >= 2 && _startSpan > 0 ? span / _startSpan : 1.0;
        _model.gestureUpdate(focal, scale, int(down.size()));
    }
    event->accept();
    update();
}

void ClipImageArea::wheelEvent(QWheelEvent *event) {
    _model.wheel(event->angleDelta().y());
    event->accept();
    update();
}
