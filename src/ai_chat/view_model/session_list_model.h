#pragma once

#include <QAbstractListModel>
#include <QList>

#include "ai_chat/model/ai_chat_state.h"

class AiChatBloc;

// The saved sessions as the history page lists them: the chat state's sessions without the first
// one (the working session), in the state's order. Follows the controller: a rename changes one
// row, a delete removes rows, anything else (import, clear, a new save) resets the list.
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        DescriptionRole,
        TimeRole,   // create_at as DateParser::commonDate2Str shows it
        RoleCount,  // sentinel
    };

    explicit SessionListModel(AiChatBloc *bloc, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<SessionPo> &sessions() const { return _sessions; }
    // The row's session id; -1 for a row that is not there.
    Q_INVOKABLE qint64 sessionId(int row) const;

private:
    void onState(const AiChatState &previous, const AiChatState &current);
    static QList<SessionPo> saved(const AiChatState &state);

    QList<SessionPo> _sessions;
};
