/*
 * Encodes text into a square grid of modules with libqrencode and paints that grid as an image. A
 * failed encoding leaves the width at 0, for which toImage returns a null image.
 */
#include "ai_chat/view_model/qr_code.h"

#include <qrencode.h>

QrCode QrCode::encode(const QString &text) {
    QrCode code;
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that fits.
    QRcode *raw = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!raw) return code;
    code._width = raw->width;
    code._dark.resize(raw->width * raw->width);
    // Bit 0 of each byte is the module's colour; the other bits describe its role.
    for (int i = 0; i < code._dark.size(); ++i) code._dark[i] = (raw->data[i] & 1) != 0;
    QRcode_free(raw);
    return code;
}

QImage QrCode::toImage() const {
    if (_width == 0) return {};
    QImage image(_width, _width, QImage::Format_RGB32);
    for (int y = 0; y < _width; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < _width; ++x) line[x] = isDark(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return image;
}
