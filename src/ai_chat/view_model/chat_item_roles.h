#pragma once

#include <QByteArray>
#include <QHash>
#include <Qt>

// The roles a chat item (ChatItem.qml) reads. The live conversation and a saved session's page
// both provide them, so one item draws both lists.
struct ChatItemRoles {
    enum Role {
        GenerateIdRole = Qt::UserRole + 1,
        TypeRole,
        StatusRole,
        SubTypeRole,
        ContentRole,  // what the item shows now (typed so far for a message that types out)
        CostRole,
        MultipleRole,
        SelectedRole,
        IsLastRole,
        IsLastRealRole,  // the newest question or answer: where "重新生成" and "手动修改" go
        HeadRole,        // a finished last answer: the tip shown above it ("" for none)
        EndRole,         // … or under it, when there is no tip above
        CardPageRole,    // a finished generated-page answer: the local page a phone shows inline ("" otherwise)
        StreamRole,      // an answer still streaming: its GrowingText (content is then only read once)
        NotStoredRole,   // shown but refused by the store: the row says it was not saved
        RoleCount,       // sentinel
    };

    static QHash<int, QByteArray> chatItemRoleNames() {
        return {{GenerateIdRole, "generateId"}, {TypeRole, "type"},         {StatusRole, "status"},
                {SubTypeRole, "subType"},       {ContentRole, "content"},   {CostRole, "cost"},
                {MultipleRole, "multiple"},     {SelectedRole, "selected"}, {IsLastRole, "isLast"},
                {IsLastRealRole, "isLastReal"}, {HeadRole, "head"},         {EndRole, "end"},
                {CardPageRole, "cardPage"},     {StreamRole, "stream"},     {NotStoredRole, "notStored"}};
    }
};
