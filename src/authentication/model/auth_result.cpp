/*
 * Copies a login result with selected changes and converts it to and from its stored JSON form,
 * where only the user id is mandatory.
 */
#include "authentication/model/auth_result.h"

#include <stdexcept>

#include "authentication/model/json_read.h"

using namespace json_read;

AuthResult AuthResult::copyWith(const Changes &c) const {
    AuthResult r = *this;
    // Presence decides, not the value: a change holding 0 or an empty string still overwrites,
    // while an unset one keeps the old value.
    if (c.roleId) r.roleId = *c.roleId;
    if (c.coinVip) r.coinVip = *c.coinVip;
    if (c.avatar) r.avatar = *c.avatar;
    if (c.enableGPT4) r.enableGPT4 = *c.enableGPT4;
    if (c.username) r.username = *c.username;
    return r;
}

AuthResult AuthResult::fromJson(const QJsonObject &json) {
    // An empty string passes this check; a missing, null or numeric userId throws before any field
    // is read.
    if (!json.value(QLatin1String("userId")).isString())
        throw std::invalid_argument("stored login result has no userId");
    AuthResult r;
    r.userId = str(json, "userId");
    r.username = str(json, "username");
    r.roleId = integer(json, "roleId");
    r.coinVip = integer(json, "coinVip");
    r.expiresIn = integer(json, "expiresIn");
    r.avatar = str(json, "avatar");
    r.nickName = str(json, "nickName");
    r.email = str(json, "email");
    r.phoneNo = str(json, "phoneNo");
    r.enableGPT4 = boolean(json, "enableGPT4");
    return r;
}

QJsonObject AuthResult::toJson() const {
    // Keys must match those fromJson reads, or a stored login loses the field when it is restored.
    return {{"userId", userId},       {"username", username},    {"roleId", roleId},     {"coinVip", coinVip},
            {"expiresIn", expiresIn}, {"avatar", avatar},        {"nickName", nickName}, {"email", email},
            {"phoneNo", phoneNo},     {"enableGPT4", enableGPT4}};
}
