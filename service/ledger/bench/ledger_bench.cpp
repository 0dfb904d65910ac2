// Ledger throughput on a generated account: 300 stocks over 10 years, 100,000 trades (and a
// 1,000,000-trade variant), with a daily closing price for every stock on every weekday.
// Inputs are generated once per size; each benchmark measures the computation only.

#include "ledger/fees.h"
#include "ledger/ledger.h"
#include "ledger/series.h"
#include "ledger/validation.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

using namespace ledger;

// Owns every generated row. input() hands out spans and a pointer into these members, so an
// Account must outlive each LedgerInput made from it; the static cache in accountOf keeps it
// alive.
struct Account
{
    Money initialFund = 1'000'000'000;
    std::vector<Trade> trades;
    std::vector<Transfer> transfers;
    PriceTable prices;
    Instant now = 0;

    LedgerInput input() const
    {
        LedgerInput in;
        in.initialFund = initialFund;
        in.trades = trades;
        in.transfers = transfers;
        in.prices = &prices;
        in.now = now;
        return in;
    }
};

// Builds the same account for a given size on every run, as the seed is fixed. Prices come first,
// one row per stock per weekday. Trades are then spread evenly over the weekdays, with transfers
// keeping the cash from going negative.
std::unique_ptr<Account> generate(std::size_t tradeCount)
{
    constexpr int kStocks = 300;
    std::mt19937_64 rng(20240315);
    auto uniform
        = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
    auto account = std::make_unique<Account>();
    const Day first = dayFromCivil(2015, 1, 5);
    const Day last = first + 3652;

    std::vector<std::string> codes;
    std::vector<Money> close(kStocks);
    for (int k = 0; k < kStocks; ++k) {
        char code[8];
        // Stocks 0 to 149 get codes "600000" to "600149", and the rest get "000151" to "000300".
        std::snprintf(code, sizeof code, "%06d", k < 150 ? 600000 + k : 1 + k);
        codes.emplace_back(code);
        close[static_cast<std::size_t>(k)] = uniform(3'000, 100'000);
    }
    std::vector<Day> tradingDays;
    for (Day d = first; d <= last; ++d) {
        if (!isWeekday(d))
            continue;
        tradingDays.push_back(d);
        for (int k = 0; k < kStocks; ++k) {
            Money &c = close[static_cast<std::size_t>(k)];
            const Money prev = c;
            // Each weekday moves the close by up to a twentieth of itself either way, never below
            // 100; the row keeps the previous close alongside it.
            c = std::max<Money>(100, c + uniform(-c / 20, c / 20));
            // Rows are pushed in weekday order, so row dayIndex of every stock is the close of
            // tradingDays[dayIndex], which the trade loop relies on.
            account->prices[codes[static_cast<std::size_t>(k)]].push_back({dateKey(d), c, prev});
        }
    }

    // Commission of 2.5 per ten thousand with a minimum of 5000, and stamp duty of 5 per ten
    // thousand, in the rate units of fees.h.
    const FeeSchedule schedule{25000, 5000, 50000};
    std::vector<Quantity> held(kStocks);
    Money cash = account->initialFund;
    std::int64_t id = 1;
    // The +1 makes up for rounding down. About 2,600 weekdays and 100,000 trades give 38 + 1 = 39
    // per day, so all trades fit with weekdays to spare.
    const std::size_t perDay = tradeCount / tradingDays.size() + 1;
    std::size_t made = 0;
    for (std::size_t dayIndex = 0; dayIndex < tradingDays.size() && made < tradeCount; ++dayIndex) {
        const Day d = tradingDays[dayIndex];
        // Trades start at 9:30 on their day and lie one second apart, so their instants are
        // distinct and ascending.
        Instant t = startOfDay(d) + 9 * 3'600'000LL + 30 * 60'000LL;
        for (std::size_t n = 0; n < perDay && made < tradeCount; ++n, ++made) {
            t += 1000;
            const int k = static_cast<int>(uniform(0, kStocks - 1));
            const Money price = account->prices[codes[static_cast<std::size_t>(k)]][dayIndex].close;
            Trade tr;
            tr.id = id++;
            tr.stockCode = codes[static_cast<std::size_t>(k)];
            tr.stockName = "测试股票";
            tr.price = price;
            tr.tradeTime = t;
            Quantity &h = held[static_cast<std::size_t>(k)];
            // With nothing held the trade must be a buy; otherwise buy and sell are equally
            // likely.
            if (h == 0 || uniform(0, 1) == 0) {
                tr.type = TradeType::Buy;
                tr.quantity = uniform(1, 10) * 100;
            } else {
                tr.type = TradeType::Sell;
                // A third of sells close the whole holding. The others draw whole lots up to one
                // lot past the holding and are then capped: with 250 held, a draw of 300 sells
                // 250. A sell therefore never exceeds the holding.
                tr.quantity = uniform(0, 2) == 0 ? h : uniform(1, h / 100 + 1) * 100;
                tr.quantity = std::min(tr.quantity, h);
            }
            tr.amount = tr.price * tr.quantity;
            const FeeBreakdown fee = calculateFee(tr.amount, tr.type, schedule);
            tr.fee = fee.commission;
            tr.stampDuty = fee.stampDuty;
            if (tr.type == TradeType::Buy) {
                // A buy that the cash cannot cover is preceded by a transfer in of the shortfall
                // plus 100,000,000 at the same instant, so cash never goes negative.
                if (tr.amount + fee.total() > cash) {
                    Transfer in;
                    in.id = id++;
                    in.type = TransferType::In;
                    in.amount = tr.amount + fee.total() - cash + 100'000'000;
                    in.time = t;
                    cash += in.amount;
                    account->transfers.push_back(in);
                }
                cash -= tr.amount + fee.total();
                h += tr.quantity;
            } else {
                cash += tr.amount - fee.total();
                h -= tr.quantity;
            }
            account->trades.push_back(std::move(tr));
        }
        // On every 20th trading day with cash above 200,000,000, 100,000,000 is moved out one
        // second after that day's last trade.
        if (dayIndex % 20 == 0 && cash > 200'000'000) {
            Transfer out;
            out.id = id++;
            out.type = TransferType::Out;
            out.amount = 100'000'000;
            out.time = t + 1000;
            cash -= out.amount;
            account->transfers.push_back(out);
        }
    }
    // 20:00 on the last calendar day, after every booking.
    account->now = startOfDay(last) + 20 * 3'600'000LL;
    return account;
}

const Account &accountOf(std::size_t trades)
{
    // Keeps each generated account for the whole process, so generation runs once per size,
    // outside any timed loop.
    static std::map<std::size_t, std::unique_ptr<Account>> cache;
    auto &slot = cache[trades];
    if (!slot)
        slot = generate(trades);
    return *slot;
}

// One replay and the daily valuation, with the per-trade lists an endpoint asks for. Positions,
// closed positions, the statistics and the daily figures come out of every run.
void runLedger(benchmark::State &state, bool adjustments, bool fundRecords)
{
    const Account &account = accountOf(static_cast<std::size_t>(state.range(0)));
    LedgerInput input = account.input();
    input.withAdjustments = adjustments;
    input.withFundRecords = fundRecords;
    std::size_t rows = 0;
    // rows comes from the last iteration only and is reported as a counter next to the trade
    // count; DoNotOptimize keeps the computed report from being optimised away.
    for (auto _ : state) {
        LedgerReport report = computeLedger(input);
        rows = report.adjustments.size() + report.fundRecords.size() + report.closedPositions.size()
            + report.positions.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["trades"] = static_cast<double>(account.trades.size());
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_PositionsClosedAndStatistics(benchmark::State &state)
{
    runLedger(state, false, false);
}
void BM_Adjustments(benchmark::State &state)
{
    runLedger(state, true, false);
}
void BM_FundRecords(benchmark::State &state)
{
    runLedger(state, false, true);
}
void BM_Everything(benchmark::State &state)
{
    runLedger(state, true, true);
}

// From already computed daily figures: a year of calendar (twelve day views and the month
// view) and the four analysis ranges.
void BM_CalendarYearAndAnalysis(benchmark::State &state)
{
    const Account &account = accountOf(static_cast<std::size_t>(state.range(0)));
    // The ledger is computed once outside the loop, so only the calendar and analysis views are
    // timed.
    const LedgerReport report = computeLedger(account.input());
    const int year = civilFromDay(report.today).year;
    for (auto _ : state) {
        std::size_t entries = 0;
        for (int m = 1; m <= 12; ++m)
            entries += profitCalendar(report.series, year, m, CalendarView::Day, report.today).size();
        entries += profitCalendar(report.series, year, 0, CalendarView::Month, report.today).size();
        for (AnalysisRange r :
             {AnalysisRange::SevenDays, AnalysisRange::OneMonth, AnalysisRange::SixMonths, AnalysisRange::OneYear})
            entries += analysisSeries(report.series, r, report.today).size();
        benchmark::DoNotOptimize(entries);
    }
}

// What the calendar and analysis endpoints do per request: the whole computation, then the view.
void BM_CalendarEndpoint(benchmark::State &state)
{
    const Account &account = accountOf(static_cast<std::size_t>(state.range(0)));
    LedgerInput input = account.input();
    input.withAdjustments = false;
    input.withFundRecords = false;
    // Unlike the benchmark above, each iteration pays for the whole ledger again, with both
    // per-trade lists turned off.
    for (auto _ : state) {
        const LedgerReport report = computeLedger(input);
        const int year = civilFromDay(report.today).year;
        auto entries = profitCalendar(report.series, year, 0, CalendarView::Month, report.today);
        benchmark::DoNotOptimize(entries);
    }
}

// The check a hand-entered sell runs before it is stored.
void BM_CheckSell(benchmark::State &state)
{
    const Account &account = accountOf(static_cast<std::size_t>(state.range(0)));
    // The booking state is built once, so only the check itself is timed.
    const BookingState booking{account.initialFund, account.trades, account.transfers};
    // The sell copies the first trade's stock and price and is for 100 shares one hour before now,
    // with id 0 and passed as ChangeKind::Add.
    Trade sell = account.trades.front();
    sell.id = 0;
    sell.type = TradeType::Sell;
    sell.quantity = 100;
    sell.amount = sell.price * 100;
    sell.tradeTime = account.now - 3'600'000;
    for (auto _ : state) {
        Verdict v = checkTradeChange(booking, {ChangeKind::Add, sell, 0}, Origin::Manual);
        benchmark::DoNotOptimize(v);
    }
}

// Each benchmark runs at both sizes and reports in milliseconds. The first benchmark to ask for a
// size pays for its generation before the timed loop.
BENCHMARK(BM_PositionsClosedAndStatistics)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Adjustments)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FundRecords)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Everything)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarYearAndAnalysis)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarEndpoint)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckSell)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
