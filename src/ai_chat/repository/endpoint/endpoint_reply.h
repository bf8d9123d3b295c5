#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "zhttp/http_error.h"
#include "zhttp/zhttp.h"

// Reading what a user's own service answered, in the user's words: the address, the key and the
// model each get their own message, with the service's own error text beside it.
namespace EndpointReply {

// The JSON object of a 2xx body; otherwise error says why (a web page, not JSON, an error object).
std::optional<QJsonObject> object(const HttpResponse &response, QString &error);
// A failed call: no answer (unreachable, time-out), a refused key, an unknown model (when model is
// given: the chat check), an address without the interface, or another status.
QString failure(const HttpError &error, const QString &model = {});
// The service's own words in an error body (error.message, an error text, message, detail).
QString serviceMessage(const QByteArray &body);

inline const QString kHtmlText = QStringLiteral("接口地址返回的是网页，不是接口数据，请检查地址（通常以 /v1 结尾）");
inline const QString kNotJsonText = QStringLiteral("接口返回的内容不是 JSON，请检查接口地址是否正确");
inline const QString kChooseModelText = QStringLiteral("请在「密钥设置」中重新选择模型。");

}  // namespace EndpointReply
