/*
 * Turns a DailySeries of per-day profit and net transfer into period totals, chart points and
 * calendar entries. periodFigures is the shared building block: analysisSeries and profitCalendar
 * pick day or month windows, clip them to today and either sum them through it or read single
 * days. The parse functions map request words to the range and view enums.
 */
#include "ledger/series.h"

#include <algorithm>

namespace ledger {

namespace {

Day firstOfMonth(int year, int month)
{
    return dayFromCivil(year, month, 1);
}
Day lastOfMonth(int year, int month)
{
    return dayFromCivil(year, month, daysInMonth(year, month));
}

} // namespace

std::optional<AnalysisRange> parseAnalysisRange(std::string_view word)
{
    if (word == "7day")
        return AnalysisRange::SevenDays;
    if (word == "1mon")
        return AnalysisRange::OneMonth;
    if (word == "6mon")
        return AnalysisRange::SixMonths;
    if (word == "1year")
        return AnalysisRange::OneYear;
    return std::nullopt;
}

std::optional<CalendarView> parseCalendarView(std::string_view word)
{
    if (word == "day")
        return CalendarView::Day;
    if (word == "month")
        return CalendarView::Month;
    return std::nullopt;
}

// Sums rows only where [from, to] overlaps the series, so days outside it add nothing, and starts
// from the asset at the end of the day before. Rate is a percentage of that asset plus net
// transfers: asset 10000, transfers 0 and profit 500 give 5.0; a base of zero or less gives 0.
PeriodFigures periodFigures(const DailySeries &series, Day from, Day to)
{
    PeriodFigures f;
    f.assetAtStart = series.assetAtEndOf(from - 1);
    if (!series.empty()) {
        const Day begin = std::max(from, series.firstDay);
        const Day end = std::min(to, series.lastDay());
        for (Day d = begin; d <= end; ++d) {
            const DayFigures &row = series.days[static_cast<std::size_t>(d - series.firstDay)];
            f.profit += row.profit;
            f.netTransfer += row.netTransfer;
        }
    }
    const Money base = f.assetAtStart + f.netTransfer;
    f.rate = base > 0 ? static_cast<double>(f.profit) / static_cast<double>(base) * 100.0 : 0.0;
    return f;
}

std::vector<AnalysisPoint> analysisSeries(const DailySeries &series, AnalysisRange range, Day today)
{
    std::vector<AnalysisPoint> points;
    auto dayPoint = [&](Day d) {
        const DayFigures *row = series.at(d);
        points.push_back({dateKey(d), row ? row->profit : 0});
    };
    switch (range) {
    case AnalysisRange::SevenDays: {
        std::vector<Day> days;
        // Walks back from today and collects the last seven weekdays, including today if it is
        // one, so the window spans more than seven calendar days whenever it contains a weekend.
        for (Day d = today; days.size() < 7; --d) {
            if (isWeekday(d))
                days.push_back(d);
        }
        std::reverse(days.begin(), days.end());
        for (Day d : days)
            dayPoint(d);
        break;
    }
    case AnalysisRange::OneMonth:
        // A fixed 30-day calendar window; only its weekdays become points.
        for (Day d = today - 29; d <= today; ++d) {
            if (isWeekday(d))
                dayPoint(d);
        }
        break;
    case AnalysisRange::SixMonths:
    case AnalysisRange::OneYear: {
        const int count = range == AnalysisRange::SixMonths ? 6 : 12;
        const CivilDate now = civilFromDay(today);
        int year = now.year;
        // Rewinds to the first month of the window. Example: month 2 with count 6 gives -3, which
        // wraps to month 9 of the previous year.
        int month = now.month - (count - 1);
        while (month < 1) {
            month += 12;
            --year;
        }
        for (int k = 0; k < count; ++k) {
            // The current month is cut off at today, and each point's key is year*100+month.
            const Day to = std::min(lastOfMonth(year, month), today);
            points.push_back({year * 100 + month, periodFigures(series, firstOfMonth(year, month), to).profit});
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        break;
    }
    }
    return points;
}

std::vector<CalendarEntry> profitCalendar(const DailySeries &series, int year, int month, CalendarView view, Day today)
{
    std::vector<CalendarEntry> entries;
    if (series.empty())
        return entries;
    if (view == CalendarView::Day) {
        if (month < 1 || month > 12)
            return entries;
        const Day from = std::max(firstOfMonth(year, month), series.firstDay);
        const Day to = std::min({lastOfMonth(year, month), today, series.lastDay()});
        for (Day d = from; d <= to; ++d) {
            const PeriodFigures f = periodFigures(series, d, d);
            // Weekend days appear only when they carry profit; weekdays appear even when their
            // profit is zero.
            if (isWeekday(d) || f.profit != 0)
                entries.push_back({dateKey(d), f.profit, f.rate});
        }
        return entries;
    }
    for (int m = 1; m <= 12; ++m) {
        const Day from = firstOfMonth(year, m);
        const Day to = std::min(lastOfMonth(year, m), today);
        // Skips months that end before the series starts or begin after today, so the month view
        // leaves those months out instead of padding them with zeros.
        if (lastOfMonth(year, m) < series.firstDay || from > today)
            continue;
        const PeriodFigures f = periodFigures(series, from, to);
        entries.push_back({year * 100 + m, f.profit, f.rate});
    }
    return entries;
}

} // namespace ledger
