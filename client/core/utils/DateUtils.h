#pragma once

#include <QString>

class DateUtils
{
public:
    DateUtils() = delete;

    // Milliseconds since 1970-01-01 UTC as local "yyyy-MM-dd HH:mm:ss"; "无效时间" when out of range.
    static QString formatUnixTimestamp(qint64 milliseconds);
};
