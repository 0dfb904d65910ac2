#pragma once

#include "ledger/money.h"
#include "ledger/records.h"
#include "ledger/time.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ledger {

struct LedgerInput
{
    Money initialFund = 0;
    // When the account was opened; the daily series start at the earlier of this and the first
    // booking. Optional.
    std::optional<Instant> openedAt;
    std::span<const Trade> trades; // any order; replayed by trade instant, then id
    std::span<const Transfer> transfers; // any order; replayed by instant, then id
    const PriceTable *prices = nullptr; // may be null: every price then comes from the trades
    Instant now = 0;
    // The per-trade lists are the only outputs that grow with the number of bookings; an
    // endpoint that does not answer with them can leave them out.
    bool withAdjustments = true;
    bool withFundRecords = true;
};

// Where a valuation price came from.
enum class PriceSource { None, Close, Trade };

struct Position
{
    std::string stockCode;
    std::string stockName; // of the newest trade, so a renamed stock shows its current name
    Quantity holdQuantity = 0;
    Money cost = 0; // cost of the shares still held, buy fees included
    Money averageCost = 0; // cost / quantity, rounded half away from zero to the thousandth
    Money currentPrice = 0;
    PriceSource priceSource = PriceSource::None;
    Money prevClose = 0; // of the close that gave currentPrice; 0 when unknown
    double todayPctChg = 0; // (current - previous close) / previous close x 100; 0 without one
    Money currentMarketValue = 0;
    Money floatingProfitLoss = 0; // market value - cost
    double floatingProfitLossRate = 0; // floating / cost x 100
    Money todayProfitLoss = 0;
    double positionRatio = 0; // market value / total asset x 100
    Money realisedProfitLoss = 0; // of the sells in this holding period so far
    Instant firstBuyTime = 0;
    int holdingDays = 0; // calendar days from the opening buy's day to today
    std::int64_t openingTradeId = 0; // the buy that opened the holding period
    std::size_t openingTradeIndex = 0; // its index in LedgerInput::trades
    std::int64_t lastTradeId = 0;
    int cycle = 0; // 1 for the first holding period of this stock, 2 for the next...
};

// One holding period from the buy that opened it to the sell that closed it. Code and name are
// the closing trade's (a renamed stock shows its name of that day); `closingTrade` points into
// LedgerInput::trades.
struct ClosedPosition
{
    const Trade *closingTrade = nullptr;
    int cycle = 0;
    Quantity buyTotalQuantity = 0;
    Quantity sellTotalQuantity = 0;
    Money totalCost = 0; // sum of buy amount + buy fees
    Money totalRevenue = 0; // sum of sell amount - sell fees
    Money netProfitLoss = 0; // revenue - cost, equal to the sum of the sells' realised profits
    double profitLossRate = 0; // net / cost x 100
    Money totalFee = 0;
    Instant openPositionTime = 0;
    Instant closePositionTime = 0;
    int holdCycleDays = 0; // calendar days from the opening day to the closing day
    Money currentPrice = 0; // the stock's price today, 0 when none is known
    std::int64_t openingTradeId = 0;
    std::size_t openingTradeIndex = 0;
    std::int64_t closingTradeId = 0;
    std::size_t closingTradeIndex = 0;

    const std::string &stockCode() const { return closingTrade->stockCode; }
    const std::string &stockName() const { return closingTrade->stockName; }
};

// One buy or sell, with what it did to its position. The trade's own fields (code, name, type,
// price, quantity, amount, fees, instant) are read through `trade`, which points into
// LedgerInput::trades: a report must not outlive the rows it was computed from.
struct Adjustment
{
    const Trade *trade = nullptr;
    std::size_t tradeIndex = 0; // index in LedgerInput::trades
    Money tradeProfit = 0; // realised profit of a sell, 0 for a buy
    Money costAllocated = 0; // cost taken out of the position by a sell
    Quantity quantityAfter = 0;
    Money averageCostAfter = 0;
    int cycle = 0; // the holding period the trade belongs to; 0 for a sell of shares not held
};

enum class FundType : int {
    TransferIn = 1, // "转入资金"
    TransferOut = 2, // "转出资金"
    Decrease = 3, // "资金减少": a buy
    Increase = 4, // "资金增加": a sell
};

// One cash movement with the balance after it.
struct FundRecord
{
    FundType fundType = FundType::TransferIn;
    bool fromTrade = false; // a buy or a sell rather than a transfer
    std::int64_t sourceId = 0; // transfer id, or trade id when fromTrade
    std::size_t sourceIndex = 0; // index in LedgerInput::transfers or ::trades
    Money fundAmount = 0; // positive; the type gives the direction
    Money balanceAfter = 0;
    Instant fundDate = 0;
};

// The account statistics panel. Money in thousandths; the endpoint converts to yuan.
struct AccountStatistics
{
    Money cashBalance = 0;
    Money totalMarketValue = 0;
    Money totalAsset = 0;
    Money netContribution = 0; // initial fund + transfers in - transfers out
    Money totalProfitLoss = 0; // total asset - net contribution
    Money realisedProfitLoss = 0;
    Money floatingProfitLoss = 0; // realised + floating = total profit, exactly
    Money assetAtPreviousClose = 0; // total asset at the end of yesterday
    Money todayNetTransfer = 0;
    Money todayProfitLoss = 0;
    double todayIncreaseRate = 0; // today's profit / asset at previous close x 100
    double positionRatio = 0; // market value / total asset x 100
    Money totalTradeFee = 0;
    double netValue = 1.0; // unit net value
};

// Figures of one calendar day, valued at that day's closing prices.
struct DayFigures
{
    Money totalAsset = 0; // at the end of the day
    Money netTransfer = 0; // transfers in - out during the day
    Money profit = 0; // total asset - total asset the day before - net transfer
    double netValue = 1.0; // unit net value at the end of the day
};

// One row per calendar day from firstDay to lastDay. Before firstDay the account held its
// initial fund and nothing else.
struct DailySeries
{
    Day firstDay = 0;
    Money initialAsset = 0;
    std::vector<DayFigures> days;

    Day lastDay() const { return firstDay + static_cast<Day>(days.size()) - 1; }
    bool empty() const { return days.empty(); }
    // The day's row, or nothing outside [firstDay, lastDay].
    const DayFigures *at(Day d) const;
    // Total asset at the end of the day (initialAsset before firstDay, the last row after).
    Money assetAtEndOf(Day d) const;
};

enum class WarningKind { NegativeCash, Oversold };

// Something the replay met that a hand entry would have refused (imported rows are booked as
// the broker printed them).
struct LedgerWarning
{
    WarningKind kind = WarningKind::NegativeCash;
    bool fromTrade = false;
    std::int64_t sourceId = 0;
    const Trade *trade = nullptr; // the row that caused it (one of the two is set)
    const Transfer *transfer = nullptr;
    Instant time = 0;
    Money balanceAfter = 0; // NegativeCash: the balance it left
    Quantity quantityShort = 0; // Oversold: shares sold beyond the holding
};

struct LedgerReport
{
    Day today = 0;
    std::vector<Position> positions; // by opening instant
    std::vector<ClosedPosition> closedPositions; // by closing instant
    std::vector<Adjustment> adjustments; // ledger order
    std::vector<FundRecord> fundRecords; // ledger order
    AccountStatistics statistics;
    DailySeries series;
    std::vector<LedgerWarning> warnings;
};

// One replay of the bookings plus one daily valuation pass.
LedgerReport computeLedger(const LedgerInput &input);

// The newest close on or before the day (nothing when none); closes ascending by dateKey.
const DailyClose *closeOnOrBefore(const std::vector<DailyClose> &closes, Day d);

// The remark of a fund record that stems from a trade: "买入 贵州茅台(600519) 100股".
// Transfers carry their own remark.
std::string tradeFundRemark(const Trade &trade);

// What a trade does to the cash balance: -(amount + fees) for a buy, amount - fees for a sell.
// Its magnitude is the trade's total cost (buy) or net proceeds (sell).
inline Money tradeCashFlow(const Trade &t)
{
    return t.type == TradeType::Buy ? -(t.amount + t.totalFee()) : t.amount - t.totalFee();
}

} // namespace ledger
