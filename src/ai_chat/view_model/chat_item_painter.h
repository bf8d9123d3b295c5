#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

#include "ai_chat/model/message.h"

class QPainter;
class QTextLayout;

// The user's avatar for the picture: a text beginning with "assets" names one of the app's assets
// (under assetRoot), any other a file; the fallback when nothing can be read.
QImage loadAvatarImage(const QString &avatar, const QImage &fallback,
                       const QString &assetRoot = QStringLiteral(":/Xingyu/Components/"));

// Draws messages as one tall picture in the look of the conversation, with the QR band at its
// foot. All measures are logical pixels; the image is made at the device pixel ratio.
//
// From the top: 40 of margin, then per message its bubble (questions blue on the right beside the
// avatar, everything else white on the left after the logo) and 35 more than the text's height;
// the last 80 are the band. A short conversation still fills the window's height less 80.
class ChatItemPainter {
public:
    static constexpr int kTop = 40;
    static constexpr int kLeft = 35;
    static constexpr int kTextSize = 14;
    static constexpr int kWrapMargin = 110;  // texts wrap at width - 110
    static constexpr int kBubblePadding = 10;
    static constexpr int kBubbleRadius = 8;
    static constexpr int kMessageGap = 35;  // below a text: 20 of bubble padding and 15 between bubbles
    static constexpr int kAvatarSize = 40;
    static constexpr int kLogoSize = 50;
    static constexpr int kBandHeight = 80;
    static constexpr QRgb kBackground = 0xFFF2F3F5;
    static constexpr QRgb kQuestionBubble = 0xFF2196F3;
    static constexpr QRgb kBandText = 0xFF9E9E9E;
    static inline const QString kBandLines = QStringLiteral("长按二维码\n下载星屿,与未来对话");

    // font: the family of the texts (its size is set to 14).
    ChatItemPainter(QImage logo, QImage qr, QList<Message> messages, QImage avatar, const QFont &font = QFont());
    ~ChatItemPainter();
    ChatItemPainter(const ChatItemPainter &) = delete;
    ChatItemPainter &operator=(const ChatItemPainter &) = delete;

    // The picture height H for a window of width × windowHeight; lays every text out once.
    int layout(qreal width, qreal windowHeight);
    // Paints onto a canvas already filled with the background, after layout().
    void paint(QPainter &painter) const;

    // The whole picture: filled, laid out for the window and painted, (width·r) × (H·r) pixels
    // (truncated) at device pixel ratio r. A null image when it is too large to allocate.
    QImage render(QSizeF window, qreal devicePixelRatio);

private:
    struct Item;
    QImage _logo;
    QImage _qr;
    QList<Message> _messages;
    QImage _avatar;
    QFont _font;
    qreal _width = 0;
    int _height = 0;
    int _bandTop = 0;
    std::vector<std::unique_ptr<Item>> _items;
    std::unique_ptr<QTextLayout> _band;
};
