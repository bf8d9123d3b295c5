#pragma once

#include <QDateTime>
#include <QString>

class DateParser {
public:
    // "yyyy年MM月dd日" in local time, e.g. 2023年08月10日.
    static QString commonDate2Str(const QDateTime &date);
};
