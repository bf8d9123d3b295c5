#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// One slice of the chat picture in the preview, drawn at the item's size; the first and the last
// slices round the picture's outer corners.
class ChatPictureTile : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tile READ tile WRITE setTile NOTIFY tileChanged)
public:
    static constexpr qreal kRadius = 8;

    explicit ChatPictureTile(QQuickItem *parent = nullptr);

    int tile() const { return _tile; }
    void setTile(int tile);
    void paint(QPainter *painter) override;

signals:
    void tileChanged();

private:
    int _tile = 0;
};
