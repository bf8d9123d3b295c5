#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "ai_chat/view_model/chat_item_roles.h"
#include "ai_chat/model/ai_chat_state.h"
#include "app/services.h"
#include "components/views/qml_singleton.h"

class AiChatBloc;

// The working conversation as a list model keyed by generateId. A streamed piece changes one row
// (dataChanged on that index), a new message inserts one row; the model is reset only when a whole
// conversation is swapped. It also drives the typing effect with one 60 ms timer for the whole list:
// a system message in `typing` grows by 20 UTF-16 units per tick and reports done when complete;
// a complete answer in `typing` is reported done at once.
class MessageListModel : public QAbstractListModel, public ChatItemRoles, public QmlSingleton<MessageListModel> {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatMessages)
    QML_SINGLETON
public:
    static constexpr int kTypingTickMs = 60;
    static constexpr int kTypingStep = 20;

    MessageListModel(AppServices services, AiChatBloc *bloc, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row's message as the context menu acts on it.
    Q_INVOKABLE void select(int row);
    // "多选" of the item menu: select mode with this row selected.
    Q_INVOKABLE void startSelect(int row);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE QString text(int row) const;
    // The page-generation requirement a page answer at row answers.
    Q_INVOKABLE QString requirement(int row) const;
    // The row of a stored message (a search result), -1 when the conversation no longer has it.
    Q_INVOKABLE int rowOf(qint64 id, const QString &generateId, qint64 createAt) const;
    Q_INVOKABLE QString generateIdAt(int row) const { return row >= 0 && row < _ids.size() ? _ids.at(row) : QString(); }

private:
    void onState(const AiChatState &previous, const AiChatState &current);
    // Rows that started typing out: every row after a general change, one row after a piece.
    void syncTyping(qsizetype from, qsizetype to);
    void tick();
    const MessageList &messages() const;
    const Message &header(qsizetype row) const;
    qsizetype lastRealRow() const;
    // The tip above or under a finished last answer, drawn once while it stays the last.
    std::pair<QString, QString> decoration(const Message &m) const;

    AppServices _services;
    AiChatBloc *_bloc;
    QStringList _ids;
    QHash<QString, int> _typed;                                        // generateId → UTF-16 units shown
    mutable QHash<QString, std::pair<QString, QString>> _decorations;  // generateId → (head, end)
    QTimer _typing;
};
