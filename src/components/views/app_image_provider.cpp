/*
 * Answers image requests by the prefix of their id: some pictures are painted here, others are
 * made from SVG or PNG bytes kept by a service, or from an image file. requestImage() picks the
 * branch and reports the final size; the static painters hold no state and can be called on their
 * own. Round pictures are drawn on a transparent square, so their corners show whatever lies
 * behind.
 */
#include "components/views/app_image_provider.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QUrl>

#include "components/diagram/diagram_service.h"
#include "components/math/math_service.h"

namespace {

// Side in pixels for the square pictures when the request names no width.
constexpr int kDefaultSide = 100;

QImage canvas(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it has to be cleared before anything is painted over
    // it.
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

// Lengths and positions are fractions of `side`, so the logo keeps its proportions: at 100 px a
// star has a radius of 2.5 px.
QImage AppImageProvider::logo(int side) {
    QImage image = canvas(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor(0x64, 0xB5, 0xF6));
    gradient.setColorAt(1, QColor(0x39, 0x75, 0xC6));
    p.setBrush(gradient);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, side, side));
    // A few stars over the island.
    p.setBrush(QColor(255, 255, 255, 200));
    for (const QPointF &c : {QPointF(0.28, 0.26), QPointF(0.72, 0.22), QPointF(0.62, 0.34)})
        p.drawEllipse(QPointF(c.x() * side, c.y() * side), side * 0.025, side * 0.025);
    QFont font(QStringLiteral("wxwk"));
    font.setPixelSize(int(side * 0.5));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, side * 0.08, side, side), Qt::AlignCenter, QStringLiteral("屿"));
    return image;
}

QImage AppImageProvider::defaultAvatar(int side) {
    QImage image = canvas(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xCF, 0xD8, 0xDC));
    p.drawEllipse(QRectF(0, 0, side, side));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(side * 0.5, side * 0.4), side * 0.18, side * 0.18);
    QPainterPath body;
    // The shoulders reach below the picture: at side 100 the ellipse spans y from 65 to 125.
    // Intersecting it with the outer circle keeps white out of the transparent corners.
    body.addEllipse(QPointF(side * 0.5, side * 0.95), side * 0.33, side * 0.3);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    p.drawPath(body.intersected(circle));
    return image;
}

QImage AppImageProvider::round(const QImage &source, int side) {
    QImage image = canvas(side);
    // A picture that could not be read gives an empty square of the asked size, not a null image.
    if (source.isNull()) return image;
    const QImage scaled = source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, side, side));
    p.setClipPath(clip);
    // The offset is zero or negative and centres the overhang: a 200x100 source at side 50 is
    // scaled to 100x50 and drawn at x = -25.
    p.drawImage(QPointF((side - scaled.width()) / 2.0, (side - scaled.height()) / 2.0), scaled);
    return image;
}

QImage AppImageProvider::formula(const QByteArray &svg, const QSize &requestedSize) {
    if (svg.isEmpty()) return {};
    // MathJax names the text font "serif"; the app's own face draws \text{} in Chinese.
    QByteArray source = svg;
    source.replace("font-family=\"serif\"", "font-family=\"wxwk\"");
    QSvgRenderer renderer(source);
    const QSizeF box = renderer.viewBoxF().size();
    // Without a usable box there is no size to derive, and the caller gets a null image.
    if (!renderer.isValid() || box.isEmpty()) return {};
    // Twice the size of the text it stands in (32 px to the em: MathJax's box is in thousandths of
    // an em), so it stays sharp on dense screens.
    const QSize size = requestedSize.isValid() && !requestedSize.isEmpty()
                           ? requestedSize * 2
                           : QSizeF(box.width() * 32 / 1000, box.height() * 32 / 1000).toSize();
    // A very thin formula can round to 0 pixels, and a null image cannot be painted on. Without a
    // requested size, a box of 2500 by 1000 gives 80x32 pixels.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), image.size()));
    return image;
}

QImage AppImageProvider::diagram(const QByteArray &png, const QSize &requestedSize) {
    const QImage picture = QImage::fromData(png, "png");
    if (picture.isNull() || !requestedSize.isValid() || requestedSize.isEmpty()) return picture;
    const QSize wanted = requestedSize * 2;
    if (wanted.width() >= picture.width() && wanted.height() >= picture.height()) return picture;
    // At least one wanted side is smaller than the picture here, so fitting inside can only shrink
    // it: 800x400 asked at 100x100 becomes 200x100.
    return picture.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage AppImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    // Only the square pictures use this side; formulas and diagrams get requestedSize itself,
    // because an unset size makes them choose their natural one.
    const int side = requestedSize.width() > 0 ? requestedSize.width() : kDefaultSide;
    QImage image;
    if (id == QLatin1String("logo")) {
        image = logo(side);
    } else if (id == QLatin1String("avatar-default")) {
        image = defaultAvatar(side);
    } else if (id.startsWith(QLatin1String("math/"))) {
        image = formula(MathService::instance()->svg(id.mid(5)), requestedSize);
    } else if (id.startsWith(QLatin1String("diagram/"))) {
        image = diagram(DiagramService::instance()->picture(id.mid(8)), requestedSize);
    } else if (id.startsWith(QLatin1String("round/"))) {
        QString path = QUrl::fromPercentEncoding(id.mid(6).toUtf8());
        // Keeps the colon, since QImage reads resources as ":/...": "qrc:/a.png" becomes
        // ":/a.png".
        if (path.startsWith(QLatin1String("qrc:"))) path = path.mid(3);
        image = round(QImage(path), side);
    }
    // An unknown id leaves the image null, which reports an empty size.
    if (size) *size = image.size();
    return image;
}
