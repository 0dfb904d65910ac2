#pragma once

#include "ledger/ledger.h"

#include <optional>
#include <string_view>
#include <vector>

namespace ledger {

enum class AnalysisRange {
    SevenDays, // "7day": the last 7 weekdays up to today, per day
    OneMonth, // "1mon": the weekdays of the last 30 calendar days, per day
    SixMonths, // "6mon": the last 6 months, per month
    OneYear, // "1year": the last 12 months, per month
};

std::optional<AnalysisRange> parseAnalysisRange(std::string_view word);

struct AnalysisPoint
{
    int snapshotTime = 0; // yyyymmdd or yyyymm
    Money profit = 0; // the period's profit, thousandths
};

// Points oldest first; periods before the account existed count 0.
std::vector<AnalysisPoint> analysisSeries(const DailySeries &series, AnalysisRange range, Day today);

enum class CalendarView { Day, Month };

std::optional<CalendarView> parseCalendarView(std::string_view word); // "day", "month"

struct CalendarEntry
{
    int dateKey = 0; // yyyymmdd (day view) or yyyymm (month view)
    Money profit = 0;
    double profitRate = 0; // percent
};

// Day view: the days of the month from the account's first day up to today, every weekday and
// any weekend day with a profit. Month view (month ignored): the months of the year from the
// account's first month up to this month. A month's profit is the sum of its days.
std::vector<CalendarEntry> profitCalendar(const DailySeries &series, int year, int month, CalendarView view, Day today);

// Profit over [from, to] and its rate: profit / (asset at the end of the day before + net
// transfers in the period) x 100; 0 when that base is not positive.
struct PeriodFigures
{
    Money profit = 0;
    Money netTransfer = 0;
    Money assetAtStart = 0;
    double rate = 0;
};
PeriodFigures periodFigures(const DailySeries &series, Day from, Day to);

} // namespace ledger
