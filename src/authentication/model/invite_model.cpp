#include "authentication/model/invite_model.h"

#include <QJsonArray>

#include "authentication/model/json_read.h"

using namespace json_read;

InviteUser InviteUser::fromJson(const QJsonObject &json) {
    return {str(json, "inviteeUserId"), str(json, "inviteTime"), str(json, "inviteePhoneNumber")};
}

QJsonObject InviteUser::toJson() const {
    return {{"inviteeUserId", userId}, {"inviteTime", inviteDate}, {"inviteePhoneNumber", inviteUserPhone}};
}

QString InviteUser::toString() const {
    return QStringLiteral("InviteUser{userId: %1, inviteDate: %2, inviteUserPhone: %3}")
        .arg(userId, inviteDate, inviteUserPhone);
}

InviteModel InviteModel::fromJson(const QJsonObject &json) {
    InviteModel m;
    m.descript = str(json, "descript");
    m.inviteDescript = str(json, "inviteDescript");
    m.myInviteCode = str(json, "myInviteCode");
    m.copyDescript = str(json, "copyDescript");
    for (const QJsonValue &v : array(json, "inviteUserList"))
        m.inviteUserList.append(InviteUser::fromJson(v.toObject()));
    m.lumoCoinVipAdd = integer(json, "lumoCoinVipAdd");
    return m;
}

QJsonObject InviteModel::toJson() const {
    QJsonArray users;
    for (const InviteUser &u : inviteUserList) users.append(u.toJson());
    return {{"descript", descript},         {"inviteDescript", inviteDescript}, {"myInviteCode", myInviteCode},
            {"copyDescript", copyDescript}, {"inviteUserList", users},          {"lumoCoinVipAdd", lumoCoinVipAdd}};
}
