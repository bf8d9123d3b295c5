/*
 * Converts backend data between JSON and plain structs: coin balances, model access data, storage
 * credentials, invitations and code examples. Reading goes through the json_read helpers and
 * writing builds a QJsonObject directly. The models that hold lists convert their elements with
 * the element type's own fromJson and toJson, so a changed element key needs an edit only there.
 */
#include <QJsonArray>

#include "authentication/model/aliyun_oss_model.h"
#include "authentication/model/auto_code_example_model.h"
#include "authentication/model/gpt4_data_model.h"
#include "authentication/model/invite_model.h"
#include "authentication/model/json_read.h"
#include "authentication/model/lumo_coin_model.h"

using namespace json_read;

LumoCoinModel LumoCoinModel::fromJson(const QJsonObject &json) {
    // Values are matched by position; swapping the two coin balances would still compile and
    // silently exchange them.
    return {str(json, "documentId"), integer(json, "dayLumoCoin"), integer(json, "vipLumoCoin"),
            boolean(json, "isFull")};
}

QJsonObject LumoCoinModel::toJson() const {
    return {{"documentId", documentId}, {"dayLumoCoin", dayLumoCoin}, {"vipLumoCoin", vipLumoCoin}, {"isFull", isFull}};
}

GPT4DataModel GPT4DataModel::fromJson(const QJsonObject &json) {
    // The four numbers pass -1 to integer(), unlike the other integers read in this file, so keep
    // that argument when fields are added or moved.
    return {str(json, "key"),
            str(json, "url"),
            str(json, "securityUrl"),
            integer(json, "type", -1),
            integer(json, "lumoCoinTotalLimit", -1),
            integer(json, "lumoCoinLimit", -1),
            integer(json, "lumoCoinVipLimit", -1)};
}

QJsonObject GPT4DataModel::toJson() const {
    // The key is written out in plain form, so treat the resulting object as a secret too.
    return {{"key", key},
            {"url", url},
            {"securityUrl", securityUrl},
            {"type", type},
            {"lumoCoinTotalLimit", lumoCoinTotalLimit},
            {"lumoCoinLimit", lumoCoinLimit},
            {"lumoCoinVipLimit", lumoCoinVipLimit}};
}

AliyunOSSModel AliyunOSSModel::fromJson(const QJsonObject &json) {
    // Six strings in a row are matched by position, so the compiler cannot notice a wrong order.
    return {str(json, "accessKeyId"), str(json, "accessKeySecret"), str(json, "securityToken"),
            str(json, "expiration"),  str(json, "ossEndpoint"),     str(json, "bucketName")};
}

QJsonObject AliyunOSSModel::toJson() const {
    // The result contains the access secret and the token, so the rule against logging the struct
    // covers this object as well.
    return {{"accessKeyId", accessKeyId}, {"accessKeySecret", accessKeySecret}, {"securityToken", securityToken},
            {"expiration", expiration},   {"ossEndpoint", ossEndpoint},         {"bucketName", bucketName}};
}

InviteUser InviteUser::fromJson(const QJsonObject &json) {
    // The JSON names differ from the members: "inviteeUserId" fills userId, "inviteTime" fills
    // inviteDate and "inviteePhoneNumber" fills inviteUserPhone. toJson uses the same three pairs,
    // and both sides must change together.
    return {str(json, "inviteeUserId"), str(json, "inviteTime"), str(json, "inviteePhoneNumber")};
}

QJsonObject InviteUser::toJson() const {
    return {{"inviteeUserId", userId}, {"inviteTime", inviteDate}, {"inviteePhoneNumber", inviteUserPhone}};
}

QString InviteUser::toString() const {
    // The three-argument arg() replaces all markers in one pass, so a value that itself contains
    // "%2" stays as it is. The text includes the phone number.
    return QStringLiteral("InviteUser{userId: %1, inviteDate: %2, inviteUserPhone: %3}")
        .arg(userId, inviteDate, inviteUserPhone);
}

InviteModel InviteModel::fromJson(const QJsonObject &json) {
    InviteModel m;
    m.descript = str(json, "descript");
    m.inviteDescript = str(json, "inviteDescript");
    m.myInviteCode = str(json, "myInviteCode");
    m.copyDescript = str(json, "copyDescript");
    // List order is kept, and an element that is not an object is read as an empty one rather than
    // dropped, so the count matches the array's.
    for (const QJsonValue &v : array(json, "inviteUserList"))
        m.inviteUserList.append(InviteUser::fromJson(v.toObject()));
    m.lumoCoinVipAdd = integer(json, "lumoCoinVipAdd");
    return m;
}

QJsonObject InviteModel::toJson() const {
    // The users are converted first because the object below takes the finished array as a value.
    QJsonArray users;
    for (const InviteUser &u : inviteUserList) users.append(u.toJson());
    return {{"descript", descript},         {"inviteDescript", inviteDescript}, {"myInviteCode", myInviteCode},
            {"copyDescript", copyDescript}, {"inviteUserList", users},          {"lumoCoinVipAdd", lumoCoinVipAdd}};
}

AutoCodeExample AutoCodeExample::fromJson(const QJsonObject &json) {
    // All six values are strings matched by position, so a new field has to go in at its place in
    // the struct.
    return {str(json, "userId"),     str(json, "title"), str(json, "contentUrl"),
            str(json, "mainPrompt"), str(json, "md5"),   str(json, "useModel")};
}

QJsonObject AutoCodeExample::toJson() const {
    return {{"userId", userId},         {"title", title}, {"contentUrl", contentUrl},
            {"mainPrompt", mainPrompt}, {"md5", md5},     {"useModel", useModel}};
}

AutoCodeExampleModel AutoCodeExampleModel::fromJson(const QJsonObject &json) {
    AutoCodeExampleModel m;
    // Non-object elements become entries read from an empty object, as in the invite list.
    for (const QJsonValue &v : array(json, "autoCodeExampleList"))
        m.autoCodeExampleList.append(AutoCodeExample::fromJson(v.toObject()));
    // Size and page are copied from the JSON and do not depend on how many examples were read.
    m.size = integer(json, "size");
    m.page = integer(json, "page");
    return m;
}

QJsonObject AutoCodeExampleModel::toJson() const {
    QJsonArray list;
    for (const AutoCodeExample &e : autoCodeExampleList) list.append(e.toJson());
    // Writes the stored size, not the list's length, so code that edits the list must update size
    // itself.
    return {{"autoCodeExampleList", list}, {"size", size}, {"page", page}};
}
