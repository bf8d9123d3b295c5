#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QCoroTask>

#include "ai_chat/model/message.h"

// One saved session's messages, read-only, as its page shows them, with the page's own select
// mode: the selected positions in order of selection, "取消(n/20)" and the messages for a picture
// in ascending order. Roles match the chat page's list, so the same items draw both.
class HistoryChatModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        GenerateIdRole = Qt::UserRole + 1,
        TypeRole,
        StatusRole,
        SubTypeRole,
        ContentRole,
        CostRole,
        MultipleRole,
        SelectedRole,
        IsLastRole,  // always false: no regenerate or edit on a saved session
        IsLastRealRole,  // always false
        HeadRole,        // always "": no prompt texts around a saved answer
        EndRole,         // always ""
        CardPageRole,    // a generated-page answer: the local page a phone shows inline
        RoleCount,  // sentinel
    };

    explicit HistoryChatModel(QObject *parent = nullptr);

    // Loads the stored session once (ordered by create_at), without the plain greetings.
    QCoro::Task<> load(qint64 sessionId);
    void setMessages(QList<Message> messages);
    // Stored messages as the page shows them: system messages of sub-type 0 dropped, every one
    // else with status success.
    static QList<Message> visible(const QList<Message> &stored);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Message> &messages() const { return _messages; }
    bool selectMode() const { return _selectMode; }
    const QList<int> &selects() const { return _selects; }
    // "取消(" + number selected + "/20)".
    QString cancelText() const;
    // The selected messages in ascending order of position.
    QList<Message> selectedMessages() const;
    // A page-generation session: any message with a sub-type.
    bool isAutoCodeSession() const;

    // Select mode on; the row is unselected when selected, else added.
    void select(int row);
    // Empties the selection and leaves select mode.
    void cancelSelect();
    QString text(int row) const;

signals:
    void selectionChanged();

private:
    QList<Message> _messages;
    QList<int> _selects;
    bool _selectMode = false;
};
