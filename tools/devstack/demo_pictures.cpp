/*
 * Draws a square, code-like PNG in memory from nothing but the file name. The name picks the frame
 * colour, and its SHA-256 hash decides which cells are black; three corner squares are painted
 * last into areas the cell loop leaves free. Sizes are counted in cells and turned into pixels
 * while painting.
 */
#include "demo_pictures.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

namespace {

constexpr int kCells = 25;
constexpr int kCell = 12;
constexpr int kMargin = 36;

// The finder squares at three corners, as on a real code.
void finder(QPainter &p, int cx, int cy) {
    p.fillRect(kMargin + cx * kCell, kMargin + cy * kCell, 7 * kCell, 7 * kCell, Qt::black);
    p.fillRect(kMargin + (cx + 1) * kCell, kMargin + (cy + 1) * kCell, 5 * kCell, 5 * kCell, Qt::white);
    p.fillRect(kMargin + (cx + 2) * kCell, kMargin + (cy + 2) * kCell, 3 * kCell, 3 * kCell, Qt::black);
}

// The zone is 8 cells wide although a square has 7: the extra one keeps a white gap around it.
bool inFinder(int x, int y) {
    const auto near = [](int v, int start) { return v >= start && v < start + 8; };
    return (near(x, 0) && near(y, 0)) || (near(x, kCells - 8) && near(y, 0)) || (near(x, 0) && near(y, kCells - 8));
}

}  // namespace

QByteArray demoPicture(const QString &fileName) {
    if (!fileName.endsWith(QLatin1String(".png"))) return {};
    const QColor frame = fileName.contains(QLatin1String("wx"))      ? QColor(0x07, 0xC1, 0x60)
                         : fileName.contains(QLatin1String("other")) ? QColor(0xFF, 0x98, 0x00)
                                                                     : QColor(0x21, 0x96, 0xF3);
    // 25 cells of 12 pixels plus two margins of 36 make 372; half of each margin stays frame
    // colour, the inner half turns white.
    const int side = kCells * kCell + 2 * kMargin;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(frame);
    QPainter p(&image);
    p.fillRect(kMargin / 2, kMargin / 2, side - kMargin, side - kMargin, Qt::white);
    // The same name always gives the same pattern.
    const QByteArray seed = QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha256);
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x) {
            if (inFinder(x, y)) continue;
            const int bit = y * kCells + x;
            // The 625 cells outnumber the 256 hash bits, so the bytes wrap around: bit 300 reads
            // byte 37 % 32 = 5, bit 4.
            const bool dark = (uchar(seed[(bit / 8) % seed.size()]) >> (bit % 8)) & 1;
            // The position rule inverts some cells, so wrapped bits do not simply repeat.
            if (dark != bool((x * 7 + y * 3) % 5 == 0))
                p.fillRect(kMargin + x * kCell, kMargin + y * kCell, kCell, kCell, Qt::black);
        }
    finder(p, 0, 0);
    finder(p, kCells - 7, 0);
    finder(p, 0, kCells - 7);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
