#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// A failed HTTP call: time-out, connection failure, cancel, or a non-success status. When the
// server answered, status and body carry its response.
class HttpError : public std::runtime_error {
public:
    enum class Kind { Timeout, Connection, Cancelled, Status };

    HttpError(Kind kind, QString message, int status = 0, QByteArray body = {});

    Kind kind() const { return _kind; }
    int status() const { return _status; }  // 0 when no response arrived
    const QByteArray &body() const { return _body; }
    bool hasResponse() const { return _status != 0; }
    QString message() const { return _message; }  // the error's text, never containing a secret
    QString responseText() const { return QString::fromUtf8(_body); }

private:
    Kind _kind;
    QString _message;
    int _status;
    QByteArray _body;
};
