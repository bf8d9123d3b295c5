/*
 * Splits a long text into settled rows and a tail, and tracks which rows meet the view. Plain text
 * enters through show() and streamed text may be appended directly; both end in grown(), which
 * settles what it can, measures the new segments and inserts them as rows. Row heights feed
 * cumulative bottoms, from which nearRange() finds the visible rows by binary search. Any change
 * of heights must therefore lower _bottomsValid before the range is computed again.
 */
#include "ai_chat/views/text_segments.h"

#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <utility>

int TextSegments::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_segments.size());
}

QVariant TextSegments::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Segment &segment = _segments.at(index.row());
    switch (role) {
        case SegmentRole:
            return _text.mid(segment.start, segment.length);
        case SegmentStartRole:
            return int(segment.start);
        case SegmentLengthRole:
            return int(segment.length);
        case SegmentHeightRole:
            return segment.height;
        case SegmentWidthRole:
            return segment.width;
        case NearRole:
            return index.row() >= _near.first && index.row() <= _near.second;
        default:
            return {};
    }
}

QHash<int, QByteArray> TextSegments::roleNames() const {
    return {{SegmentRole, "segment"},
            {SegmentStartRole, "segmentStart"},
            {SegmentLengthRole, "segmentLength"},
            {SegmentHeightRole, "segmentHeight"},
            {SegmentWidthRole, "segmentWidth"},
            {NearRole, "near"}};
}

QString TextSegments::segmentText(int row) const {
    if (row < 0 || row >= _segments.size()) return {};
    return _text.mid(_segments.at(row).start, _segments.at(row).length);
}

void TextSegments::setText(const QString &text) {
    // Kept even while a stream is shown, because setStream() falls back to it when the stream is
    // cleared.
    _plain = text;
    if (!_stream) show(text);
}

void TextSegments::setStream(const QVariant &stream) {
    if (stream.metaType() != QMetaType::fromType<GrowingText>()) {
        if (!_stream) return;
        _stream.reset();
        emit streamChanged();
        // If the final text is longer than the streamed one and agrees with its settled part,
        // show() keeps the rows.
        show(_plain);
        return;
    }
    const GrowingText next = stream.value<GrowingText>();
    // Has to be computed before _stream is replaced. The size check makes _text.size() a valid
    // offset into the new text: with 1500 units shown and 1530 arriving, only the last 30 are
    // appended.
    const bool continues = _stream && next.extends(*_stream) && _text.size() == _stream->size();
    _stream = next;
    emit streamChanged();
    if (!continues) {
        show(next.view().toString());
    } else if (next.size() > _text.size()) {
        _text.append(next.view().sliced(_text.size()));
        grown();
    }
}

void TextSegments::show(const QString &text) {
    if (text == _text) return;
    // Only a continuation keeps what is settled; anything else (a swap, an edit) starts over.
    const bool grows =
        text.size() > _text.size() && QStringView(text).left(_tailStart) == QStringView(_text).left(_tailStart);
    // Without rows _tailStart is still 0, so the text can be swapped without a reset. With rows,
    // text and offsets must change inside the same reset, since the rows point into _text.
    if (!grows && !_segments.isEmpty()) {
        beginResetModel();
        _segments.clear();
        _bottomsValid = 0;
        _near = {0, -1};
        _tailStart = 0;
        _linesCut = false;
        _text = text;
        endResetModel();
    } else {
        _text = text;
    }
    grown();
}

void TextSegments::grown() {
    const QList<Segment> settled = placed(settle());
    if (!settled.isEmpty()) {
        const int rows = int(_segments.size());
        beginInsertRows({}, rows, int(rows + settled.size() - 1));
        _segments.append(settled);
        // The range is updated before endInsertRows(), so items created by the insertion already
        // read the right `near`. Only the old rows, those below `rows`, then need to be told.
        const std::pair<int, int> was = std::exchange(_near, nearRange());
        endInsertRows();
        tellNear(was, rows);
    }
    emit textChanged();
    emit tailChanged();
}

QList<std::pair<qsizetype, qsizetype>> TextSegments::settle() {
    QList<std::pair<qsizetype, qsizetype>> settled;
    qsizetype start = _tailStart;
    // With a start of 0 and newlines at 500 and 1500, the search begins at 1024: the first newline
    // stays inside, the segment is {0, 1500} and the next start is 1501.
    for (qsizetype newline; (newline = _text.indexOf(u'\n', start + kSegmentMin)) >= 0; start = newline + 1)
        settled.append({start, newline - start});
    if (_layoutWidth > 0) {
        // Only what follows the settled text is searched: the text before may be long.
        const qsizetype paragraph = start + QStringView(_text).sliced(start).lastIndexOf(u'\n') + 1;
        // Without a newline lastIndexOf() gives -1, so the paragraph begins at start itself.
        if (_text.size() - paragraph > kSegmentMin) {
            const qsizetype cut = lastLineStart(paragraph);
            // Fails when the paragraph is a single line beginning at start, which leaves nothing
            // to settle. Otherwise, 1100 units whose last line begins at 1060 give the segment {0,
            // 1060} and a tail of 40; no character is dropped at such a cut.
            if (cut > start) {
                settled.append({start, cut - start});
                start = cut;
                // Remembers that these cuts depend on font and width, so relayout() has to cut
                // again instead of only measuring.
                _linesCut = true;
            }
        }
    }
    _tailStart = start;
    return settled;
}

qsizetype TextSegments::lastLineStart(qsizetype from) const {
    // The text items wrap plain text at word boundaries, or anywhere when a word is too long.
    QTextLayout layout(_text.mid(from), _font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qsizetype last = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before the line's
        // start is used and the next line is created.
        line.setLineWidth(_layoutWidth);
        last = line.textStart();
    }
    layout.endLayout();
    // The layout knows only the paragraph, so its offset is moved back into the whole text.
    return from + last;
}

void TextSegments::setFont(const QFont &font) {
    if (font == _font) return;
    _font = font;
    emit fontChanged();
    relayout();
}

void TextSegments::setLayoutWidth(qreal width) {
    if (qFuzzyCompare(width, _layoutWidth)) return;
    _layoutWidth = width;
    emit layoutWidthChanged();
    relayout();
}

void TextSegments::relayout() {
    if (_linesCut) return restart();
    if (_segments.isEmpty()) return;
    // Cuts at newlines hold at any width, so only the sizes change. Heights measured by items are
    // replaced by estimates here.
    for (Segment &segment : _segments) estimate(segment);
    _bottomsValid = 0;
    emit dataChanged(index(0), index(int(_segments.size()) - 1), {SegmentHeightRole, SegmentWidthRole});
    // The exchange hands tellNear() the old range while _near already holds the new one.
    tellNear(std::exchange(_near, nearRange()), int(_segments.size()));
}

void TextSegments::restart() {
    beginResetModel();
    _segments.clear();
    // settle() continues from _tailStart and may set _linesCut again, so both are cleared before
    // it runs.
    _tailStart = 0;
    _linesCut = false;
    _segments = placed(settle());
    _bottomsValid = 0;
    _near = nearRange();
    endResetModel();
    emit tailChanged();
}

// Segments end before a newline and hold no other break than their own newlines.
void TextSegments::estimate(Segment &segment) const {
    QString text = _text.mid(segment.start, segment.length);
    // QTextLayout does not break a line at "\n", only at a line separator. The replacement is made
    // in a copy, so _text keeps its newlines.
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, _font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    qreal width = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (_layoutWidth > 0) line.setLineWidth(_layoutWidth);
        height += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    segment.height = std::ceil(height);
    segment.width = std::ceil(width);
}

QList<TextSegments::Segment> TextSegments::placed(const QList<std::pair<qsizetype, qsizetype>> &cuts) const {
    QList<Segment> segments;
    segments.reserve(cuts.size());
    for (const auto &[start, length] : cuts) {
        segments.append({start, length});
        // Measured before the rows are inserted, so a view never reads a new row without its
        // height.
        estimate(segments.last());
    }
    return segments;
}

void TextSegments::setMeasuredHeight(int row, qreal height) {
    // The tolerance ends the exchange with the item: reporting the same height again signals
    // nothing.
    if (row < 0 || row >= _segments.size() || qAbs(_segments[row].height - height) < 0.01) return;
    _segments[row].height = height;
    // Bottoms before this row still hold; its own and the later ones are summed again in
    // nearRange().
    _bottomsValid = std::min(_bottomsValid, qsizetype(row));
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {SegmentHeightRole});
    tellNear(std::exchange(_near, nearRange()), int(_segments.size()));
}

void TextSegments::setViewTop(qreal top) {
    // Movements under half a unit are ignored; the infinite default lets the first finite value
    // through.
    if (qAbs(top - _viewTop) < 0.5) return;
    _viewTop = top;
    emit viewChanged();
    tellNear(std::exchange(_near, nearRange()), int(_segments.size()));
}

void TextSegments::setViewBottom(qreal bottom) {
    if (qAbs(bottom - _viewBottom) < 0.5) return;
    _viewBottom = bottom;
    emit viewChanged();
    tellNear(std::exchange(_near, nearRange()), int(_segments.size()));
}

std::pair<int, int> TextSegments::nearRange() {
    // Only the rows after the first changed height are added up again.
    _bottoms.resize(_segments.size());
    for (qsizetype i = _bottomsValid; i < _segments.size(); ++i)
        _bottoms[i] = (i > 0 ? _bottoms[i - 1] : 0) + _segments[i].height;
    _bottomsValid = _segments.size();
    // With three rows of height 100 the bottoms are 100, 200, 300. A view from 150 to 250 gives
    // first 1 and last 2. A row that only touches the view's edge is not near. Both searches need
    // bottoms in ascending order, so heights must not be negative.
    const auto first = std::upper_bound(_bottoms.cbegin(), _bottoms.cend(), _viewTop) - _bottoms.cbegin();
    // A row is near while its top (the bottom before it) is above the view's bottom.
    const auto above = std::lower_bound(_bottoms.cbegin(), _bottoms.cend(), _viewBottom) - _bottoms.cbegin();
    // Without rows this gives -1, and a view that ends at or above 0 also has no near row; first >
    // last means an empty range.
    const qsizetype last = _viewBottom > 0 ? std::min(above, _segments.size() - 1) : -1;
    return {int(first), int(last)};
}

void TextSegments::tellNear(std::pair<int, int> was, int rows) {
    if (_near == was) return;
    const auto tell = [&](int from, int to) {
        to = std::min(to, rows - 1);
        if (from <= to) emit dataChanged(index(from), index(to), {NearRole});
    };
    // If either range is empty or they do not overlap, both are told whole; tell() skips the empty
    // one.
    if (was.first > was.second || _near.first > _near.second || was.second < _near.first || _near.second < was.first) {
        tell(was.first, was.second);
        tell(_near.first, _near.second);
        return;
    }
    // Overlapping ranges differ only at their ends: from {2, 5} to {3, 7}, row 2 and rows 6 to 7
    // are told, while 3 to 5 stay silent.
    tell(std::min(was.first, _near.first), std::max(was.first, _near.first) - 1);
    tell(std::min(was.second, _near.second) + 1, std::max(was.second, _near.second));
}
