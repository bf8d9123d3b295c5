#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtNumeric>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "ai_chat/model/growing_text.h"

// A long message cut into settled segments plus a growing tail, so a streamed piece lays out only
// the tail again. A segment ends at the first "\n" at or after kSegmentMin characters from its
// start; that newline belongs to neither side (stacked text items show the same break). A paragraph
// still open at the end that grows past kSegmentMin is cut at its wrapped lines instead (laid out
// with `font` at `layoutWidth`, as the text items wrap it): everything before its last line
// settles, so the tail stays about kSegmentMin long however long the paragraph. Settled segments
// never change while the text only grows: new ones are inserted as rows, the rows before stay; a
// text that is not a continuation of the last one, or another width once lines were cut, starts
// over with a reset.
//
// An answer still streaming comes as `stream` (a GrowingText) instead: while set it is the text and
// `text` waits until it is cleared; each new copy of the same growing text appends only what it
// added, without reading or comparing the text before.
//
// Only the segments near the view need text items: each row knows its height (laid out here with
// `font` at `layoutWidth` until an item made for it tells its own), and `near` marks the rows
// that meet [viewTop, viewBottom] (in the coordinates of the stacked rows); the others stand in as
// empty rows of that height.
class TextSegments : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QVariant stream READ stream WRITE setStream NOTIFY streamChanged)
    Q_PROPERTY(QString tail READ tail NOTIFY tailChanged)
    // Where the tail starts in the text (a segment's start is its `segmentStart` role).
    Q_PROPERTY(int tailStart READ tailStart NOTIFY tailChanged)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY tailChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(qreal layoutWidth READ layoutWidth WRITE setLayoutWidth NOTIFY layoutWidthChanged)
    // Unset, every row is near.
    Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(qreal viewBottom READ viewBottom WRITE setViewBottom NOTIFY viewChanged)
public:
    static constexpr qsizetype kSegmentMin = 1024;
    enum Role {
        SegmentRole = Qt::UserRole + 1,
        SegmentStartRole,
        SegmentLengthRole,
        SegmentHeightRole,
        SegmentWidthRole,
        NearRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString text() const { return _text; }
    void setText(const QString &text);
    QVariant stream() const { return _stream ? QVariant::fromValue(*_stream) : QVariant(); }
    // A GrowingText, or anything else (null) to show `text` again.
    void setStream(const QVariant &stream);
    bool isEmpty() const { return _text.isEmpty(); }
    // What follows the last settled segment: the whole text while it has none.
    QString tail() const { return _text.mid(_tailStart); }
    int tailStart() const { return int(_tailStart); }
    QFont font() const { return _font; }
    void setFont(const QFont &font);
    // 0 (the default): open paragraphs are never cut.
    qreal layoutWidth() const { return _layoutWidth; }
    void setLayoutWidth(qreal width);
    qreal viewTop() const { return _viewTop; }
    void setViewTop(qreal top);
    qreal viewBottom() const { return _viewBottom; }
    void setViewBottom(qreal bottom);
    // A segment's text, read by the item made for it (the rows do not carry it).
    Q_INVOKABLE QString segmentText(int row) const;
    // The height the item made for a row lays its text out in.
    Q_INVOKABLE void setMeasuredHeight(int row, qreal height);

signals:
    void textChanged();
    void streamChanged();
    void tailChanged();
    void fontChanged();
    void layoutWidthChanged();
    void viewChanged();

private:
    void show(const QString &text);
    // Settles what the grown text allows and tells of the change.
    void grown();
    // Settles what can be settled after the tail's start; the new segments.
    QList<std::pair<qsizetype, qsizetype>> settle();
    // Where the last wrapped line of the open paragraph [from, end of text) starts.
    qsizetype lastLineStart(qsizetype from) const;
    // Cuts again from the start (the lines wrap elsewhere now).
    void restart();
    // Lays the segments out again at another font or width.
    void relayout();
    struct Segment {
        qsizetype start = 0;
        qsizetype length = 0;
        qreal height = 0;
        qreal width = 0;
    };
    // The segments with their laid-out size.
    QList<Segment> placed(const QList<std::pair<qsizetype, qsizetype>> &cuts) const;
    void estimate(Segment &segment) const;
    // The first and last row that meet the view.
    std::pair<int, int> nearRange();
    // Tells the rows below `rows` whose nearness changed from `was`.
    void tellNear(std::pair<int, int> was, int rows);

    QString _text;   // what is shown
    QString _plain;  // the text property, shown when there is no stream
    std::optional<GrowingText> _stream;
    QList<Segment> _segments;
    QList<qreal> _bottoms;  // each row's bottom, valid up to _bottomsValid
    qsizetype _bottomsValid = 0;
    std::pair<int, int> _near{0, -1};  // first and last near row
    qreal _viewTop = -qInf();
    qreal _viewBottom = qInf();
    qsizetype _tailStart = 0;
    QFont _font;
    qreal _layoutWidth = 0;
    bool _linesCut = false;
};
