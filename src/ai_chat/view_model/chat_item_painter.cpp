/*
 * Draws a conversation as one tall picture: avatars, text bubbles and a closing band with the _qr
 * picture and a few lines of text. render() first runs layout(), which wraps the messages, stacks
 * them downwards and fixes the band's place and the total height, then paints into an image of
 * that height. paint() relies on what layout() left in _items, _bandTop and _band, so a new width
 * needs a new layout() first. Positions are in logical units, and the device pixel ratio turns
 * them into pixels.
 */
#include "ai_chat/view_model/chat_item_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace {

// Lines broken at the wrap width (at word boundaries, anywhere inside a word too long for a line),
// left to right; hard line breaks of the text are kept.
std::unique_ptr<QTextLayout> wrapText(QString text, const QFont &font, qreal wrapWidth, qreal *width, qreal *height) {
    // Dropping the carriage return makes "\r\n" a single break. QTextLayout breaks a line at the
    // separator character, not at "\n", hence the replacement.
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    qreal y = 0;
    qreal widest = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The width decides how much text the line takes, so it has to be set before the height
        // and the natural width are read.
        line.setLineWidth(wrapWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // The natural width, not the wrap width, is reported, so a short message gets a bubble
        // that fits its text.
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout->endLayout();
    *width = widest;
    *height = y;
    return layout;
}

// The picture at its drawn size in device pixels, so that every bubble draws the same copy.
QImage scaledFor(const QImage &source, int side, qreal ratio, bool round) {
    // Rounded up to whole pixels: a side of 25 at ratio 1.5 gives 38. The minimum of 1 keeps the
    // image from being null.
    const int pixels = std::max(1, int(std::ceil(side * ratio)));
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (!source.isNull()) {
        QPainter p(&out);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        if (round) {
            QPainterPath clip;
            clip.addEllipse(QRectF(0, 0, pixels, pixels));
            p.setClipPath(clip);
            // Cover the circle, keeping the picture's proportions.
            const QImage cover =
                source.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // Centres the overhang: for 50 pixels a 200 by 100 source becomes 100 by 50 and is
            // drawn at x = -25, so the circle shows its middle.
            p.drawImage(QPointF((pixels - cover.width()) / 2.0, (pixels - cover.height()) / 2.0), cover);
        } else {
            p.drawImage(QRectF(0, 0, pixels, pixels), source);
        }
    }
    // Set after the drawing, which works in device pixels; with the ratio set earlier the painter
    // would scale those coordinates again.
    out.setDevicePixelRatio(ratio);
    return out;
}

}  // namespace

// A path that begins with "assets" is joined to assetRoot with no separator added. An empty path
// or a picture that cannot be loaded gives the fallback.
QImage loadAvatarImage(const QString &avatar, const QImage &fallback, const QString &assetRoot) {
    if (avatar.isEmpty()) return fallback;
    const QImage image(avatar.startsWith(QLatin1String("assets")) ? assetRoot + avatar : avatar);
    return image.isNull() ? fallback : image;
}

struct ChatItemPainter::Item {
    bool question = false;
    qreal top = 0;  // of the text
    qreal textWidth = 0;
    qreal textHeight = 0;
    std::unique_ptr<QTextLayout> text;
};

ChatItemPainter::ChatItemPainter(QImage logo, QImage qr, QList<Message> messages, QImage avatar, const QFont &font)
    : _logo(std::move(logo)),
      _qr(std::move(qr)),
      _messages(std::move(messages)),
      _avatar(std::move(avatar)),
      _font(font) {
    _font.setPixelSize(kTextSize);
}

// Defined here because deleting the items needs the complete Item type.
ChatItemPainter::~ChatItemPainter() = default;

int ChatItemPainter::layout(qreal width, qreal windowHeight) {
    _width = width;
    _items.clear();
    _items.reserve(_messages.size());
    // A window narrower than the margin would give a negative wrap width; at least 1 still lets
    // the text be broken into lines.
    const qreal wrap = std::max<qreal>(1, width - kWrapMargin);
    int height = kTop;
    for (const Message &message : std::as_const(_messages)) {
        auto item = std::make_unique<Item>();
        item->question = message.type == Message::kTypeAsk;
        item->top = height;
        item->text = wrapText(message.content, _font, wrap, &item->textWidth, &item->textHeight);
        // Rounding up keeps each message's top on a whole unit: a text 40.3 high takes 41 plus the
        // gap.
        height += int(std::ceil(item->textHeight)) + kMessageGap;
        _items.push_back(std::move(item));
    }
    if (height + kBandHeight >= windowHeight) {
        _bandTop = height;
        height += kBandHeight;
    } else {
        height = int(windowHeight) - kBandHeight;
        _bandTop = height - kBandHeight;
    }
    _height = height;
    qreal bandWidth = 0;
    qreal bandHeight = 0;
    _band = wrapText(kBandLines, _font, wrap, &bandWidth, &bandHeight);
    return _height;
}

void ChatItemPainter::paint(QPainter &painter) const {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage avatar = scaledFor(_avatar, kAvatarSize, ratio, true);
    const QImage logo = scaledFor(_logo, kLogoSize, ratio, false);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const auto &item : _items) {
        const qreal y = item->top;
        qreal textLeft;
        if (item->question) {
            painter.drawImage(
                QRectF(kLeft + _width - 70 - kAvatarSize / 2.0, y + 10 - kAvatarSize / 2.0, kAvatarSize, kAvatarSize),
                avatar);
            // Subtracting the text's own width ends the questions at one right edge, kLeft +
            // _width - kWrapMargin, however wide their text is.
            textLeft = kLeft + _width - item->textWidth - kWrapMargin;
        } else {
            painter.drawImage(QRectF(kLeft - kLogoSize / 2.0, y + 10 - kLogoSize / 2.0, kLogoSize, kLogoSize), logo);
            textLeft = kLeft + 40;
        }
        const QRectF bubble(textLeft - kBubblePadding, y - kBubblePadding, item->textWidth + 2 * kBubblePadding,
                            item->textHeight + 2 * kBubblePadding);
        painter.setPen(Qt::NoPen);
        painter.setBrush(item->question ? QColor::fromRgb(kQuestionBubble) : QColor(Qt::white));
        painter.drawRoundedRect(bubble, kBubbleRadius, kBubbleRadius);
        painter.setPen(item->question ? QColor(Qt::white) : QColor(Qt::black));
        item->text->draw(&painter, QPointF(textLeft, y));
    }
    painter.fillRect(QRectF(0, _bandTop, _width, kBandHeight), Qt::white);
    // Square modules stay square: no smoothing when the code is scaled up.
    if (!_qr.isNull()) painter.drawImage(QRectF(10, _bandTop + 10, 60, 60), _qr);
    if (_band) {
        painter.setPen(QColor::fromRgb(kBandText));
        _band->draw(&painter, QPointF(80, _bandTop + 30));
    }
    painter.restore();
}

QImage ChatItemPainter::render(QSizeF window, qreal devicePixelRatio) {
    const int height = layout(window.width(), window.height());
    // Computed in 64 bits so that the range test below sees the size before it is narrowed to int.
    const qint64 pixelsWide = qint64(window.width() * devicePixelRatio);
    const qint64 pixelsHigh = qint64(height * devicePixelRatio);
    if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > INT_MAX || pixelsHigh > INT_MAX) return {};
    QImage image(int(pixelsWide), int(pixelsHigh), QImage::Format_RGB32);
    if (image.isNull()) return {};
    // Set before the painter opens, so that paint() draws in logical units and reads this ratio
    // when it scales the pictures.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage has uninitialised pixels, and the bubbles and the band cover only part of them.
    image.fill(QColor::fromRgb(kBackground));
    QPainter painter(&image);
    paint(painter);
    return image;
}
