/*
 * Tracks where a picture lies under a fixed square frame and cuts out the framed part. Picture and
 * view sizes give a base rectangle; wheel and gestures then change only _transform, and imageRect
 * combines the two. sourceRect and clip work from that result, so both sizes must be set first.
 */
#include "components/clip_image_model.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

void ClipImageModel::setImageSize(QSizeF size) {
    _imageSize = size;
    _baseKnown = false;
    _transform = QTransform();
    computeBase();
}

void ClipImageModel::setViewSize(QSizeF size) {
    _viewSize = size;
    computeBase();
}

void ClipImageModel::computeBase() {
    // Once per picture, as soon as both the picture and the view are known.
    if (_baseKnown || _imageSize.isEmpty() || _viewSize.isEmpty()) return;
    const double side = frameSide();
    const double aspect = _imageSize.width() / _imageSize.height();
    // The shorter side fills the frame. A picture of 800 × 400 in a view of 500 × 600 has side 450
    // and aspect 2, so it becomes 900 × 450 at (-200, 75).
    const QSizeF size = aspect > 1 ? QSizeF(side * aspect, side) : QSizeF(side, side / aspect);
    _base = QRectF(QPointF((_viewSize.width() - size.width()) / 2, (_viewSize.height() - size.height()) / 2), size);
    _baseKnown = true;
}

double ClipImageModel::frameSide() const {
    return 0.9 * std::min(_viewSize.width(), _viewSize.height());
}

QRectF ClipImageModel::frameRect() const {
    const double side = frameSide();
    return {(_viewSize.width() - side) / 2, (_viewSize.height() - side) / 2, side, side};
}

QRectF ClipImageModel::imageRect() const {
    return _baseKnown ? _transform.mapRect(_base) : QRectF();
}

double ClipImageModel::zoom() const {
    const double sx = std::hypot(_transform.m11(), _transform.m12());
    const double sy = std::hypot(_transform.m21(), _transform.m22());
    return std::max(sx, sy);
}

void ClipImageModel::matrixScale(double f) {
    if (f == 1.0) return;
    const double current = zoom();
    double next = current * f;
    if (!std::isfinite(next)) next = kMaxZoom;
    next = std::clamp(next, kMinZoom, kMaxZoom);
    // Uses the clamped target: at zoom 3.8 a factor of 1.1 asks for 4.18, gets 4, and the step is
    // about 1.053. The lower limit keeps the divisor above zero and the transform invertible.
    const double step = next / current;
    _transform.scale(step, step);
}

// Gives coordinates in the space of _base before the transform, not picture pixels.
QPointF ClipImageModel::toPicture(QPointF viewPoint) const {
    return _transform.inverted().map(viewPoint);
}

void ClipImageModel::gestureStart(QPointF focal) {
    _gesture = Gesture::none;
    _startScale = zoom();
    _startFocal = toPicture(focal);
}

void ClipImageModel::gestureUpdate(QPointF focal, double scale, int pointers) {
    if (_gesture != Gesture::scale) _gesture = pointers >= 2 ? Gesture::scale : Gesture::pan;
    // The gesture's scale counts from its start, so it is turned into a factor on the current
    // zoom: start 1.5, scale 2 and zoom 2.4 give 3 / 2.4 = 1.25.
    if (_gesture == Gesture::scale) matrixScale(_startScale * scale / zoom());
    // The point that was under the focal point comes back under it.
    const QPointF moved = toPicture(focal) - _startFocal;
    // The shift applies before the zoom, so it is measured in picture space: 20 view units at zoom
    // 2 are 10 here.
    _transform.translate(moved.x(), moved.y());
    _startFocal = toPicture(focal);
}

void ClipImageModel::gestureEnd() {
    _gesture = Gesture::none;
    const QRectF image = imageRect();
    const QRectF frame = frameRect();
    // Rounding keeps a fraction from causing a reset: 449.6 against 450 does not count as smaller.
    if (std::round(image.width()) < std::round(frame.width()) ||
        std::round(image.height()) < std::round(frame.height())) {
        _transform = QTransform();
        return;
    }
    double dx = 0, dy = 0;
    // A gap at an edge is closed by moving that edge onto the frame: image left 60 and frame left
    // 25 give dx = -35.
    if (image.left() > frame.left()) dx = frame.left() - image.left();
    if (image.top() > frame.top()) dy = frame.top() - image.top();
    if (image.right() < frame.right()) dx = frame.right() - image.right();
    if (image.bottom() < frame.bottom()) dy = frame.bottom() - image.bottom();
    // A move in view coordinates, whatever the zoom.
    _transform = _transform * QTransform::fromTranslate(dx, dy);
}

void ClipImageModel::wheel(double deltaY) {
    matrixScale(deltaY > 0 ? 1.1 : 0.9);
}

// Scales the frame's offset and size by pixels per view unit. For the 800 × 400 example at its
// base, x is 225 / 900 * 800 = 200 and the result is (200, 0, 400, 400). It may reach beyond the
// picture when zoomed out.
QRectF ClipImageModel::sourceRect() const {
    const QRectF image = imageRect();
    const QRectF frame = frameRect();
    if (image.isEmpty()) return {};
    const double w = _imageSize.width(), h = _imageSize.height();
    return {(frame.left() - image.left()) / image.width() * w, (frame.top() - image.top()) / image.height() * h,
            frame.width() / image.width() * w, frame.height() / image.height() * h};
}

QImage ClipImageModel::clip(const QImage &picture) const {
    QImage out(kAvatarSide, kAvatarSide, QImage::Format_ARGB32);
    out.fill(Qt::white);
    const QRectF source = sourceRect();
    if (picture.isNull() || source.isEmpty()) return out;
    // Only the part of the frame the picture covers is drawn; the rest stays white.
    const QRectF covered = source.intersected(QRectF(QPointF(0, 0), QSizeF(picture.size())));
    if (covered.isEmpty()) return out;
    // Output pixels per source pixel: a source 500 wide starting at -50 over a picture 400 wide
    // gives 0.2, so the picture lands at 10 and is 80 wide, with white on both sides.
    const double k = kAvatarSide / source.width();
    const QRectF target((covered.left() - source.left()) * k,
                        (covered.top() - source.top()) * kAvatarSide / source.height(), covered.width() * k,
                        covered.height() * kAvatarSide / source.height());
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture, covered);
    return out;
}
