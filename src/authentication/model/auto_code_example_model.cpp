/*
 * Converts a page of code examples to and from JSON, delegating each list element to
 * AutoCodeExample.
 */
#include "authentication/model/auto_code_example_model.h"

#include <QJsonArray>

#include "authentication/model/json_read.h"

using namespace json_read;

AutoCodeExample AutoCodeExample::fromJson(const QJsonObject &json) {
    // Values are matched by position, so keep this order in step with the struct.
    return {str(json, "userId"),     str(json, "title"), str(json, "contentUrl"),
            str(json, "mainPrompt"), str(json, "md5"),   str(json, "useModel")};
}

QJsonObject AutoCodeExample::toJson() const {
    return {{"userId", userId},         {"title", title}, {"contentUrl", contentUrl},
            {"mainPrompt", mainPrompt}, {"md5", md5},     {"useModel", useModel}};
}

AutoCodeExampleModel AutoCodeExampleModel::fromJson(const QJsonObject &json) {
    AutoCodeExampleModel m;
    // toObject() gives an empty object for an element of another type, so such an element still
    // adds an entry instead of being skipped.
    for (const QJsonValue &v : array(json, "autoCodeExampleList"))
        m.autoCodeExampleList.append(AutoCodeExample::fromJson(v.toObject()));
    // The size is taken from the JSON as sent, not computed from the list, so the two can differ.
    m.size = integer(json, "size");
    m.page = integer(json, "page");
    return m;
}

QJsonObject AutoCodeExampleModel::toJson() const {
    QJsonArray list;
    for (const AutoCodeExample &e : autoCodeExampleList) list.append(e.toJson());
    return {{"autoCodeExampleList", list}, {"size", size}, {"page", page}};
}
