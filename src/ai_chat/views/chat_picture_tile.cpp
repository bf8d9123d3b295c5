/*
 * Paints one 1024-high slice of the chat picture, stretched to the item's size. The picture
 * belongs to the adaptor singleton; a change of it or of the tile number schedules a repaint, and
 * paint draws nothing while there is no picture.
 */
#include "ai_chat/views/chat_picture_tile.h"

#include <QPainter>
#include <QPainterPath>

#include "ai_chat/views/chat_picture_adaptor.h"

ChatPictureTile::ChatPictureTile(QQuickItem *parent) : QQuickPaintedItem(parent) {
    if (auto *adaptor = ChatPictureAdaptor::instance())
        connect(adaptor, &ChatPictureAdaptor::pictureChanged, this, [this] { update(); });
}

void ChatPictureTile::setTile(int tile) {
    if (tile == _tile) return;
    _tile = tile;
    emit tileChanged();
    update();
}

void ChatPictureTile::paint(QPainter *painter) {
    const ChatPictureAdaptor *adaptor = ChatPictureAdaptor::instance();
    if (!adaptor || adaptor->picture().isNull() || width() <= 0) return;
    const QImage &picture = adaptor->picture();
    const qreal ratio = picture.devicePixelRatio();
    const qreal top = _tile * ChatPictureAdaptor::kTileHeight;
    const qreal sliceHeight = std::min<qreal>(ChatPictureAdaptor::kTileHeight, adaptor->pictureHeight() - top);
    if (sliceHeight <= 0) return;
    // The source is in the image's own pixels, so logical heights are multiplied by the ratio: at
    // ratio 2, tile 1 starts at pixel row 2048.
    const QRectF source(0, top * ratio, picture.width(), sliceHeight * ratio);
    const QRectF target(0, 0, width(), height());
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // At an inner edge the rounded rectangle reaches 16 past the item, so its corners fall outside
    // and neighbouring slices meet with straight edges.
    clip.addRoundedRect(
        target.adjusted(0, _tile == 0 ? 0 : -2 * kRadius, 0, _tile == adaptor->tileCount() - 1 ? 0 : 2 * kRadius),
        kRadius, kRadius);
    painter->setClipPath(clip);
    painter->drawImage(target, picture, source);
}
