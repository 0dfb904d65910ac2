#include "booking.h"
#include "ledger/ledger.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace ledger {
namespace {

using testing::at;
using testing::Book;

// Buy 1000 @ 10.000 (fees 5.10), sell 500 @ 11.000 (fees 5.06 + stamp 2.75),
// sell 500 @ 9.000 (fees 5.00 + stamp 2.25), on an initial fund of 100000.000.
Book roundTrip()
{
    Book b;
    b.initialFund = 100'000'000;
    b.buy("600000", 10'000, 1000, 5'100, at(2024, 3, 1));
    b.sell("600000", 11'000, 500, 5'060, 2'750, at(2024, 3, 4));
    b.sell("600000", 9'000, 500, 5'000, 2'250, at(2024, 3, 5));
    return b;
}

TEST(Ledger, BuyPartialSellAndClose)
{
    const LedgerReport r = roundTrip().run(at(2024, 3, 5, 20));
    ASSERT_EQ(r.adjustments.size(), 3u);

    // Buy: cost = 10000.000 + 5.100 = 10005.100, average 10.005 (10.0051 rounded to the thousandth).
    EXPECT_EQ(r.adjustments[0].quantityAfter, 1000);
    EXPECT_EQ(r.adjustments[0].averageCostAfter, 10'005);
    EXPECT_EQ(r.adjustments[0].tradeProfit, 0);

    // Partial sell: proceeds 5500.000 - 7.810 = 5492.190; cost out 10005.100 x 500/1000 = 5002.550;
    // realised 489.640. The average of the rest stays 10.005.
    EXPECT_EQ(r.adjustments[1].costAllocated, 5'002'550);
    EXPECT_EQ(r.adjustments[1].tradeProfit, 489'640);
    EXPECT_EQ(r.adjustments[1].averageCostAfter, 10'005);
    EXPECT_EQ(r.adjustments[1].trade->totalFee(), 7'810);

    // Closing sell: proceeds 4500 - 7.250 = 4492.750, takes the remaining cost 5002.550: -509.800.
    EXPECT_EQ(r.adjustments[2].costAllocated, 5'002'550);
    EXPECT_EQ(r.adjustments[2].tradeProfit, -509'800);
    EXPECT_EQ(r.adjustments[2].quantityAfter, 0);

    EXPECT_TRUE(r.positions.empty());
    ASSERT_EQ(r.closedPositions.size(), 1u);
    const ClosedPosition &c = r.closedPositions[0];
    EXPECT_EQ(c.stockCode(), "600000");
    EXPECT_EQ(c.stockName(), "股票600000");
    EXPECT_EQ(c.closingTradeId, 3);
    EXPECT_EQ(c.buyTotalQuantity, 1000);
    EXPECT_EQ(c.sellTotalQuantity, 1000);
    EXPECT_EQ(c.totalCost, 10'005'100);
    EXPECT_EQ(c.totalRevenue, 9'984'940); // 5492.190 + 4492.750
    EXPECT_EQ(c.netProfitLoss, -20'160); // 489.640 - 509.800
    EXPECT_NEAR(c.profitLossRate, -20160.0 / 10005100.0 * 100, 1e-12);
    EXPECT_EQ(c.totalFee, 20'160);
    EXPECT_EQ(c.openPositionTime, at(2024, 3, 1));
    EXPECT_EQ(c.closePositionTime, at(2024, 3, 5));
    EXPECT_EQ(c.holdCycleDays, 4);
    EXPECT_EQ(c.currentPrice, 9'000); // no close known: the newest trade price
    EXPECT_EQ(c.cycle, 1);

    // Cash 100000 - 10005.100 + 5492.190 + 4492.750 = 99979.840; the round trip lost its fees.
    const AccountStatistics &s = r.statistics;
    EXPECT_EQ(s.cashBalance, 99'979'840);
    EXPECT_EQ(s.totalMarketValue, 0);
    EXPECT_EQ(s.totalAsset, 99'979'840);
    EXPECT_EQ(s.totalProfitLoss, -20'160);
    EXPECT_EQ(s.realisedProfitLoss, -20'160);
    EXPECT_EQ(s.totalTradeFee, 20'160);
    EXPECT_EQ(s.positionRatio, 0.0);
}

TEST(Ledger, ASecondCycleOpensAfterAClose)
{
    Book b = roundTrip();
    // Buy 200 @ 9.500 with fees 5.000: cost 1905.000, average 9.525.
    b.buy("600000", 9'500, 200, 5'000, at(2024, 3, 6));
    const LedgerReport r = b.run(at(2024, 3, 6, 20));

    ASSERT_EQ(r.closedPositions.size(), 1u);
    ASSERT_EQ(r.positions.size(), 1u);
    const Position &p = r.positions[0];
    EXPECT_EQ(p.cycle, 2);
    EXPECT_EQ(p.holdQuantity, 200);
    EXPECT_EQ(p.cost, 1'905'000);
    EXPECT_EQ(p.averageCost, 9'525);
    EXPECT_EQ(p.firstBuyTime, at(2024, 3, 6));
    EXPECT_EQ(p.openingTradeId, 4);
    EXPECT_EQ(p.realisedProfitLoss, 0);
    // No close: valued at the newest trade price, 200 x 9.500 = 1900.000, floating -5.000.
    EXPECT_EQ(p.priceSource, PriceSource::Trade);
    EXPECT_EQ(p.currentMarketValue, 1'900'000);
    EXPECT_EQ(p.floatingProfitLoss, -5'000);
    EXPECT_NEAR(p.floatingProfitLossRate, -5000.0 / 1905000.0 * 100, 1e-12);

    std::vector<int> cycles;
    for (const Adjustment &a : r.adjustments)
        cycles.push_back(a.cycle);
    EXPECT_EQ(cycles, (std::vector<int>{1, 1, 1, 2}));

    // Cash 99979.840 - 1905.000 = 98074.840; total 99974.840; profit -25.160 = -20.160 - 5.000.
    const AccountStatistics &s = r.statistics;
    EXPECT_EQ(s.cashBalance, 98'074'840);
    EXPECT_EQ(s.totalAsset, 99'974'840);
    EXPECT_EQ(s.totalProfitLoss, -25'160);
    EXPECT_EQ(s.realisedProfitLoss + s.floatingProfitLoss, s.totalProfitLoss);
}

TEST(Ledger, ReplayFollowsTradeInstantThenIdWhateverTheInputOrder)
{
    Book b = roundTrip();
    // Same instant as the closing sell but a later id: it must come after it and open cycle 2.
    b.buy("600000", 9'000, 100, 5'000, at(2024, 3, 5));
    const LedgerReport ordered = b.run(at(2024, 3, 6));
    std::mt19937_64 rng(7);
    std::shuffle(b.trades.begin(), b.trades.end(), rng);
    const LedgerReport shuffled = b.run(at(2024, 3, 6));

    ASSERT_EQ(shuffled.closedPositions.size(), 1u);
    ASSERT_EQ(shuffled.positions.size(), 1u);
    EXPECT_EQ(shuffled.positions[0].cycle, 2);
    ASSERT_EQ(shuffled.adjustments.size(), ordered.adjustments.size());
    for (std::size_t i = 0; i < ordered.adjustments.size(); ++i) {
        EXPECT_EQ(shuffled.adjustments[i].trade->id, ordered.adjustments[i].trade->id);
        EXPECT_EQ(shuffled.adjustments[i].tradeProfit, ordered.adjustments[i].tradeProfit);
        // The index points back into the caller's (shuffled) rows.
        EXPECT_EQ(&b.trades[shuffled.adjustments[i].tradeIndex], shuffled.adjustments[i].trade);
    }
    EXPECT_EQ(shuffled.statistics.cashBalance, ordered.statistics.cashBalance);
}

TEST(Ledger, TransfersInAndOutWithRunningBalance)
{
    Book b;
    b.initialFund = 1'000'000; // 1000.000
    b.deposit(500'000, at(2024, 3, 1, 9)); // -> 1500.000
    // Same instant as the deposit: transfers come first, so the deposit pays for it.
    // 100 @ 10.000 + 5.000 = 1005.000 -> 495.000
    b.buy("600000", 10'000, 100, 5'000, at(2024, 3, 1, 9));
    b.withdraw(200'000, at(2024, 3, 2)); // -> 295.000
    // 100 @ 11.000 - 5.000 - 0.550 = 1094.450 -> 1389.450
    b.sell("600000", 11'000, 100, 5'000, 550, at(2024, 3, 3));
    b.transfers.front().remark = "初始资金";
    const LedgerReport r = b.run(at(2024, 3, 4));

    struct Row
    {
        FundType type;
        bool fromTrade;
        Money amount;
        Money balance;
    };
    const Row expected[] = {
        {FundType::TransferIn, false, 500'000, 1'500'000},
        {FundType::Decrease, true, 1'005'000, 495'000},
        {FundType::TransferOut, false, 200'000, 295'000},
        {FundType::Increase, true, 1'094'450, 1'389'450},
    };
    ASSERT_EQ(r.fundRecords.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(r.fundRecords[i].fundType, expected[i].type) << i;
        EXPECT_EQ(r.fundRecords[i].fromTrade, expected[i].fromTrade) << i;
        EXPECT_EQ(r.fundRecords[i].fundAmount, expected[i].amount) << i;
        EXPECT_EQ(r.fundRecords[i].balanceAfter, expected[i].balance) << i;
    }
    EXPECT_EQ(b.transfers[r.fundRecords[0].sourceIndex].remark, "初始资金");
    EXPECT_EQ(tradeFundRemark(b.trades[r.fundRecords[1].sourceIndex]), "买入 股票600000(600000) 100股");
    // Net contribution 1000 + 500 - 200 = 1300.000; profit 1389.450 - 1300 = 89.450 = realised.
    EXPECT_EQ(r.statistics.netContribution, 1'300'000);
    EXPECT_EQ(r.statistics.totalProfitLoss, 89'450);
    EXPECT_EQ(r.statistics.realisedProfitLoss, 89'450);
    EXPECT_TRUE(r.warnings.empty());
}

// Initial fund 10000.000 on Monday 2024-03-04; 1000 shares bought that day at 10.000 without
// fees; closes 10 / 11 / 12 / (none on Thursday) / 12.5; 11000.000 deposited on Wednesday,
// after Tuesday's gain.
Book depositAfterGain()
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

TEST(Ledger, DailyValuationAndNetValueAcrossADepositAfterAGain)
{
    const LedgerReport r = depositAfterGain().run(at(2024, 3, 8, 20));
    const DailySeries &s = r.series;
    ASSERT_EQ(s.firstDay, dayFromCivil(2024, 3, 4));
    ASSERT_EQ(s.days.size(), 5u);
    struct Row
    {
        Money asset, netTransfer, profit;
        double netValue;
    };
    // Mon: cash 0 + 1000 x 10 = 10000, NAV 1. Tue: 11000, +1000, NAV 1.1.
    // Wed: 11000 cash + 12000 = 23000; profit 23000 - 11000 - 11000 = 1000; the deposit buys
    //      units at (23000 - 11000) / 10000 units = 1.2, so NAV stays 1.2.
    // Thu: no close, Wednesday's 12 stands: profit 0. Fri: 23500, +500, NAV 23500 / (10000 +
    //      11000 / 1.2) units = 1.2260869...
    const double units = 10'000'000 + 11'000'000 / 1.2;
    const Row expected[] = {
        {10'000'000, 0, 0, 1.0},
        {11'000'000, 0, 1'000'000, 1.1},
        {23'000'000, 11'000'000, 1'000'000, 1.2},
        {23'000'000, 0, 0, 1.2},
        {23'500'000, 0, 500'000, 23'500'000 / units},
    };
    for (std::size_t i = 0; i < s.days.size(); ++i) {
        EXPECT_EQ(s.days[i].totalAsset, expected[i].asset) << i;
        EXPECT_EQ(s.days[i].netTransfer, expected[i].netTransfer) << i;
        EXPECT_EQ(s.days[i].profit, expected[i].profit) << i;
        EXPECT_NEAR(s.days[i].netValue, expected[i].netValue, 1e-12) << i;
    }

    const AccountStatistics &st = r.statistics;
    EXPECT_EQ(st.cashBalance, 11'000'000);
    EXPECT_EQ(st.totalMarketValue, 12'500'000);
    EXPECT_EQ(st.totalAsset, 23'500'000);
    EXPECT_EQ(st.netContribution, 21'000'000);
    EXPECT_EQ(st.totalProfitLoss, 2'500'000); // = 0 + 1000 + 1000 + 0 + 500 of the days
    EXPECT_EQ(st.floatingProfitLoss, 2'500'000);
    EXPECT_EQ(st.assetAtPreviousClose, 23'000'000);
    EXPECT_EQ(st.todayProfitLoss, 500'000);
    EXPECT_NEAR(st.todayIncreaseRate, 500.0 / 23000.0 * 100, 1e-12);
    EXPECT_NEAR(st.positionRatio, 12500.0 / 23500.0 * 100, 1e-12);
    // Time-weighted: +22.6 %, where total asset / contributions would say +11.9 %.
    EXPECT_NEAR(st.netValue, 23'500'000 / units, 1e-12);

    ASSERT_EQ(r.positions.size(), 1u);
    const Position &p = r.positions[0];
    EXPECT_EQ(p.currentPrice, 12'500);
    EXPECT_EQ(p.priceSource, PriceSource::Close);
    EXPECT_NEAR(p.todayPctChg, 500.0 / 12000.0 * 100, 1e-12);
    EXPECT_EQ(p.todayProfitLoss, 500'000);
    EXPECT_EQ(p.holdingDays, 4);
    EXPECT_NEAR(p.positionRatio, 12500.0 / 23500.0 * 100, 1e-12);
}

TEST(Ledger, ADayWithoutAPriceUsesTheNewestTradePriceOnOrBeforeIt)
{
    Book b;
    b.initialFund = 10'000'000;
    b.buy("000001", 10'000, 100, 0, at(2024, 3, 4));
    b.buy("000001", 10'500, 100, 0, at(2024, 3, 6));
    // The table only starts on Thursday.
    b.close("000001", 20240307, 11'000, 10'800);
    const LedgerReport r = b.run(at(2024, 3, 7, 20));
    // Mon: 100 x 10.000 = 1000; Tue: still 10.000; Wed: 200 x 10.500 = 2100; Thu: 200 x 11 = 2200.
    const Money cashAfterMon = 10'000'000 - 1'000'000;
    const Money cashAfterWed = cashAfterMon - 1'050'000;
    ASSERT_EQ(r.series.days.size(), 4u);
    EXPECT_EQ(r.series.days[0].totalAsset, cashAfterMon + 1'000'000);
    EXPECT_EQ(r.series.days[1].totalAsset, cashAfterMon + 1'000'000);
    EXPECT_EQ(r.series.days[2].totalAsset, cashAfterWed + 2'100'000);
    EXPECT_EQ(r.series.days[3].totalAsset, cashAfterWed + 2'200'000);
    // Yesterday was valued at the trade price 10.500, today at the close: +100.000 for 200 shares.
    EXPECT_EQ(r.statistics.todayProfitLoss, 100'000);
    EXPECT_EQ(r.positions[0].todayProfitLoss, 100'000);
    EXPECT_EQ(r.positions[0].averageCost, 10'250);
}

TEST(Ledger, TodaysProfitOfAPositionBoughtPartlyToday)
{
    Book b;
    b.initialFund = 100'000'000;
    b.buy("600000", 9'000, 1000, 0, at(2024, 3, 4));
    b.close("600000", 20240304, 10'000, 9'000);
    // Today: 500 more at 10.200 with 5.000 fees; close 10.500.
    b.buy("600000", 10'200, 500, 5'000, at(2024, 3, 5));
    b.close("600000", 20240305, 10'500, 10'000);
    const LedgerReport r = b.run(at(2024, 3, 5, 20));
    // Overnight 1000 x (10.5 - 10.0) = 500.000; today's 500 x (10.5 - 10.2) - 5 = 145.000.
    ASSERT_EQ(r.positions.size(), 1u);
    EXPECT_EQ(r.positions[0].todayProfitLoss, 645'000);
    EXPECT_EQ(r.statistics.todayProfitLoss, 645'000);
    EXPECT_NEAR(r.positions[0].todayPctChg, 5.0, 1e-12);
    // Before today's close is in the table the position is still worth yesterday's close.
    Book morning = b;
    morning.prices["600000"].pop_back();
    const LedgerReport m = morning.run(at(2024, 3, 5, 11));
    EXPECT_EQ(m.positions[0].currentPrice, 10'000);
    EXPECT_EQ(m.statistics.todayProfitLoss, 500 * (10'000 - 10'200) - 5'000);
}

TEST(Ledger, ImportedRowsThatBreakTheRulesAreBookedWithWarnings)
{
    Book b;
    b.initialFund = 1'000'000; // 1000.000, but the broker's note shows a 2000.000 buy
    b.buy("600000", 10'000, 200, 5'000, at(2024, 3, 1)); // cash -1005.000
    b.buy("600000", 10'000, 100, 5'000, at(2024, 3, 2)); // still negative: no second warning
    b.sell("600000", 11'000, 400, 5'000, 2'200, at(2024, 3, 3)); // 100 more than held
    const LedgerReport r = b.run(at(2024, 3, 4));

    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0].kind, WarningKind::NegativeCash);
    EXPECT_EQ(r.warnings[0].sourceId, 1);
    EXPECT_EQ(r.warnings[0].balanceAfter, -1'005'000);
    EXPECT_EQ(r.warnings[1].kind, WarningKind::Oversold);
    EXPECT_EQ(r.warnings[1].quantityShort, 100);
    // The 300 held are sold with all their cost; the position is closed, nothing goes negative.
    EXPECT_TRUE(r.positions.empty());
    ASSERT_EQ(r.closedPositions.size(), 1u);
    EXPECT_EQ(r.closedPositions[0].sellTotalQuantity, 400);
    EXPECT_EQ(r.statistics.realisedProfitLoss, r.statistics.totalProfitLoss);
}

TEST(Ledger, NetValueSurvivesEmptyingTheAccount)
{
    Book b; // no initial fund: the first deposit buys the first units at 1.0000
    b.deposit(10'000'000, at(2024, 3, 4, 9));
    b.buy("600000", 10'000, 1000, 0, at(2024, 3, 4));
    b.close("600000", 20240304, 10'000);
    b.close("600000", 20240305, 11'000);
    // Tuesday: sold at 11.000 and everything withdrawn; the net value 1.1 stands.
    b.sell("600000", 11'000, 1000, 0, 0, at(2024, 3, 5, 14));
    b.withdraw(11'000'000, at(2024, 3, 5, 15));
    // Thursday: a new deposit buys units at 1.1 and a loss of 10 % follows on Friday.
    b.deposit(5'500'000, at(2024, 3, 7, 9));
    b.buy("600000", 11'000, 500, 0, at(2024, 3, 7));
    b.close("600000", 20240307, 11'000);
    b.close("600000", 20240308, 9'900);
    const LedgerReport r = b.run(at(2024, 3, 8, 20));
    ASSERT_EQ(r.series.days.size(), 5u);
    const double expected[] = {1.0, 1.1, 1.1, 1.1, 1.1 * 0.9};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(r.series.days[i].netValue, expected[i], 1e-12) << i;
    EXPECT_EQ(r.series.days[2].totalAsset, 0);
    EXPECT_NEAR(r.statistics.netValue, 0.99, 1e-12);
    // Total profit +1000.000 - 550.000; the daily profits sum to it.
    EXPECT_EQ(r.statistics.totalProfitLoss, 450'000);
    Money days = 0;
    for (const DayFigures &d : r.series.days)
        days += d.profit;
    EXPECT_EQ(days, 450'000);
}

TEST(Ledger, AnEmptyAccountHasItsInitialFundAndNetValueOne)
{
    Book b;
    b.initialFund = 50'000'000;
    const LedgerReport r = b.run(at(2024, 3, 8));
    EXPECT_EQ(r.statistics.cashBalance, 50'000'000);
    EXPECT_EQ(r.statistics.totalAsset, 50'000'000);
    EXPECT_EQ(r.statistics.totalProfitLoss, 0);
    EXPECT_EQ(r.statistics.todayProfitLoss, 0);
    EXPECT_EQ(r.statistics.netValue, 1.0);
    ASSERT_EQ(r.series.days.size(), 1u);
    EXPECT_EQ(r.series.days[0].profit, 0);
}

} // namespace
} // namespace ledger
