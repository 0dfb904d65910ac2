/*
 * Replays an account's trades and transfers day by day, from its first day to today or to a
 * later-dated booking, and builds the whole LedgerReport: a daily series of asset, profit and unit
 * net value, current positions, closed holding periods, account statistics and warnings, plus
 * optional per-trade adjustments and cash records. Per-stock running state lives in StockState.
 * replayOrder fixes the booking order, SortedPrices supplies ascending closes, and valueStock
 * prices each held stock per day. Report entries keep pointers into input.trades and
 * input.transfers, so those vectors must outlive the report unchanged.
 */
#include "ledger/ledger.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace ledger {

namespace {

// Running state of one stock during the replay. code and name view strings inside the input
// trades. cost falls only by the share allocated to each sell, so cost divided by quantity is the
// average cost including buy fees.
struct StockState
{
    std::string_view code;
    std::string_view name;
    Quantity quantity = 0;
    Money cost = 0; // integer cost of the shares held; sells take their share of it out

    // A holding period runs from a buy that finds no open period to the sell that brings the
    // quantity to zero. cycle counts these periods. The cycle fields sum that period's quantities,
    // its cost including buy fees, its sell proceeds after fees, its fees and its realised profit.
    int cycle = 0;
    bool cycleOpen = false;
    Instant openTime = 0;
    std::int64_t openId = 0;
    std::size_t openIndex = 0;
    Quantity cycleBought = 0;
    Quantity cycleSold = 0;
    Money cycleCost = 0;
    Money cycleRevenue = 0;
    Money cycleFee = 0;
    Money cycleRealised = 0;
    std::int64_t lastTradeId = 0;

    bool hasTradePrice = false;
    Money lastTradePrice = 0;

    // Ascending closes for this code, or null when there are none. cursor is placed by binary
    // search on first use and only moves forward after that, because days are valued in ascending
    // order.
    const std::vector<DailyClose> *closes = nullptr;
    std::size_t cursor = 0; // closes[0, cursor) are on or before the day last valued
    bool cursorPlaced = false;
    Money valuationPrice = 0;
    PriceSource valuationSource = PriceSource::None;

    // Slot in the held list, or -1 when the stock is not listed. The yesterday fields are set
    // once, when the replay reaches today. todayTradeCash sums the cash flow of trades dated today
    // or later.
    int heldSlot = -1;
    Quantity quantityYesterday = 0;
    Money priceYesterday = 0;
    Money todayTradeCash = 0;
};

// Gives the row indices ordered by key. The stable sort keeps input order for equal keys, and
// since trades and transfers use (time, id), bookings of one instant go in id order.
template<typename Rows, typename Key> std::vector<std::uint32_t> replayOrder(const Rows &rows, Key key)
{
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    auto less = [&](std::uint32_t a, std::uint32_t b) { return key(rows[a]) < key(rows[b]); };
    // Rows usually come from the database already in order; sorting is then skipped.
    if (!std::is_sorted(order.begin(), order.end(), less))
        std::stable_sort(order.begin(), order.end(), less);
    return order;
}

// Sets the stock's price for day d: the newest close on or before d, else its newest trade price
// on or before d (the caller has applied the day's bookings).
void valueStock(StockState &s, int dayKey)
{
    if (s.closes) {
        const auto &closes = *s.closes;
        if (!s.cursorPlaced) {
            s.cursor = static_cast<std::size_t>(
                std::partition_point(closes.begin(), closes.end(),
                                     [dayKey](const DailyClose &c) { return c.dateKey <= dayKey; })
                - closes.begin());
            s.cursorPlaced = true;
        }
        // Advances past every close up to dayKey, so closes[cursor - 1] is the newest close on or
        // before that day.
        while (s.cursor < closes.size() && closes[s.cursor].dateKey <= dayKey)
            ++s.cursor;
        if (s.cursor > 0) {
            s.valuationPrice = closes[s.cursor - 1].close;
            s.valuationSource = PriceSource::Close;
            return;
        }
    }
    if (s.hasTradePrice) {
        s.valuationPrice = s.lastTradePrice;
        s.valuationSource = PriceSource::Trade;
    } else {
        s.valuationPrice = 0;
        s.valuationSource = PriceSource::None;
    }
}

// Gives 0 when the base is zero or negative, so empty accounts and empty positions show 0%.
double percent(Money part, Money whole)
{
    return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) * 100.0 : 0.0;
}

// A price table passed with an unsorted list is sorted once into a local copy.
struct SortedPrices
{
    const PriceTable *table = nullptr;
    std::unordered_map<std::string, std::vector<DailyClose>> repaired;

    // Returns null when there is no table, no entry for the code, or an empty list. An unsorted
    // list is copied into repaired and sorted there. Mapped values of an unordered_map keep their
    // address across rehashing, so the pointers returned stay valid while this object lives.
    const std::vector<DailyClose> *find(std::string_view code)
    {
        if (!table)
            return nullptr;
        const auto it = table->find(std::string(code));
        if (it == table->end() || it->second.empty())
            return nullptr;
        auto byKey = [](const DailyClose &a, const DailyClose &b) { return a.dateKey < b.dateKey; };
        if (std::is_sorted(it->second.begin(), it->second.end(), byKey))
            return &it->second;
        auto &copy = repaired[it->first];
        copy = it->second;
        std::stable_sort(copy.begin(), copy.end(), byKey);
        return &copy;
    }
};

} // namespace

// Returns null outside [firstDay, lastDay()]. Otherwise it indexes by d - firstDay, since days
// holds one entry per consecutive day.
const DayFigures *DailySeries::at(Day d) const
{
    if (days.empty() || d < firstDay || d > lastDay())
        return nullptr;
    return &days[static_cast<std::size_t>(d - firstDay)];
}

// Before the series starts this gives the initial asset, and after its end the last day's asset.
// While no day has been pushed yet, days is empty, so the replay's first day compares against
// initialAsset.
Money DailySeries::assetAtEndOf(Day d) const
{
    if (days.empty() || d < firstDay)
        return initialAsset;
    if (d > lastDay())
        return days.back().totalAsset;
    return days[static_cast<std::size_t>(d - firstDay)].totalAsset;
}

// closes must be ascending by dateKey. Returns null when the list is empty or every close falls
// after d.
const DailyClose *closeOnOrBefore(const std::vector<DailyClose> &closes, Day d)
{
    const int key = dateKey(d);
    const auto it
        = std::partition_point(closes.begin(), closes.end(), [key](const DailyClose &c) { return c.dateKey <= key; });
    return it == closes.begin() ? nullptr : &*(it - 1);
}

// Cash-record remark: the buy or sell word, the stock name, the code in parentheses, then the
// quantity with the share unit.
std::string tradeFundRemark(const Trade &trade)
{
    std::string text = trade.type == TradeType::Buy ? "买入 " : "卖出 ";
    text += trade.stockName;
    text += '(';
    text += trade.stockCode;
    text += ") ";
    text += std::to_string(trade.quantity);
    text += "股";
    return text;
}

LedgerReport computeLedger(const LedgerInput &input)
{
    LedgerReport report;
    const Day today = shanghaiDay(input.now);
    report.today = today;

    const auto &trades = input.trades;
    const auto &transfers = input.transfers;
    const auto tradeOrder = replayOrder(trades, [](const Trade &t) { return std::pair(t.tradeTime, t.id); });
    const auto transferOrder = replayOrder(transfers, [](const Transfer &t) { return std::pair(t.time, t.id); });

    // Stocks by code, in order of first appearance.
    SortedPrices prices{input.prices, {}};
    std::vector<StockState> stocks;
    std::vector<int> stockOfTrade(trades.size());
    std::size_t sells = 0;
    {
        // Keys view the trades' own strings and stay valid while input.trades is untouched. stocks
        // takes codes in order of first appearance in the replay, and stockOfTrade maps each
        // original trade index to its stock.
        std::unordered_map<std::string_view, int> index;
        index.reserve(512);
        for (std::uint32_t i : tradeOrder) {
            const auto [it, inserted] = index.try_emplace(trades[i].stockCode, static_cast<int>(stocks.size()));
            if (inserted) {
                StockState s;
                s.code = trades[i].stockCode;
                s.closes = prices.find(s.code);
                stocks.push_back(s);
            }
            stockOfTrade[i] = it->second;
            sells += trades[i].type == TradeType::Sell ? 1 : 0;
        }
    }
    // At most one closed position per sell; untouched reserved pages cost nothing.
    report.closedPositions.reserve(sells);

    // The series run from the account's first day (its opening or first booking) to today, or to
    // the last booking if one is dated later.
    Day firstDay = today;
    // firstDay starts at today and only moves earlier, so it never passes today. The day loop
    // therefore always reaches today and takes the yesterday snapshot.
    Day lastDay = today;
    if (input.openedAt)
        firstDay = std::min(firstDay, shanghaiDay(*input.openedAt));
    if (!tradeOrder.empty()) {
        firstDay = std::min(firstDay, shanghaiDay(trades[tradeOrder.front()].tradeTime));
        lastDay = std::max(lastDay, shanghaiDay(trades[tradeOrder.back()].tradeTime));
    }
    if (!transferOrder.empty()) {
        firstDay = std::min(firstDay, shanghaiDay(transfers[transferOrder.front()].time));
        lastDay = std::max(lastDay, shanghaiDay(transfers[transferOrder.back()].time));
    }

    if (input.withAdjustments)
        report.adjustments.reserve(trades.size());
    if (input.withFundRecords)
        report.fundRecords.reserve(trades.size() + transfers.size());
    report.series.firstDay = firstDay;
    report.series.initialAsset = input.initialFund;
    report.series.days.reserve(static_cast<std::size_t>(lastDay - firstDay + 1));

    AccountStatistics &stats = report.statistics;
    Money cash = input.initialFund;
    Money netContribution = input.initialFund;
    Money realised = 0;
    Money totalFee = 0;
    // held lets each day value only the stocks with shares. hold and release keep it in step with
    // each stock's heldSlot.
    std::vector<int> held; // stocks with a positive quantity
    Money assetYesterday = input.initialFund;
    Money netTransferFromToday = 0;

    // Unit accounting: the initial fund starts as that many units at net value 1.0. Later
    // transfers add or remove units at the day's value, so netValue follows performance without
    // counting deposits and withdrawals.
    double units = input.initialFund > 0 ? static_cast<double>(input.initialFund) : 0.0;
    double netValue = 1.0;

    auto hold = [&](StockState &s, int stockIndex) {
        if (s.heldSlot < 0) {
            s.heldSlot = static_cast<int>(held.size());
            held.push_back(stockIndex);
        }
    };
    // Swap-removes in O(1): the last listed stock moves into the freed slot and its heldSlot is
    // updated. When s is itself last, it is written over itself before the pop, which does no
    // harm.
    auto release = [&](StockState &s) {
        if (s.heldSlot >= 0) {
            const int moved = held.back();
            held[static_cast<std::size_t>(s.heldSlot)] = moved;
            stocks[static_cast<std::size_t>(moved)].heldSlot = s.heldSlot;
            held.pop_back();
            s.heldSlot = -1;
        }
    };
    // Warns only when a booking takes the balance from zero or above to below zero, so a run of
    // bookings made while already negative gives one warning.
    auto noteCash = [&](Money before, const Trade *trade, const Transfer *transfer) {
        if (before >= 0 && cash < 0) {
            LedgerWarning w;
            w.kind = WarningKind::NegativeCash;
            w.fromTrade = trade != nullptr;
            w.sourceId = trade ? trade->id : transfer->id;
            w.trade = trade;
            w.transfer = transfer;
            w.time = trade ? trade->tradeTime : transfer->time;
            w.balanceAfter = cash;
            report.warnings.push_back(w);
        }
    };

    auto applyTransfer = [&](std::uint32_t i, Money &dayNetTransfer) {
        const Transfer &t = transfers[i];
        // The stored amount is positive; cash, net contribution and the day's net transfer change
        // by the signed amount.
        const Money signedAmount = t.type == TransferType::In ? t.amount : -t.amount;
        const Money before = cash;
        cash += signedAmount;
        netContribution += signedAmount;
        dayNetTransfer += signedAmount;
        if (input.withFundRecords) {
            FundRecord r;
            r.fundType = t.type == TransferType::In ? FundType::TransferIn : FundType::TransferOut;
            r.sourceId = t.id;
            r.sourceIndex = i;
            r.fundAmount = t.amount;
            r.balanceAfter = cash;
            r.fundDate = t.time;
            report.fundRecords.push_back(r);
        }
        noteCash(before, nullptr, &t);
    };

    auto applyTrade = [&](std::uint32_t i, bool isToday) {
        const Trade &t = trades[i];
        const int stockIndex = stockOfTrade[i];
        StockState &s = stocks[static_cast<std::size_t>(stockIndex)];
        s.name = t.stockName;
        s.lastTradeId = t.id;
        s.hasTradePrice = true;
        s.lastTradePrice = t.price;
        const Money fees = t.totalFee();
        totalFee += fees;

        Adjustment a;
        a.trade = &t;
        a.tradeIndex = i;

        const Money before = cash;
        Money cashFlow = 0;
        if (t.type == TradeType::Buy) {
            cashFlow = -(t.amount + fees);
            if (t.quantity > 0) {
                // The first buy after a closed or never-opened period starts a new cycle and
                // resets that cycle's sums.
                if (!s.cycleOpen) {
                    s.cycleOpen = true;
                    ++s.cycle;
                    s.openTime = t.tradeTime;
                    s.openId = t.id;
                    s.openIndex = i;
                    s.cycleBought = s.cycleSold = 0;
                    s.cycleCost = s.cycleRevenue = s.cycleFee = s.cycleRealised = 0;
                }
                s.quantity += t.quantity;
                s.cost += t.amount + fees;
                s.cycleBought += t.quantity;
                s.cycleCost += t.amount + fees;
                s.cycleFee += fees;
                a.cycle = s.cycle;
                hold(s, stockIndex);
            } else {
                // Nothing to hold: the money spent is simply lost.
                a.tradeProfit = cashFlow;
                realised += cashFlow;
            }
        } else {
            const Money proceeds = t.amount - fees;
            cashFlow = proceeds;
            // Only shares actually held leave the position. A sell of more than is held is still
            // booked at its full proceeds, with an Oversold warning for the shares beyond the
            // holding.
            const Quantity sold = std::clamp<Quantity>(t.quantity, 0, s.quantity);
            if (t.quantity > s.quantity) {
                LedgerWarning w;
                w.kind = WarningKind::Oversold;
                w.fromTrade = true;
                w.sourceId = t.id;
                w.trade = &t;
                w.time = t.tradeTime;
                w.quantityShort = t.quantity - std::max<Quantity>(s.quantity, 0);
                report.warnings.push_back(w);
            }
            // Cost leaves the position in proportion to the shares sold, rounded half away from zero
            // to the thousandth; the sell that empties the position takes what is left, so the
            // cost of a holding period is used up exactly.
            Money allocated = 0;
            // Example: a cost of 1000 over 3 shares. Selling 1 share allocates 1000 x 1 / 3 =
            // 333.33, rounded to 333, which leaves 667 for 2 shares; selling those 2 then takes
            // all 667.
            if (sold > 0)
                allocated
                    = sold == s.quantity ? s.cost : divRoundHalfAway(static_cast<__int128>(s.cost) * sold, s.quantity);
            s.quantity -= sold;
            s.cost -= allocated;
            a.costAllocated = allocated;
            a.tradeProfit = proceeds - allocated;
            realised += a.tradeProfit;
            // A sell with no open period, such as one from an empty holding, adds to realised
            // profit but to no cycle. The cycle's sold count takes the order's full quantity,
            // oversold shares included.
            if (s.cycleOpen) {
                a.cycle = s.cycle;
                s.cycleSold += t.quantity;
                s.cycleRevenue += proceeds;
                s.cycleFee += fees;
                s.cycleRealised += a.tradeProfit;
                if (s.quantity == 0) {
                    ClosedPosition c;
                    c.closingTrade = &t;
                    c.cycle = s.cycle;
                    c.buyTotalQuantity = s.cycleBought;
                    c.sellTotalQuantity = s.cycleSold;
                    c.totalCost = s.cycleCost;
                    c.totalRevenue = s.cycleRevenue;
                    // The period's net result is sell proceeds after fees minus buy cost including
                    // fees. Its rate is measured against that cost and is 0 when the cost is 0.
                    c.netProfitLoss = s.cycleRevenue - s.cycleCost;
                    c.profitLossRate = percent(c.netProfitLoss, c.totalCost);
                    c.totalFee = s.cycleFee;
                    c.openPositionTime = s.openTime;
                    c.closePositionTime = t.tradeTime;
                    c.holdCycleDays = std::max(0, shanghaiDay(t.tradeTime) - shanghaiDay(s.openTime));
                    c.openingTradeId = s.openId;
                    c.openingTradeIndex = s.openIndex;
                    c.closingTradeId = t.id;
                    c.closingTradeIndex = i;
                    report.closedPositions.push_back(c);
                    s.cycleOpen = false;
                    release(s);
                }
            }
        }
        cash += cashFlow;
        // Only trades dated today or later feed the position's profit for today.
        if (isToday)
            s.todayTradeCash += cashFlow;
        if (input.withAdjustments) {
            a.quantityAfter = s.quantity;
            a.averageCostAfter = s.quantity > 0 ? divRoundHalfAway(s.cost, s.quantity) : 0;
            report.adjustments.push_back(a);
        }
        if (input.withFundRecords) {
            FundRecord r;
            r.fundType = t.type == TradeType::Buy ? FundType::Decrease : FundType::Increase;
            r.fromTrade = true;
            r.sourceId = t.id;
            r.sourceIndex = i;
            r.fundAmount = cashFlow < 0 ? -cashFlow : cashFlow;
            r.balanceAfter = cash;
            r.fundDate = t.tradeTime;
            report.fundRecords.push_back(r);
        }
        noteCash(before, &t, nullptr);
    };

    std::size_t nextTrade = 0;
    std::size_t nextTransfer = 0;
    // Makes one pass per calendar day, weekends and days without bookings included, so days ends
    // with lastDay - firstDay + 1 entries. All bookings up to the end of a day are applied before
    // that day is valued.
    for (Day d = firstDay; d <= lastDay; ++d) {
        const bool fromToday = d >= today;
        // Taken before today's bookings, so quantities and prices are those valued at the end of
        // yesterday. The asset comes from the series, or is initialAsset when today is the first
        // day.
        if (d == today) {
            // What "yesterday" held, for today's figures.
            assetYesterday = report.series.assetAtEndOf(d - 1);
            for (int k : held) {
                StockState &s = stocks[static_cast<std::size_t>(k)];
                s.quantityYesterday = s.quantity;
                s.priceYesterday = s.valuationPrice;
            }
        }
        const Instant dayEnd = startOfDay(d + 1);
        Money dayNetTransfer = 0;
        // Transfers before trades of the same instant, so a deposit can pay for a buy booked with it.
        while (true) {
            const bool haveTrade = nextTrade < tradeOrder.size() && trades[tradeOrder[nextTrade]].tradeTime < dayEnd;
            const bool haveTransfer
                = nextTransfer < transferOrder.size() && transfers[transferOrder[nextTransfer]].time < dayEnd;
            if (!haveTrade && !haveTransfer)
                break;
            // On equal instants the transfer goes first. Otherwise the earlier booking goes first,
            // which merges the two ordered lists.
            if (haveTransfer
                && (!haveTrade
                    || transfers[transferOrder[nextTransfer]].time <= trades[tradeOrder[nextTrade]].tradeTime))
                applyTransfer(transferOrder[nextTransfer++], dayNetTransfer);
            else
                applyTrade(tradeOrder[nextTrade++], fromToday);
        }
        // Days after today exist only for bookings dated later. Their transfers, like their trade
        // cash, count toward today's figures.
        if (fromToday)
            netTransferFromToday += dayNetTransfer;

        const int key = dateKey(d);
        Money marketValue = 0;
        for (int k : held) {
            StockState &s = stocks[static_cast<std::size_t>(k)];
            valueStock(s, key);
            marketValue += s.quantity * s.valuationPrice;
        }
        const Money asset = cash + marketValue;

        // Unit net value: the day's transfers buy or redeem units at the day's net value, taken
        // before the transfers themselves (what the units held overnight are worth at the close).
        const Money beforeTransfers = asset - dayNetTransfer;
        // Example: 100,000 units and an asset of 132,000 with a deposit of 12,000. Before
        // transfers the asset is 120,000, so the net value is 1.2. The deposit buys 10,000 units,
        // making 110,000 units, and 132,000 / 110,000 gives 1.2 again. With no units, or a base
        // that is not positive, the previous net value stays.
        if (units > 0 && beforeTransfers > 0)
            netValue = static_cast<double>(beforeTransfers) / units;
        if (dayNetTransfer != 0)
            units += static_cast<double>(dayNetTransfer) / netValue;
        // Near-zero unit counts from floating-point remainders are dropped to 0.
        if (units <= 1e-9)
            units = 0;
        else if (asset > 0)
            netValue = static_cast<double>(asset) / units;

        DayFigures f;
        f.totalAsset = asset;
        f.netTransfer = dayNetTransfer;
        // The day's profit leaves out its transfers: the change in asset minus the net money moved
        // in.
        f.profit = asset - report.series.assetAtEndOf(d - 1) - dayNetTransfer;
        f.netValue = netValue;
        report.series.days.push_back(f);
    }

    // Positions, valued at their current price (the day last valued above).
    Money marketValue = 0;
    Money floating = 0;
    // Prices are those of the last replayed day, which is later than today when a booking is dated
    // later.
    for (const StockState &s : stocks) {
        if (s.quantity <= 0)
            continue;
        marketValue += s.quantity * s.valuationPrice;
        floating += s.quantity * s.valuationPrice - s.cost;
    }
    stats.cashBalance = cash;
    stats.totalMarketValue = marketValue;
    stats.totalAsset = cash + marketValue;
    stats.netContribution = netContribution;
    stats.totalProfitLoss = stats.totalAsset - netContribution;
    stats.realisedProfitLoss = realised;
    stats.floatingProfitLoss = floating;
    stats.assetAtPreviousClose = assetYesterday;
    stats.todayNetTransfer = netTransferFromToday;
    // Today's profit compares against yesterday's closing asset after removing transfers dated
    // today or later. Its rate is measured against yesterday's asset and is 0 when that asset is
    // not positive.
    stats.todayProfitLoss = stats.totalAsset - assetYesterday - netTransferFromToday;
    stats.todayIncreaseRate = percent(stats.todayProfitLoss, assetYesterday);
    stats.positionRatio = percent(marketValue, stats.totalAsset);
    stats.totalTradeFee = totalFee;
    stats.netValue = netValue;

    for (const StockState &s : stocks) {
        if (s.quantity <= 0)
            continue;
        Position p;
        p.stockCode = std::string(s.code);
        p.stockName = std::string(s.name);
        p.holdQuantity = s.quantity;
        p.cost = s.cost;
        p.averageCost = divRoundHalfAway(s.cost, s.quantity);
        p.currentPrice = s.valuationPrice;
        p.priceSource = s.valuationSource;
        // The previous close comes from the same row as the valuation price. The daily change is
        // skipped when it is 0, which marks it as unknown.
        if (s.valuationSource == PriceSource::Close && s.cursor > 0) {
            p.prevClose = (*s.closes)[s.cursor - 1].prevClose;
            if (p.prevClose > 0)
                p.todayPctChg
                    = static_cast<double>(p.currentPrice - p.prevClose) / static_cast<double>(p.prevClose) * 100.0;
        }
        p.currentMarketValue = s.quantity * s.valuationPrice;
        p.floatingProfitLoss = p.currentMarketValue - s.cost;
        p.floatingProfitLossRate = percent(p.floatingProfitLoss, s.cost);
        // A position's profit for today is its value now, minus yesterday's holding at yesterday's
        // price, plus the cash from today's trades (negative for buys, positive for sells).
        p.todayProfitLoss = p.currentMarketValue - s.quantityYesterday * s.priceYesterday + s.todayTradeCash;
        p.positionRatio = percent(p.currentMarketValue, stats.totalAsset);
        p.realisedProfitLoss = s.cycleRealised;
        p.firstBuyTime = s.openTime;
        p.holdingDays = std::max(0, today - shanghaiDay(s.openTime));
        p.openingTradeId = s.openId;
        p.openingTradeIndex = s.openIndex;
        p.lastTradeId = s.lastTradeId;
        p.cycle = s.cycle;
        report.positions.push_back(std::move(p));
    }
    // Oldest holding period first, with ties broken by the opening trade's id.
    std::sort(report.positions.begin(), report.positions.end(), [](const Position &a, const Position &b) {
        return std::pair(a.firstBuyTime, a.openingTradeId) < std::pair(b.firstBuyTime, b.openingTradeId);
    });

    // Closed positions show the stock's price as of the last day valued.
    {
        // The price is worked out once per stock and cached, with -1 meaning not looked up yet. It
        // uses the close on or before lastDay, or else the stock's newest trade price.
        std::vector<Money> priceNow(stocks.size(), -1);
        for (ClosedPosition &c : report.closedPositions) {
            const std::size_t k = static_cast<std::size_t>(stockOfTrade[c.closingTradeIndex]);
            if (priceNow[k] < 0) {
                const StockState &s = stocks[k];
                const DailyClose *close = s.closes ? closeOnOrBefore(*s.closes, lastDay) : nullptr;
                priceNow[k] = close ? close->close : s.lastTradePrice;
            }
            c.currentPrice = priceNow[k];
        }
    }
    return report;
}

} // namespace ledger
