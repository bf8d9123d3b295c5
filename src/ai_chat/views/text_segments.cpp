#include "ai_chat/views/text_segments.h"

#include <QTextLayout>
#include <algorithm>

int TextSegments::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_segments.size());
}

QVariant TextSegments::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != SegmentRole && role != SegmentStartRole))
        return {};
    const auto [start, length] = _segments.at(index.row());
    return role == SegmentStartRole ? QVariant(int(start)) : QVariant(_text.mid(start, length));
}

QHash<int, QByteArray> TextSegments::roleNames() const {
    return {{SegmentRole, "segment"}, {SegmentStartRole, "segmentStart"}};
}

void TextSegments::setText(const QString &text) {
    _plain = text;
    if (!_stream) show(text);
}

void TextSegments::setStream(const QVariant &stream) {
    if (stream.metaType() != QMetaType::fromType<GrowingText>()) {
        if (!_stream) return;
        _stream.reset();
        emit streamChanged();
        show(_plain);
        return;
    }
    const GrowingText next = stream.value<GrowingText>();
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
    if (!grows && !_segments.isEmpty()) {
        beginResetModel();
        _segments.clear();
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
    const QList<std::pair<qsizetype, qsizetype>> settled = settle();
    if (!settled.isEmpty()) {
        beginInsertRows({}, int(_segments.size()), int(_segments.size() + settled.size() - 1));
        _segments.append(settled);
        endInsertRows();
    }
    emit textChanged();
    emit tailChanged();
}

QList<std::pair<qsizetype, qsizetype>> TextSegments::settle() {
    QList<std::pair<qsizetype, qsizetype>> settled;
    qsizetype start = _tailStart;
    for (qsizetype newline; (newline = _text.indexOf(u'\n', start + kSegmentMin)) >= 0; start = newline + 1)
        settled.append({start, newline - start});
    if (_layoutWidth > 0) {
        // Only what follows the settled text is searched: the text before may be long.
        const qsizetype paragraph = start + QStringView(_text).sliced(start).lastIndexOf(u'\n') + 1;
        if (_text.size() - paragraph > kSegmentMin) {
            const qsizetype cut = lastLineStart(paragraph);
            if (cut > start) {
                settled.append({start, cut - start});
                start = cut;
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
        line.setLineWidth(_layoutWidth);
        last = line.textStart();
    }
    layout.endLayout();
    return from + last;
}

void TextSegments::setFont(const QFont &font) {
    if (font == _font) return;
    _font = font;
    emit fontChanged();
    if (_linesCut) restart();
}

void TextSegments::setLayoutWidth(qreal width) {
    if (qFuzzyCompare(width, _layoutWidth)) return;
    _layoutWidth = width;
    emit layoutWidthChanged();
    if (_linesCut) restart();
}

void TextSegments::restart() {
    beginResetModel();
    _segments.clear();
    _tailStart = 0;
    _linesCut = false;
    _segments = settle();
    endResetModel();
    emit tailChanged();
}
