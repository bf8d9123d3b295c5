#pragma once

#include <QAbstractListModel>
#include <QList>

#include "authentication/model/auto_code_example_model.h"

// The spells of one gallery list keyed by md5, updated in place: a deleted card removes its row,
// a pinned card moves its row to the top, a changed spell changes its row; the model is reset
// never, so the cards that stay keep their delegates (and their web views).
class AutoCodeExampleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        Md5Role = Qt::UserRole + 1,
        TitleRole,
        ContentUrlRole,
        MainPromptRole,
        UserIdRole,
        UseModelRole,
        RoleCount,  // sentinel
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows to `list` with the fewest row operations.
    void setList(const QList<AutoCodeExample> &list);
    const QList<AutoCodeExample> &list() const { return _rows; }

private:
    QList<AutoCodeExample> _rows;
};
