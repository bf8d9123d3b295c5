#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include "ai_chat/model/message.h"
#include "ai_chat/view_model/chat_item_roles.h"

// One saved session's messages, read-only, as its page shows them, with the page's own select
// mode: the selected positions in order of selection, "取消(n/20)" and the messages for a picture
// in ascending order. The chat items' roles: isLast and isLastReal are always false and head and
// end always empty, since a saved session has no regenerate, edit or tips.
class HistoryChatModel : public QAbstractListModel, public ChatItemRoles {
    Q_OBJECT
public:
    explicit HistoryChatModel(QObject *parent = nullptr);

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
