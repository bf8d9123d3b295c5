#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

struct InviteUser {
    QString userId;           // "inviteeUserId"
    QString inviteDate;       // "inviteTime"
    QString inviteUserPhone;  // "inviteePhoneNumber"

    static InviteUser fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const InviteUser &) const = default;
};

// The invitation page: texts, the user's own code, the people invited and the reward.
struct InviteModel {
    QString descript;
    QString inviteDescript;
    QString myInviteCode;
    QString copyDescript;
    QList<InviteUser> inviteUserList;
    qint64 lumoCoinVipAdd = 0;

    static InviteModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const InviteModel &) const = default;
};
