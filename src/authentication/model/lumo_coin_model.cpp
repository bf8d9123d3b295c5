#include "authentication/model/lumo_coin_model.h"

#include "authentication/model/json_read.h"

using namespace json_read;

LumoCoinModel LumoCoinModel::fromJson(const QJsonObject &json) {
    return {str(json, "documentId"), integer(json, "dayLumoCoin"), integer(json, "vipLumoCoin"),
            boolean(json, "isFull")};
}

QJsonObject LumoCoinModel::toJson() const {
    return {{"documentId", documentId}, {"dayLumoCoin", dayLumoCoin}, {"vipLumoCoin", vipLumoCoin}, {"isFull", isFull}};
}
