#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/services.h"
#include "app/storage/db/message_search.h"
#include "components/views/qml_singleton.h"

// The history page's search: the messages of every session holding the query, newest first, a page
// at a time as the list scrolls. Each result has the session's title, the message's date and a
// snippet around the match, escaped, with the match between <mark> and </mark> for the view to
// style.
class HistorySearchModel : public QAbstractListModel, public QmlSingleton<HistorySearchModel> {
    Q_OBJECT
    QML_NAMED_ELEMENT(HistorySearch)
    QML_SINGLETON
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // False while the index is still being filled: results may then be missing.
    Q_PROPERTY(bool complete READ complete NOTIFY countChanged)
public:
    static inline const QString kWorkingTitle = QStringLiteral("当前对话");

    enum Role {
        TitleRole = Qt::UserRole + 1,
        DateRole,
        SnippetRole,
        SessionIdRole,
        MessageIdRole,
        GenerateIdRole,
        CreateAtRole,
        WorkingRole,
    };

    explicit HistorySearchModel(AppServices services, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    QString query() const { return _query; }
    // Searches again from the first page.
    void setQuery(const QString &query);
    int count() const { return int(_hits.size()); }
    bool complete() const { return _complete; }

    // The text around the first match of query in content (case folded), at most about 90
    // characters on one line, HTML-escaped, the match marked.
    static QString snippet(const QString &content, const QString &query);

    // A result in the working session was chosen: the chat page shows that message.
    Q_INVOKABLE void showInChat(int row);

signals:
    void queryChanged();
    void countChanged();
    // The home layouts answer it: the chat page comes up scrolled to the message.
    void chatMessageRequested(qint64 messageId, const QString &generateId, qint64 createAt);

private:
    QList<MessageHit> page(qint64 before) const;

    AppServices _services;
    QString _query;
    QList<MessageHit> _hits;
    bool _more = false;
    bool _complete = true;
};
