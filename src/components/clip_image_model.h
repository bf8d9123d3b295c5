#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

// The geometry of the avatar clipping page: a square frame fixed in the middle of the view, the
// picture moved and zoomed under it, and the part inside the frame cut out as a 100 × 100 picture.
// Plain inputs (sizes, points, scales), so it runs without a window.
class ClipImageModel {
public:
    static constexpr double kMinZoom = 0.8;
    static constexpr double kMaxZoom = 4.0;
    static constexpr int kAvatarSide = 100;

    // The decoded picture's size in pixels; an empty size means none (nothing is drawn). A new
    // picture starts again from the identity at its base rectangle.
    void setImageSize(QSizeF size);
    // The area available to the picture, at every layout.
    void setViewSize(QSizeF size);

    double frameSide() const;
    QRectF frameRect() const;
    QRectF imageRect() const;  // the zero rectangle until a picture and a view are known
    const QTransform &transform() const { return _transform; }
    // The largest scale factor of the transform on either axis.
    double zoom() const;

    // One zoom step by factor f, kept within 0.8 .. 4.
    void matrixScale(double f);

    // Touch gestures: focal points in view coordinates; `scale` is the gesture's scale since its
    // start; one pointer pans, two or more pinch (a pinch stays a pinch).
    void gestureStart(QPointF focal);
    void gestureUpdate(QPointF focal, double scale, int pointers);
    // Ends the gesture and snaps the picture back over the frame (or resets it when smaller).
    void gestureEnd();
    // A wheel step: down or zero zooms out by 0.9, up zooms in by 1.1; no snap.
    void wheel(double deltaY);

    // The frame mapped onto the picture's pixels.
    QRectF sourceRect() const;
    // The part of `picture` inside the frame, stretched onto a white 100 × 100 square.
    QImage clip(const QImage &picture) const;

private:
    enum class Gesture { none, pan, scale };
    void computeBase();
    QPointF toPicture(QPointF viewPoint) const;

    QSizeF _imageSize;
    QSizeF _viewSize;
    QRectF _base;
    bool _baseKnown = false;
    QTransform _transform;
    Gesture _gesture = Gesture::none;
    double _startScale = 1.0;
    QPointF _startFocal;
};
