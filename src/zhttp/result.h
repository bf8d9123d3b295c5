/*
 * Carries the outcome of an operation as a value instead of an exception. ok() fills data and sets
 * status, error() leaves data empty, and toString() renders either through dataText().
 */
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <concepts>
#include <optional>
#include <type_traits>

// How a Result's data reads in the text form.
namespace result_detail {
template <typename T>
QString dataText(const T &v) {
    // The order of the branches matters: bool also counts as arithmetic, so a later test would
    // print true as 1.
    if constexpr (std::is_same_v<T, QString>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_arithmetic_v<T>) {
        return QString::number(v);
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
    } else if constexpr (requires { v.toString(); }) {
        return v.toString();
    } else {
        // A fixed text keeps toString() compiling for types that have no text form of their own.
        return QStringLiteral("Instance of data");
    }
}
}  // namespace result_detail

// The success-or-failure envelope that repository operations hand to controllers.
template <typename T>
struct Result {
    // Empty differs from a held false or 0, which are real answers.
    std::optional<T> data;
    bool status = false;
    QString msg;

    static Result ok(T value, QString message = QStringLiteral("请求成功")) {
        return Result{std::move(value), true, std::move(message)};
    }
    static Result error(QString message) { return Result{std::nullopt, false, std::move(message)}; }

    QString toString() const {
        // Result<bool>::ok(true, "done") reads RepResult{data: true, status: true, msg:done}.
        const QString d = data ? result_detail::dataText(*data) : QStringLiteral("null");
        return QStringLiteral("RepResult{data: ") + d + QStringLiteral(", status: ") +
               (status ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", msg:") + msg +
               QStringLiteral("}");
    }
};
