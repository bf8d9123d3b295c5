#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A model service's refusal of the model itself (404 with code "model_not_found"): the model is
// not offered, which says nothing about the key. Told to the user as what it is, with the name.
namespace ModelRefusal {

// Whether an error body is that refusal (OpenAI's {"error": {"code": "model_not_found"}} or a
// compatible server's 404 naming the model as not found).
bool isModelNotFound(int status, const QByteArray &body);
// Whether a 400 body says the model does not exist ("Model Not Exist", "模型不存在", …), as some
// compatible services answer an unknown model.
bool namesMissingModel(const QByteArray &body);
// The model a refusal names ("The model `x` does not exist…"), "" when it names none.
QString modelNamed(const QByteArray &body);
// The notice for a model the service does not offer.
QString notice(const QString &model);

}  // namespace ModelRefusal
