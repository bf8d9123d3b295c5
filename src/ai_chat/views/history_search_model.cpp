/*
 * Runs the history search and offers the hits to a QML list one page at a time. A new query resets
 * the model with its first page; after that the view asks canFetchMore and fetchMore as it
 * scrolls, and each further page starts from the id of the last hit held. Snippets are not stored
 * but cut from the message text when the view reads the role. Database exceptions are caught here,
 * so a failed search looks like one without results.
 */
#include "ai_chat/views/history_search_model.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <exception>

#include "app/storage/db/local_db.h"

Q_LOGGING_CATEGORY(lcHistorySearch, "xingyu.ai_chat.search")

namespace {

constexpr qsizetype kBefore = 24;  // characters of context before the match
constexpr qsizetype kLength = 90;  // characters shown in all

// Each whitespace character becomes one space and runs are not merged, so the text keeps its
// length.
QString oneLine(QString text) {
    for (QChar &c : text) {
        if (c.isSpace()) c = QLatin1Char(' ');
    }
    return text;
}

}  // namespace

HistorySearchModel::HistorySearchModel(AppServices services, QObject *parent)
    : QAbstractListModel(parent), _services(services) {}

int HistorySearchModel::rowCount(const QModelIndex &parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(_hits.size());
}

QVariant HistorySearchModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _hits.size()) return {};
    const MessageHit &hit = _hits.at(index.row());
    switch (role) {
        case TitleRole:
            return hit.workingSession ? kWorkingTitle : hit.sessionTitle;
        case DateRole:
            return QDateTime::fromMSecsSinceEpoch(hit.createAt).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        case SnippetRole:
            return snippet(hit.content, _query);
        case SessionIdRole:
            return hit.sessionId;
        case MessageIdRole:
            return hit.messageId;
        case GenerateIdRole:
            return hit.generateId;
        case CreateAtRole:
            return hit.createAt;
        case WorkingRole:
            return hit.workingSession;
        default:
            return {};
    }
}

QHash<int, QByteArray> HistorySearchModel::roleNames() const {
    return {{TitleRole, "title"},         {DateRole, "date"},           {SnippetRole, "snippet"},
            {SessionIdRole, "sessionId"}, {MessageIdRole, "messageId"}, {GenerateIdRole, "generateId"},
            {CreateAtRole, "createAt"},   {WorkingRole, "working"}};
}

// Reads the hits that come after the message id in before, for the current query. On an exception
// the empty result also makes both callers turn _more off, so the view stops asking.
QList<MessageHit> HistorySearchModel::page(qint64 before) const {
    try {
        return _services.db.messageSearch().find(_query, before);
    } catch (const std::exception &e) {
        qCWarning(lcHistorySearch) << "search failed:" << e.what();
        return {};
    }
}

void HistorySearchModel::setQuery(const QString &query) {
    if (query == _query) return;
    _query = query;
    emit queryChanged();
    beginResetModel();
    // The largest id stands for no limit, which makes this the newest page.
    _hits = page(std::numeric_limits<qint64>::max());
    // A full page is taken as a sign that more may follow. If the hits end exactly at a page
    // boundary, the next fetchMore gets an empty page and turns _more off.
    _more = _hits.size() == MessageSearch::kPageSize;
    try {
        _complete = _services.db.searchIndex().ready();
    } catch (const std::exception &) {
        // If the state of the index can't be read, the results count as complete, so the view
        // doesn't announce missing ones.
        _complete = true;
    }
    endResetModel();
    emit countChanged();
}

bool HistorySearchModel::canFetchMore(const QModelIndex &parent) const {
    return !parent.isValid() && _more;
}

void HistorySearchModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent) || _hits.isEmpty()) return;
    const QList<MessageHit> next = page(_hits.last().messageId);
    // Set before the early return and before the rows are announced, so a view that asks
    // canFetchMore during the insert gets the new answer.
    _more = next.size() == MessageSearch::kPageSize;
    if (next.isEmpty()) return;
    beginInsertRows({}, int(_hits.size()), int(_hits.size() + next.size() - 1));
    _hits.append(next);
    endInsertRows();
    emit countChanged();
}

QString HistorySearchModel::snippet(const QString &content, const QString &query) {
    const QString needle = query.trimmed();
    // A query of blanks alone counts as no match; indexOf with an empty needle would report a
    // match at 0.
    const qsizetype at = needle.isEmpty() ? -1 : content.indexOf(needle, 0, Qt::CaseInsensitive);
    if (at < 0) return oneLine(content.left(kLength)).toHtmlEscaped();
    // With a 5-character match at 100 in a text of 200, start is 76 and end is max(105, 166) =
    // 166, with an ellipsis on both sides. With the match at 10, start is 0 and the leading
    // ellipsis is left out.
    qsizetype start = std::max<qsizetype>(0, at - kBefore);
    // A cut between the two halves of a surrogate pair would leave a broken character, so the
    // start moves back by one, and the end below moves on by one.
    if (start > 0 && content.at(start).isLowSurrogate()) --start;
    // A long match is kept whole even past the usual length: 80 characters at 100 give end =
    // max(180, 166) = 180.
    qsizetype end = std::min(content.size(), std::max(at + needle.size(), start + kLength));
    if (end < content.size() && content.at(end).isLowSurrogate()) ++end;
    const qsizetype matchEnd = at + needle.size();
    QString out;
    if (start > 0) out += QStringLiteral("…");
    // The three pieces are escaped one by one after cutting. Escaping the whole text first would
    // shift the offsets, and escaping the finished string would destroy the mark tags.
    out += oneLine(content.mid(start, at - start)).toHtmlEscaped();
    out +=
        QStringLiteral("<mark>") + oneLine(content.mid(at, needle.size())).toHtmlEscaped() + QStringLiteral("</mark>");
    out += oneLine(content.mid(matchEnd, end - matchEnd)).toHtmlEscaped();
    if (end < content.size()) out += QStringLiteral("…");
    return out;
}

void HistorySearchModel::showInChat(int row) {
    if (row < 0 || row >= _hits.size()) return;
    const MessageHit &hit = _hits.at(row);
    emit chatMessageRequested(hit.messageId, hit.generateId, hit.createAt);
}
