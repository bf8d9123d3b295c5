#pragma once

#include <QImage>
#include <QString>
#include <QVector>

// A QR code of a text (libqrencode, byte mode, error correction M): a square of modules.
class QrCode {
public:
    // An empty code (width 0) when the text cannot be encoded.
    static QrCode encode(const QString &text);

    int width() const { return _width; }  // modules per side
    bool isDark(int x, int y) const { return _dark.at(y * _width + x); }

    // One pixel per module, black on white, no quiet zone (the caller leaves white around it).
    QImage toImage() const;

private:
    int _width = 0;
    QVector<bool> _dark;
};
