#pragma once

#include "ledger/money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ledger {

// A trading day: days since 1970-01-01 on the exchange's calendar (Asia/Shanghai, UTC+8 all
// year, no daylight saving), whatever the zone of the machine.
using Day = std::int32_t;

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kShanghaiOffsetMs = 8LL * 3'600'000;

struct CivilDate
{
    int year = 1970;
    int month = 1; // 1..12
    int day = 1; // 1..31
};

Day shanghaiDay(Instant t);
// The instant of midnight in Shanghai that starts the day.
Instant startOfDay(Day d);

Day dayFromCivil(int year, int month, int day);
CivilDate civilFromDay(Day d);

// 20240315 for 15 March 2024.
int dateKey(Day d);
// 202403 for March 2024.
int monthKey(Day d);
// The day of a yyyymmdd key, or nothing when the key is not a real date.
std::optional<Day> dayFromDateKey(int key);

// 0 = Sunday, 1 = Monday, ..., 6 = Saturday.
int weekday(Day d);
bool isWeekday(Day d);
int daysInMonth(int year, int month);

// "yyyy-MM-dd HH:mm" in Shanghai time, for messages.
std::string shanghaiMinuteText(Instant t);

} // namespace ledger
