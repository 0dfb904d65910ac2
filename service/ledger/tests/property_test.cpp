// Invariants over random booking sequences with fixed seeds.

#include "booking.h"
#include "ledger/fees.h"
#include "ledger/series.h"
#include "ledger/validation.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace ledger {
namespace {

using testing::at;
using testing::Book;

// Bundles the generated Book with totals computed independently while generating, which the test
// compares against the replayed report. Per-stock bought and sold quantities feed the expected
// holdings, and now is the instant the report is run at.
struct Generated
{
    Book book;
    Money transfersIn = 0;
    Money transfersOut = 0;
    Money buyCosts = 0;
    Money sellProceeds = 0;
    std::map<std::string, Quantity> bought;
    std::map<std::string, Quantity> sold;
    Instant now = 0;
};

// A valid history: transfers out and sells never exceed what is there; prices with gaps.
Generated generate(std::uint64_t seed, int bookings)
{
    // A fixed seed makes each history and any failure reproducible.
    std::mt19937_64 rng(seed);
    // Inclusive bounds; each call builds a fresh distribution that draws from the shared engine.
    auto uniform
        = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
    const std::vector<std::string> codes = {"600000", "000001", "300750", "688981", "601318"};
    const FeeSchedule schedule{25000, 5000, 50000};

    Generated g;
    // The initial fund is one of 0, 50'000'000, 100'000'000 or 150'000'000.
    g.book.initialFund = uniform(0, 3) * 50'000'000;
    const Day start = dayFromCivil(2023, 1, 2);
    std::map<std::string, Quantity> holding;
    std::map<std::string, Money> lastPrice;
    Money cash = g.book.initialFund;
    // 09:00 on the first day, with instants in milliseconds.
    Instant time = startOfDay(start) + 9 * 3'600'000LL;
    for (int i = 0; i < bookings; ++i) {
        // Several bookings may share a day or even an instant.
        time += uniform(0, 2) == 0 ? 0 : uniform(1, 3 * 24 * 60) * 60'000LL;
        // 0 is a deposit, 1 a withdrawal, 2 to 5 a buy and 6 to 9 a sell, falling back to a buy
        // when nothing of the stock is held.
        const int what = static_cast<int>(uniform(0, 9));
        if (what <= 1) {
            // Transfers come before trades of the same instant in the replay; keep the history
            // in that order.
            time += 60'000;
        }
        // A low balance below 2'000'000 turns any booking into a deposit, including a drawn
        // withdrawal.
        if (what == 0 || cash < 2'000'000) {
            const Money amount = uniform(1, 200'000) * 100;
            g.book.deposit(amount, time);
            g.transfersIn += amount;
            cash += amount;
        } else if (what == 1) {
            // Withdrawing at most the current cash keeps the balance non-negative.
            const Money amount = uniform(1, cash);
            g.book.withdraw(amount, time);
            g.transfersOut += amount;
            cash -= amount;
        } else {
            const std::string &code = codes[static_cast<std::size_t>(uniform(0, 4))];
            Money &price = lastPrice[code];
            // The first price of a stock falls in 2'000..80'000, and later prices move by up to 5
            // percent, floored at 10. A price of 40'000 moves within 38'000..42'000.
            price = price == 0 ? uniform(2'000, 80'000) : std::max<Money>(10, price + uniform(-price / 20, price / 20));
            Quantity &held = holding[code];
            if (what <= 5 || held == 0) {
                const Quantity qty = uniform(1, 10) * 100;
                const Money amount = price * qty;
                const FeeBreakdown fee = calculateFee(amount, TradeType::Buy, schedule);
                // A shortfall is covered by a deposit of the missing amount plus up to 10'000'000
                // a minute later. The buy then shares the deposit's instant, so replay applies the
                // deposit first.
                if (amount + fee.total() > cash) {
                    time += 60'000;
                    const Money top = amount + fee.total() - cash + uniform(0, 10'000'000);
                    g.book.deposit(top, time);
                    g.transfersIn += top;
                    cash += top;
                }
                g.book.add(code, TradeType::Buy, price, qty, fee.commission, fee.stampDuty, time);
                g.buyCosts += amount + fee.total();
                g.bought[code] += qty;
                held += qty;
                cash -= amount + fee.total();
            } else {
                // A third of sells clear the whole holding, which closes the position so a later
                // buy opens a new cycle.
                const Quantity qty = uniform(0, 2) == 0 ? held : uniform(1, held);
                const Money amount = price * qty;
                const FeeBreakdown fee = calculateFee(amount, TradeType::Sell, schedule);
                g.book.add(code, TradeType::Sell, price, qty, fee.commission, fee.stampDuty, time);
                g.sellProceeds += amount - fee.total();
                g.sold[code] += qty;
                held -= qty;
                cash += amount - fee.total();
            }
        }
    }
    // Closing prices on most weekdays for all but one stock, which is valued at trade prices.
    const Day end = shanghaiDay(time);
    // The last code gets no closes and so is valued at its trade prices.
    for (std::size_t k = 0; k + 1 < codes.size(); ++k) {
        Money close = uniform(5'000, 50'000);
        for (Day d = start; d <= end; ++d) {
            // Weekends and about a tenth of weekdays are skipped, leaving gaps in the price
            // series.
            if (!isWeekday(d) || uniform(0, 9) == 0)
                continue;
            const Money prev = close;
            close = std::max<Money>(10, close + uniform(-close / 10, close / 10));
            g.book.close(codes[k], dateKey(d), close, prev);
        }
    }
    // 20:00 on the day of the last booking.
    g.now = startOfDay(end) + 20 * 3'600'000LL;
    return g;
}

TEST(LedgerProperties, HoldOverRandomHistories)
{
    for (std::uint64_t seed : {1u, 2u, 3u, 42u, 2024u, 99991u}) {
        SCOPED_TRACE(seed);
        const Generated g = generate(seed, 400);
        const LedgerReport r = g.book.run(g.now);
        const AccountStatistics &s = r.statistics;
        // The history exercises closes, reopenings and open holdings.
        ASSERT_GE(r.closedPositions.size(), 5u);
        ASSERT_TRUE(std::any_of(r.closedPositions.begin(), r.closedPositions.end(),
                                [](const ClosedPosition &c) { return c.cycle >= 2; }));
        ASSERT_FALSE(r.positions.empty());

        // Cash = initial + transfers in - out - buy costs + sell proceeds.
        EXPECT_EQ(s.cashBalance, g.book.initialFund + g.transfersIn - g.transfersOut - g.buyCosts + g.sellProceeds);
        ASSERT_FALSE(r.fundRecords.empty());
        EXPECT_EQ(r.fundRecords.back().balanceAfter, s.cashBalance);
        // The generator never lets cash go negative, so any warning counts as a failure.
        for (const LedgerWarning &w : r.warnings)
            ADD_FAILURE() << "warning " << static_cast<int>(w.kind) << " at " << w.sourceId << " balance "
                          << w.balanceAfter;

        // Quantity held = bought - sold, per stock.
        std::map<std::string, Quantity> expectedHeld;
        for (const auto &[code, qty] : g.bought) {
            const Quantity rest = qty - (g.sold.count(code) ? g.sold.at(code) : 0);
            // Fully sold stocks are left out, so the report must list only positions with a
            // holding.
            if (rest > 0)
                expectedHeld[code] = rest;
        }
        std::map<std::string, Quantity> reportedHeld;
        for (const Position &p : r.positions)
            reportedHeld[p.stockCode] = p.holdQuantity;
        EXPECT_EQ(reportedHeld, expectedHeld);

        // Closed positions partition the trades of closed holding periods; the open periods hold
        // the rest.
        std::map<std::pair<std::string, int>, std::vector<const Adjustment *>> byCycle;
        for (const Adjustment &a : r.adjustments) {
            ASSERT_GT(a.cycle, 0);
            byCycle[{a.trade->stockCode, a.cycle}].push_back(&a);
        }
        std::size_t covered = 0;
        for (const ClosedPosition &c : r.closedPositions) {
            const auto &trades = byCycle.at({c.stockCode(), c.cycle});
            Quantity bought = 0, sold = 0;
            Money cost = 0, revenue = 0, realised = 0;
            for (const Adjustment *a : trades) {
                const Trade &t = *a->trade;
                if (t.type == TradeType::Buy) {
                    bought += t.quantity;
                    cost += t.amount + t.totalFee();
                } else {
                    sold += t.quantity;
                    revenue += t.amount - t.totalFee();
                    realised += a->tradeProfit;
                }
            }
            EXPECT_EQ(bought, c.buyTotalQuantity);
            EXPECT_EQ(sold, c.sellTotalQuantity);
            // A closed cycle sells exactly what it bought.
            EXPECT_EQ(bought, sold);
            EXPECT_EQ(cost, c.totalCost);
            EXPECT_EQ(revenue, c.totalRevenue);
            EXPECT_EQ(realised, c.netProfitLoss);
            // Within a group, adjustments keep replay order, so the first and last are the opening
            // and closing trades.
            EXPECT_EQ(trades.front()->trade->id, c.openingTradeId);
            EXPECT_EQ(trades.back()->trade->id, c.closingTradeId);
            covered += trades.size();
        }
        for (const Position &p : r.positions)
            covered += byCycle.at({p.stockCode, p.cycle}).size();
        // Every adjustment falls into one closed cycle or one open position, with no cycle left
        // without either.
        EXPECT_EQ(covered, r.adjustments.size());
        EXPECT_EQ(byCycle.size(), r.closedPositions.size() + r.positions.size());

        // Realised + floating = total profit, exactly; and so does the sum of the days.
        Money realised = 0;
        for (const Adjustment &a : r.adjustments)
            realised += a.tradeProfit;
        Money floating = 0;
        for (const Position &p : r.positions)
            floating += p.floatingProfitLoss;
        EXPECT_EQ(realised, s.realisedProfitLoss);
        EXPECT_EQ(floating, s.floatingProfitLoss);
        EXPECT_EQ(realised + floating, s.totalProfitLoss);
        Money dailySum = 0;
        for (const DayFigures &d : r.series.days)
            dailySum += d.profit;
        // Daily profits sum to the total with no rounding gap.
        EXPECT_EQ(dailySum, s.totalProfitLoss);
        EXPECT_EQ(r.series.days.back().totalAsset, s.totalAsset);

        // The days of each month sum to the month; the months of each year to the year.
        const CivilDate first = civilFromDay(r.series.firstDay);
        const CivilDate last = civilFromDay(r.today);
        Money yearsSum = 0;
        for (int year = first.year; year <= last.year; ++year) {
            const auto months = profitCalendar(r.series, year, 0, CalendarView::Month, r.today);
            for (const CalendarEntry &m : months) {
                Money days = 0;
                for (const CalendarEntry &d :
                     profitCalendar(r.series, year, m.dateKey % 100, CalendarView::Day, r.today))
                    days += d.profit;
                EXPECT_EQ(days, m.profit) << m.dateKey;
                yearsSum += m.profit;
            }
        }
        EXPECT_EQ(yearsSum, s.totalProfitLoss);

        // Every sell of the history passes the holding check as it stands, and selling one share
        // more than was held at its instant fails it.
        const BookingState state = g.book.state();
        for (const Adjustment &a : r.adjustments) {
            if (a.trade->type != TradeType::Sell)
                continue;
            const Trade &t = *a.trade;
            Trade more = t;
            // One more than was held just before the sell: with 200 left after selling 300, that
            // is 501.
            more.quantity = a.quantityAfter + t.quantity + 1;
            more.amount = more.price * more.quantity;
            // Imported origin skips cash and lot rules, so only the holding check decides.
            EXPECT_TRUE(checkTradeChange(state, {ChangeKind::Edit, t, 0}, Origin::Imported));
            EXPECT_FALSE(checkTradeChange(state, {ChangeKind::Edit, more, 0}, Origin::Imported));
        }
    }
}

} // namespace
} // namespace ledger
