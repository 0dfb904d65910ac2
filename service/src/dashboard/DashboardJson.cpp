/*
 * Turns a computed ledger report into the dashboard's JSON. The five long lists are written
 * straight to text with JsonWriter, with capacity reserved per row, and each looks up trade
 * details in the loaded ledger by the trade's index. The smaller panels (analysis, statistics,
 * calendar) and stored diary suggestions are built as nlohmann::json values instead. Positions and
 * trade records walk the report in its own order, while the closed, fund and adjustment lists walk
 * it backwards to put the newest first. Amounts pass through unchanged except in the statistics
 * panel, which converts money with ledger::toYuan.
 */
#include "dashboard/DashboardJson.h"

#include "dashboard/JsonWriter.h"

namespace brindlow::service::dashboard {

namespace {

using ledgerapi::LoadedLedger;
using ledgerapi::TradeDetails;

// The details vector may be shorter than the trades, for example when details were not loaded. An
// index past its end gives nullptr, which the writers treat as no details. The pointer lives only
// as long as `loaded` does.
const TradeDetails* detailsAt(const LoadedLedger& loaded, std::size_t tradeIndex)
{
    return tradeIndex < loaded.details.size() ? loaded.details[tradeIndex].get() : nullptr;
}

// Indicators and remark of the buy that opened a holding period.
void writeOpeningDetails(JsonWriter& out, const TradeDetails* details)
{
    // A static empty vector lets both branches of the conditional yield a reference to an existing
    // vector.
    static const std::vector<std::string> none;
    out.field("marketIndicators", details ? details->marketIndicators : none);
    out.field("stockIndicators", details ? details->stockIndicators : none);
    // The key is always written; its value is null when details are missing or carry no remark.
    out.key("tradeRemark");
    if (details && details->remark)
        out.value(*details->remark);
    else
        out.null();
}

// Sell maps to 2, and every other trade type maps to 1.
int tradeTypeCode(ledger::TradeType type)
{
    return type == ledger::TradeType::Sell ? 2 : 1;
}

// Two bytes cover the brackets, plus an estimate per row. For example, 1000 positions at 640 bytes
// reserve 640002 bytes. This is only a capacity hint, and longer output still grows the buffer.
std::size_t listReserve(std::size_t rows, std::size_t bytesPerRow)
{
    return 2 + rows * bytesPerRow;
}

} // namespace

// shares/holdQuantity and avgPrice/averageCost carry the same values under two names each. The
// account id comes from the owner, since positions do not carry it.
std::string positionsJson(const ledger::LedgerReport& report, const LoadedLedger& loaded, const Owner& owner)
{
    JsonWriter out(listReserve(report.positions.size(), 640));
    out.beginArray();
    for (const ledger::Position& p : report.positions) {
        out.beginObject()
            .field("id", p.openingTradeId)
            .field("stockCode", p.stockCode)
            .field("stockName", p.stockName)
            .field("accountId", owner.accountId)
            .field("firstBuyTime", p.firstBuyTime)
            .field("shares", p.holdQuantity)
            .field("avgPrice", p.averageCost)
            .field("currentPrice", p.currentPrice)
            .field("currentMarketValue", p.currentMarketValue)
            .field("floatingProfitLoss", p.floatingProfitLoss)
            .field("floatingProfitLossRate", p.floatingProfitLossRate)
            .field("holdingDays", p.holdingDays)
            .field("holdQuantity", p.holdQuantity)
            .field("averageCost", p.averageCost)
            .field("todayPctChg", p.todayPctChg)
            .field("todayProfitLoss", p.todayProfitLoss)
            .field("positionRatio", p.positionRatio);
        // The details come from the buy that opened the position, found by its index in the loaded
        // trades.
        writeOpeningDetails(out, detailsAt(loaded, p.openingTradeIndex));
        out.endObject();
    }
    out.endArray();
    return out.take();
}

std::string tradeRecordsJson(const ledger::LedgerReport& report, const LoadedLedger& loaded, std::string_view stockCode)
{
    // A fixed reserve is used because how many trades match the stock is not known before
    // filtering.
    JsonWriter out(1024);
    out.beginArray();
    for (const ledger::Adjustment& a : report.adjustments) {
        // a.trade points into the loaded rows, so the report must have been computed from this
        // `loaded`.
        const ledger::Trade& t = *a.trade;
        // Exact comparison: the caller must pass the code in the same normalised form the trades
        // hold.
        if (t.stockCode != stockCode)
            continue;
        const TradeDetails* details = detailsAt(loaded, a.tradeIndex);
        out.beginObject()
            .field("id", t.id)
            .field("stockCode", t.stockCode)
            .field("stockName", t.stockName)
            .field("tradeType", tradeTypeCode(t.type))
            .field("tradePrice", t.price)
            .field("tradeQuantity", t.quantity)
            .field("tradeAmount", t.amount)
            .field("totalFee", t.totalFee())
            .field("tradeDate", t.tradeTime)
            .field("tradeProfit", a.tradeProfit)
            .field("tradeRemark", details ? details->remark : std::nullopt)
            .endObject();
    }
    out.endArray();
    return out.take();
}

std::string closedPositionsJson(const ledger::LedgerReport& report, const LoadedLedger& loaded, const Owner& owner)
{
    JsonWriter out(listReserve(report.closedPositions.size(), 700));
    out.beginArray();
    // Reverse iteration puts the most recently closed period first.
    for (auto it = report.closedPositions.rbegin(); it != report.closedPositions.rend(); ++it) {
        const ledger::ClosedPosition& c = *it;
        out.beginObject()
            .field("id", c.closingTradeId)
            .field("partitionKey", owner.accountId)
            .field("userId", owner.userId)
            .field("accountId", owner.accountId)
            .field("stockCode", c.stockCode())
            .field("stockName", c.stockName())
            .field("buyTotalQuantity", c.buyTotalQuantity)
            .field("sellTotalQuantity", c.sellTotalQuantity)
            .field("totalCost", c.totalCost)
            .field("totalRevenue", c.totalRevenue)
            .field("netProfitLoss", c.netProfitLoss)
            .field("profitLossRate", c.profitLossRate)
            .field("openPositionTime", c.openPositionTime)
            .field("closePositionTime", c.closePositionTime)
            .field("holdCycleDays", c.holdCycleDays)
            // Derived, never stored: the record came into being with the sell that closed it.
            .field("createTime", c.closePositionTime)
            .field("updateTime", c.closePositionTime)
            .field("isDeleted", 0);
        // The opening buy's details go between the fixed fields and currentPrice, which sets the
        // key order in the output.
        writeOpeningDetails(out, detailsAt(loaded, c.openingTradeIndex));
        out.field("currentPrice", c.currentPrice).endObject();
    }
    out.endArray();
    return out.take();
}

std::string fundRecordsJson(const ledger::LedgerReport& report, const LoadedLedger& loaded, const Owner& owner)
{
    JsonWriter out(listReserve(report.fundRecords.size(), 300));
    out.beginArray();
    // Reverse iteration puts the newest movement first, with balanceAfter still the balance right
    // after that movement.
    for (auto it = report.fundRecords.rbegin(); it != report.fundRecords.rend(); ++it) {
        const ledger::FundRecord& f = *it;
        out.beginObject()
            .field("id", f.sourceId)
            .field("partitionKey", owner.accountId)
            .field("userId", owner.userId)
            .field("accountId", owner.accountId)
            .field("fundType", static_cast<int>(f.fundType))
            .field("fundAmount", f.fundAmount)
            .field("balanceAfter", f.balanceAfter);
        out.key("relatedTradeId");
        // For trade-derived records sourceId is the trade's id, so it fills relatedTradeId.
        // Transfers get null.
        if (f.fromTrade)
            out.value(f.sourceId);
        else
            out.null();
        // Trade movements compose their remark from the trade at sourceIndex, and transfers use
        // their stored remark. at() throws std::out_of_range if the index falls outside the loaded
        // rows.
        if (f.fromTrade)
            out.field("fundRemark", ledger::tradeFundRemark(loaded.trades.at(f.sourceIndex)));
        else
            out.field("fundRemark", loaded.transfers.at(f.sourceIndex).remark);
        out.field("fundDate", f.fundDate)
            .field("createTime", f.fundDate)
            .field("updateTime", f.fundDate)
            .field("isDeleted", 0)
            .endObject();
    }
    out.endArray();
    return out.take();
}

std::string adjustmentsJson(const ledger::LedgerReport& report, const LoadedLedger& loaded, const Owner& owner)
{
    JsonWriter out(listReserve(report.adjustments.size(), 300));
    out.beginArray();
    // Walked backwards for newest first, unlike tradeRecordsJson, which reads the same adjustments
    // oldest first.
    for (auto it = report.adjustments.rbegin(); it != report.adjustments.rend(); ++it) {
        const ledger::Adjustment& a = *it;
        const ledger::Trade& t = *a.trade;
        const TradeDetails* details = detailsAt(loaded, a.tradeIndex);
        out.beginObject()
            .field("id", t.id)
            .field("accountId", owner.accountId)
            .field("stockCode", t.stockCode)
            .field("stockName", t.stockName)
            .field("tradeType", tradeTypeCode(t.type))
            .field("tradeQuantity", t.quantity)
            .field("tradePrice", t.price)
            .field("totalFee", t.totalFee())
            .field("tradeDate", t.tradeTime)
            .field("tradeRemark", details ? details->remark : std::nullopt)
            .field("tradeProfit", a.tradeProfit)
            .field("tradeAmount", t.amount)
            .endObject();
    }
    out.endArray();
    return out.take();
}

nlohmann::json analysisJson(const std::vector<ledger::AnalysisPoint>& points)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& point : points)
        list.push_back({{"snapshotTime", point.snapshotTime}, {"dailyProfit", point.profit}});
    return list;
}

nlohmann::json statisticsJson(const ledger::AccountStatistics& s)
{
    // Only the money fields pass through toYuan. Rates, ratios and netValue go out as the report
    // holds them.
    return nlohmann::json{
        {"todayProfitLoss", ledger::toYuan(s.todayProfitLoss)},
        {"todayIncreaseRate", s.todayIncreaseRate},
        {"totalProfitLoss", ledger::toYuan(s.totalProfitLoss)},
        {"positionRatio", s.positionRatio},
        {"totalAsset", ledger::toYuan(s.totalAsset)},
        {"totalMarketValue", ledger::toYuan(s.totalMarketValue)},
        {"cashBalance", ledger::toYuan(s.cashBalance)},
        {"totalTradeFee", ledger::toYuan(s.totalTradeFee)},
        {"netValue", s.netValue},
    };
}

nlohmann::json calendarJson(const std::vector<ledger::CalendarEntry>& entries)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : entries)
        list.push_back({{"dateKey", entry.dateKey}, {"profit", entry.profit}, {"profitRate", entry.profitRate}});
    return list;
}

nlohmann::json storedSuggestions(const std::string& text)
{
    // Parsing with exceptions off gives a discarded value on invalid text, which fails is_array.
    // Non-object items are dropped, so [{"a":1}, 3] becomes [{"a":1}]. Moving items out is fine
    // because `parsed` is not used afterwards.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    nlohmann::json list = nlohmann::json::array();
    if (!parsed.is_array())
        return list;
    for (auto& item : parsed)
        if (item.is_object())
            list.push_back(std::move(item));
    return list;
}

} // namespace brindlow::service::dashboard
