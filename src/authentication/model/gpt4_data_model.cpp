#include "authentication/model/gpt4_data_model.h"

#include "authentication/model/json_read.h"

using namespace json_read;

GPT4DataModel GPT4DataModel::fromJson(const QJsonObject &json) {
    return {str(json, "key"),
            str(json, "url"),
            str(json, "securityUrl"),
            integer(json, "type", -1),
            integer(json, "lumoCoinTotalLimit", -1),
            integer(json, "lumoCoinLimit", -1),
            integer(json, "lumoCoinVipLimit", -1)};
}

QJsonObject GPT4DataModel::toJson() const {
    return {{"key", key},
            {"url", url},
            {"securityUrl", securityUrl},
            {"type", type},
            {"lumoCoinTotalLimit", lumoCoinTotalLimit},
            {"lumoCoinLimit", lumoCoinLimit},
            {"lumoCoinVipLimit", lumoCoinVipLimit}};
}
