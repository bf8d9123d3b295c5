#include "ai_chat/views/text_segments.h"

int TextSegments::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_segments.size());
}

QVariant TextSegments::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != SegmentRole)
        return {};
    const auto [start, length] = _segments.at(index.row());
    return _text.mid(start, length);
}

QHash<int, QByteArray> TextSegments::roleNames() const {
    return {{SegmentRole, "segment"}};
}

void TextSegments::setText(const QString &text) {
    if (text == _text) return;
    // Only a continuation keeps what is settled; anything else (a swap, an edit) starts over.
    const bool grows =
        text.size() > _text.size() && QStringView(text).left(_tailStart) == QStringView(_text).left(_tailStart);
    if (!grows && !_segments.isEmpty()) {
        beginResetModel();
        _segments.clear();
        _tailStart = 0;
        _text = text;
        endResetModel();
    } else {
        _text = text;
    }
    QList<std::pair<qsizetype, qsizetype>> settled;
    qsizetype start = _tailStart;
    for (qsizetype newline; (newline = _text.indexOf(u'\n', start + kSegmentMin)) >= 0; start = newline + 1)
        settled.append({start, newline - start});
    if (!settled.isEmpty()) {
        beginInsertRows({}, int(_segments.size()), int(_segments.size() + settled.size() - 1));
        _segments.append(settled);
        _tailStart = start;
        endInsertRows();
    }
    emit textChanged();
    emit tailChanged();
}
