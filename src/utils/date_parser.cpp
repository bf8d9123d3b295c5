/*
 * Formats dates for display; an invalid date gives an empty string.
 */
#include "utils/date_parser.h"

QString DateParser::commonDate2Str(const QDateTime &date) {
    if (!date.isValid()) return {};
    return date.toLocalTime().toString(QStringLiteral("yyyy年MM月dd日"));
}
