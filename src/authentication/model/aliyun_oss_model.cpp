/*
 * Converts the storage credentials to and from JSON under identical key names.
 */
#include "authentication/model/aliyun_oss_model.h"

#include "authentication/model/json_read.h"

using namespace json_read;

AliyunOSSModel AliyunOSSModel::fromJson(const QJsonObject &json) {
    // Values fill the struct by position, so this order must follow the member declarations; two
    // swapped strings would still compile.
    return {str(json, "accessKeyId"), str(json, "accessKeySecret"), str(json, "securityToken"),
            str(json, "expiration"),  str(json, "ossEndpoint"),     str(json, "bucketName")};
}

QJsonObject AliyunOSSModel::toJson() const {
    return {{"accessKeyId", accessKeyId}, {"accessKeySecret", accessKeySecret}, {"securityToken", securityToken},
            {"expiration", expiration},   {"ossEndpoint", ossEndpoint},         {"bucketName", bucketName}};
}
