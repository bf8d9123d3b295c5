#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// A failed backend call. code is the HTTP status when the server answered (0 when no answer
// arrived: connection failure or time-out); type is the backend's error type ("user_invalid_credentials").
class AppwriteException : public std::runtime_error {
public:
    explicit AppwriteException(QString message, int code = 0, QString type = {})
        : std::runtime_error(message.toStdString()),
          _message(std::move(message)),
          _code(code),
          _type(std::move(type)) {}

    QString message() const { return _message; }
    int code() const { return _code; }
    QString type() const { return _type; }
    bool hasCode() const { return _code != 0; }

    // The text form used in failure texts and uploads.
    QString toString() const {
        return QStringLiteral("AppwriteException: ") + _type + QStringLiteral(", ") + _message + QStringLiteral(" (") +
               QString::number(_code) + QStringLiteral(")");
    }

private:
    QString _message;
    int _code;
    QString _type;
};

// The text form of any failure caught while talking to the backend.
inline QString errorText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppwriteException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}
