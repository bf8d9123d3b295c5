#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A long message cut into settled segments plus a growing tail, so a streamed piece lays out only
// the tail again. A segment ends at the first "\n" at or after kSegmentMin characters from its
// start; that newline belongs to neither side (stacked text items show the same break). Settled
// segments never change while the text only grows: new ones are inserted as rows, the rows before
// stay, and a text that is not a continuation of the last one starts over with a reset.
class TextSegments : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString tail READ tail NOTIFY tailChanged)
public:
    static constexpr qsizetype kSegmentMin = 1024;
    enum Role { SegmentRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString text() const { return _text; }
    void setText(const QString &text);
    // What follows the last settled segment: the whole text while it has none.
    QString tail() const { return _text.mid(_tailStart); }

signals:
    void textChanged();
    void tailChanged();

private:
    QString _text;
    QList<std::pair<qsizetype, qsizetype>> _segments;  // (start, length) in _text
    qsizetype _tailStart = 0;
};
