#include "booking.h"
#include "ledger/series.h"

#include <gtest/gtest.h>

namespace ledger {
namespace {

using testing::at;
using testing::Book;

// The account of Ledger.DailyValuationAndNetValueAcrossADepositAfterAGain: initial 10000.000,
// daily profits Mon 0, Tue +1000, Wed +1000 (11000 deposited), Thu 0, Fri +500.
Book account()
{
    Book b;
    b.initialFund = 10'000'000;
    b.buy("600000", 10'000, 1000, 0, at(2024, 3, 4));
    b.deposit(11'000'000, at(2024, 3, 6, 9));
    b.close("600000", 20240304, 10'000, 9'800);
    b.close("600000", 20240305, 11'000, 10'000);
    b.close("600000", 20240306, 12'000, 11'000);
    b.close("600000", 20240308, 12'500, 12'000);
    return b;
}

const Day kFriday = dayFromCivil(2024, 3, 8);

TEST(Calendar, DaysOfAMonth)
{
    const LedgerReport r = account().run(at(2024, 3, 8, 20));
    const auto days = profitCalendar(r.series, 2024, 3, CalendarView::Day, kFriday);
    // From the account's first day to today; rates = profit / (asset the evening before + net
    // transfers of the day): Tue 1000 / 10000, Wed 1000 / (11000 + 11000), Fri 500 / 23000.
    struct Row
    {
        int key;
        Money profit;
        double rate;
    };
    const Row expected[] = {
        {20240304, 0, 0.0},
        {20240305, 1'000'000, 10.0},
        {20240306, 1'000'000, 1000.0 / 22000.0 * 100},
        {20240307, 0, 0.0},
        {20240308, 500'000, 500.0 / 23000.0 * 100},
    };
    ASSERT_EQ(days.size(), std::size(expected));
    for (std::size_t i = 0; i < days.size(); ++i) {
        EXPECT_EQ(days[i].dateKey, expected[i].key);
        EXPECT_EQ(days[i].profit, expected[i].profit) << expected[i].key;
        EXPECT_NEAR(days[i].profitRate, expected[i].rate, 1e-12) << expected[i].key;
    }
    // Months the account did not exist in, and future months, are empty.
    EXPECT_TRUE(profitCalendar(r.series, 2024, 2, CalendarView::Day, kFriday).empty());
    EXPECT_TRUE(profitCalendar(r.series, 2024, 4, CalendarView::Day, kFriday).empty());
    EXPECT_TRUE(profitCalendar(r.series, 2024, 13, CalendarView::Day, kFriday).empty());
}

TEST(Calendar, MonthsOfAYearAndWeekendBookings)
{
    Book b = account();
    // A Saturday sell with fees: the weekend day gets an entry because it has a profit.
    b.sell("600000", 12'500, 100, 5'000, 625, at(2024, 3, 9));
    const Day sunday = dayFromCivil(2024, 3, 10);
    const LedgerReport r = b.run(at(2024, 3, 10, 12));

    const auto days = profitCalendar(r.series, 2024, 3, CalendarView::Day, sunday);
    ASSERT_EQ(days.back().dateKey, 20240309);
    EXPECT_EQ(days.back().profit, -5'625);

    const auto months = profitCalendar(r.series, 2024, 0, CalendarView::Month, sunday);
    ASSERT_EQ(months.size(), 1u); // January and February precede the account; April is ahead
    EXPECT_EQ(months[0].dateKey, 202403);
    // 0 + 1000 + 1000 + 0 + 500 - 5.625; rate over 10000 at the start plus 11000 deposited.
    EXPECT_EQ(months[0].profit, 2'494'375);
    EXPECT_NEAR(months[0].profitRate, 2494.375 / 21000.0 * 100, 1e-12);
    Money sum = 0;
    for (const CalendarEntry &e : days)
        sum += e.profit;
    EXPECT_EQ(sum, months[0].profit);
    EXPECT_EQ(months[0].profit, r.statistics.totalProfitLoss);
}

TEST(Analysis, RangesGiveOnePointPerPeriodOldestFirst)
{
    const LedgerReport r = account().run(at(2024, 3, 8, 20));

    const auto week = analysisSeries(r.series, AnalysisRange::SevenDays, kFriday);
    std::vector<int> keys;
    std::vector<Money> profits;
    for (const AnalysisPoint &p : week) {
        keys.push_back(p.snapshotTime);
        profits.push_back(p.profit);
    }
    // The last 7 weekdays: Thu 29 Feb and Fri 1 Mar precede the account and count 0.
    EXPECT_EQ(keys, (std::vector<int>{20240229, 20240301, 20240304, 20240305, 20240306, 20240307, 20240308}));
    EXPECT_EQ(profits, (std::vector<Money>{0, 0, 0, 1'000'000, 1'000'000, 0, 500'000}));

    // Weekdays of 8 Feb .. 8 Mar: 2 + 5 + 5 + 4 + 1 + 5 = 22.
    const auto month = analysisSeries(r.series, AnalysisRange::OneMonth, kFriday);
    ASSERT_EQ(month.size(), 22u);
    EXPECT_EQ(month.front().snapshotTime, 20240208);
    EXPECT_EQ(month.back().snapshotTime, 20240308);

    const auto half = analysisSeries(r.series, AnalysisRange::SixMonths, kFriday);
    ASSERT_EQ(half.size(), 6u);
    EXPECT_EQ(half.front().snapshotTime, 202310);
    EXPECT_EQ(half.back().snapshotTime, 202403);
    EXPECT_EQ(half.back().profit, 2'500'000);
    EXPECT_EQ(half.front().profit, 0);

    const auto year = analysisSeries(r.series, AnalysisRange::OneYear, kFriday);
    ASSERT_EQ(year.size(), 12u);
    EXPECT_EQ(year.front().snapshotTime, 202304);
    EXPECT_EQ(year.back().snapshotTime, 202403);

    // Over a year boundary: from January 2025 the six months start in August 2024.
    const auto wrap = analysisSeries(r.series, AnalysisRange::SixMonths, dayFromCivil(2025, 1, 15));
    EXPECT_EQ(wrap.front().snapshotTime, 202408);
    EXPECT_EQ(wrap.back().snapshotTime, 202501);
}

TEST(Analysis, RangeAndViewWords)
{
    EXPECT_EQ(parseAnalysisRange("7day"), AnalysisRange::SevenDays);
    EXPECT_EQ(parseAnalysisRange("1mon"), AnalysisRange::OneMonth);
    EXPECT_EQ(parseAnalysisRange("6mon"), AnalysisRange::SixMonths);
    EXPECT_EQ(parseAnalysisRange("1year"), AnalysisRange::OneYear);
    EXPECT_EQ(parseAnalysisRange("7days"), std::nullopt);
    EXPECT_EQ(parseCalendarView("day"), CalendarView::Day);
    EXPECT_EQ(parseCalendarView("month"), CalendarView::Month);
    EXPECT_EQ(parseCalendarView("week"), std::nullopt);
}

} // namespace
} // namespace ledger
