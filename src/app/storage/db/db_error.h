#pragma once

#include <QString>
#include <stdexcept>

// A failed statement, open or migration. what() is the driver's own text; the statement text
// carries no values (every value is bound), so it is safe to keep for logs.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &driverText, QString statement = {})
        : std::runtime_error(driverText.toStdString()), _statement(std::move(statement)) {}

    QString driverText() const { return QString::fromStdString(what()); }
    const QString &statement() const { return _statement; }

private:
    QString _statement;
};
