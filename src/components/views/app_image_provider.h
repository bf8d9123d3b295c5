#pragma once

#include <QQuickImageProvider>

// Pictures the window paints itself, so they are exact on every renderer (no shader effects):
//   image://xy/logo              the app logo, round
//   image://xy/avatar-default    a visitor's avatar
//   image://xy/round/<file>      a local or qrc picture cropped to a circle (cover fit)
//   image://xy/math/<id>         a formula the math service has drawn (MathService::svg)
//   image://xy/diagram/<id>      a diagram the diagram service keeps (DiagramService::picture)
class AppImageProvider : public QQuickImageProvider {
public:
    AppImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static QImage logo(int side);
    static QImage defaultAvatar(int side);
    static QImage round(const QImage &source, int side);
    static QImage formula(const QByteArray &svg, const QSize &requestedSize);
    // At twice the requested size (for dense screens), never larger than the picture.
    static QImage diagram(const QByteArray &png, const QSize &requestedSize);
};
