/*
 * Converts between millisecond Instants, Shanghai calendar Days counted from the epoch, and civil
 * dates, date keys and display text. Every step from instant to day adds the Shanghai offset and
 * then floors, so days begin at local midnight and instants before the epoch fall on the correct
 * earlier day.
 */
#include "ledger/time.h"

#include <cstdio>

namespace ledger {

namespace {

// Rounds toward negative infinity: -1 ms divided by one day gives -1, where plain division gives
// 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

Day shanghaiDay(Instant t)
{
    return static_cast<Day>(floorDiv(t + kShanghaiOffsetMs, kMsPerDay));
}

Instant startOfDay(Day d)
{
    // Inverse of shanghaiDay: returns the instant of the local midnight that starts day d.
    return static_cast<Instant>(d) * kMsPerDay - kShanghaiOffsetMs;
}

// Civil-calendar conversions after H. Hinnant's public-domain algorithms (proleptic Gregorian).
Day dayFromCivil(int year, int month, int day)
{
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months are counted from March so that the leap day is the last day of the shifted year; this
    // is why January and February borrow the previous year above.
    const unsigned mp = static_cast<unsigned>(month > 2 ? month - 3 : month + 9);
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<Day>(era * 146097 + static_cast<int>(doe) - 719468);
}

CivilDate civilFromDay(Day d)
{
    const int z = d + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned dayOfMonth = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int year = static_cast<int>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, static_cast<int>(month), static_cast<int>(dayOfMonth)};
}

int dateKey(Day d)
{
    const CivilDate c = civilFromDay(d);
    return c.year * 10000 + c.month * 100 + c.day;
}

int monthKey(Day d)
{
    const CivilDate c = civilFromDay(d);
    return c.year * 100 + c.month;
}

std::optional<Day> dayFromDateKey(int key)
{
    // Splits a yyyymmdd key; daysInMonth checks the day, so the 29th of month 2 passes only in
    // leap years.
    const int year = key / 10000;
    const int month = key / 100 % 100;
    const int day = key % 100;
    if (key <= 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return dayFromCivil(year, month, day);
}

int weekday(Day d)
{
    // 1970-01-01 was a Thursday.
    const int w = (d + 4) % 7;
    // % keeps the sign of the dividend, so days before the epoch need the +7. Results run from 0
    // for Sunday to 6 for Saturday.
    return w < 0 ? w + 7 : w;
}

bool isWeekday(Day d)
{
    const int w = weekday(d);
    return w != 0 && w != 6;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2) {
        // Century years are leap years only when divisible by 400.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[month - 1];
}

std::string shanghaiMinuteText(Instant t)
{
    const Day d = shanghaiDay(t);
    const CivilDate c = civilFromDay(d);
    // Because the day was floored, this value lies in [0, one day), so hours and minutes never
    // print as negative.
    const std::int64_t msOfDay = t + kShanghaiOffsetMs - static_cast<std::int64_t>(d) * kMsPerDay;
    const int minutes = static_cast<int>(msOfDay / 60'000);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, minutes / 60,
                  minutes % 60);
    return buffer;
}

} // namespace ledger
