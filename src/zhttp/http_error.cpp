/*
 * Fills the error; the base copies the message before _message takes it over.
 */
#include "zhttp/http_error.h"

HttpError::HttpError(Kind kind, QString message, int status, QByteArray body)
    : std::runtime_error(message.toStdString()),
      _kind(kind),
      _message(std::move(message)),
      _status(status),
      _body(std::move(body)) {}
