// The dashboard's serialisers, on a hand-built ledger: every key the client reads, its unit, and
// the order of each list.

#include "dashboard/DashboardJson.h"
#include "dashboard/JsonWriter.h"

#include "ledger/time.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace brindlow::service;
using nlohmann::json;

// Builds a ledger instant for a civil day at a given hour: ledger::startOfDay of that day plus the
// hours in milliseconds, at 3'600'000 per hour. The default hour of 10 puts trades mid-day.
ledger::Instant at(int year, int month, int day, int hour = 10)
{
    return ledger::startOfDay(ledger::dayFromCivil(year, month, day)) + hour * 3'600'000LL;
}

// One text case: a readable name that becomes the test's suffix, and the text itself.
struct JsonTextCase {
    const char* name;
    std::string input;
};

class JsonWriterText : public ::testing::TestWithParam<JsonTextCase> {};

// The text is written as both key and value, so escaping is checked in both places. Parsing the
// output back with nlohmann::json fails if any quote, backslash or control byte was left
// unescaped.
TEST_P(JsonWriterText, ReadsBackAsTheSameText)
{
    dashboard::JsonWriter out;
    out.beginObject().field(GetParam().input, GetParam().input).endObject();
    const json parsed = json::parse(out.text());
    ASSERT_TRUE(parsed.contains(GetParam().input)) << out.text();
    EXPECT_EQ(parsed[GetParam().input], GetParam().input);
}

// Covers the empty string, each character JSON must escape, and raw control bytes. The explicit
// length keeps that string at exactly four bytes. Multi-byte UTF-8 text must also read back
// unchanged.
INSTANTIATE_TEST_SUITE_P(Texts, JsonWriterText,
                         ::testing::Values(JsonTextCase{"plain", "abc"}, JsonTextCase{"empty", ""},
                                           JsonTextCase{"quote", "say \"hi\""}, JsonTextCase{"backslash", "a\\b"},
                                           JsonTextCase{"newlineTab", "a\nb\tc\r"},
                                           JsonTextCase{"control", std::string("x\x01y\x1f", 4)},
                                           JsonTextCase{"chinese", "买入 贵州茅台(600519) 100股"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The value 9'007'199'254'740'993 is 2^53 + 1, which a double cannot hold. Reading it back exactly
// shows that integers are written as integers. A NaN comes back as 0, an empty optional as null
// and an empty vector as [].
TEST(JsonWriter, PlacesCommasInNestedListsAndKeepsNumbersExact)
{
    dashboard::JsonWriter out;
    out.beginArray();
    out.beginObject()
        .field("big", std::int64_t(9'007'199'254'740'993))
        .field("negative", std::int64_t(-5))
        .field("rate", -0.2015)
        .field("nan", std::numeric_limits<double>::quiet_NaN())
        .field("flag", true)
        .field("list", std::vector<std::string>{"a", "b"})
        .field("empty", std::vector<std::string>{})
        .field("none", std::optional<std::string>{})
        .endObject();
    // An empty array and a bare value follow the object. Commas must go between siblings but never
    // inside the empty list, giving exactly three elements.
    out.beginArray().endArray();
    out.value(std::int64_t(7));
    out.endArray();
    const json parsed = json::parse(out.text());
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0]["big"].get<std::int64_t>(), 9'007'199'254'740'993);
    EXPECT_EQ(parsed[0]["negative"], -5);
    EXPECT_DOUBLE_EQ(parsed[0]["rate"].get<double>(), -0.2015);
    EXPECT_EQ(parsed[0]["nan"], 0);
    EXPECT_EQ(parsed[0]["flag"], true);
    EXPECT_EQ(parsed[0]["list"], json({"a", "b"}));
    EXPECT_EQ(parsed[0]["empty"], json::array());
    EXPECT_TRUE(parsed[0]["none"].is_null());
    EXPECT_EQ(parsed[1], json::array());
    EXPECT_EQ(parsed[2], 7);
}

// The round trip of docs/ledger.md (buy 1000 @ 10.000, sell 500 @ 11.000, sell 500 @ 9.000),
// then a new buy that opens a second holding period, and one deposit.
class DashboardLists : public ::testing::Test {
protected:
    // Money is in thousandths of a yuan: price 10'000 is 10 yuan and the initial fund of
    // 100'000'000 is 100 000 yuan. Trades 11 to 13 open and fully close one holding. Trade 14
    // opens the holding that is still held.
    void SetUp() override
    {
        loaded.account.id = 7;
        loaded.account.userId = 3;
        loaded.account.initialFund = 100'000'000;
        addTrade(11, ledger::TradeType::Buy, 10'000, 1000, 5'100, 0, at(2024, 3, 1), {"大盘放量"}, {"突破"}, "试仓");
        // A sell's stamp duty is half a thousandth of its amount: 5'500'000 × 0.0005 = 2'750. The
        // two buys pass 0.
        addTrade(12, ledger::TradeType::Sell, 11'000, 500, 5'060, 2'750, at(2024, 3, 4), {}, {}, "减半");
        addTrade(13, ledger::TradeType::Sell, 9'000, 500, 5'000, 2'250, at(2024, 3, 5), {}, {}, std::nullopt);
        addTrade(14, ledger::TradeType::Buy, 9'500, 200, 5'000, 0, at(2024, 3, 6), {"情绪回暖"}, {}, "再入");
        ledger::Transfer deposit;
        deposit.id = 21;
        deposit.amount = 500'000;
        deposit.time = at(2024, 3, 2);
        deposit.remark = "工资";
        loaded.transfers.push_back(deposit);

        // The report is taken at hour 20, two days after the last buy; holdingDays below counts up
        // to this point.
        ledger::LedgerInput input = loaded.input(at(2024, 3, 8, 20));
        report = ledger::computeLedger(input);
    }

    // The amount is price times quantity in thousandths: 10'000 × 1000 = 10'000'000. Details are
    // pushed right after their trade, so index i of loaded.details belongs to loaded.trades[i].
    void addTrade(std::int64_t id, ledger::TradeType type, ledger::Money price, ledger::Quantity quantity,
                  ledger::Money fee, ledger::Money stamp, ledger::Instant time, std::vector<std::string> market,
                  std::vector<std::string> stock, std::optional<std::string> remark)
    {
        ledger::Trade t;
        t.id = id;
        t.stockCode = "600000";
        t.stockName = "浦发银行";
        t.type = type;
        t.price = price;
        t.quantity = quantity;
        t.amount = price * quantity;
        t.fee = fee;
        t.stampDuty = stamp;
        t.tradeTime = time;
        loaded.trades.push_back(t);
        ledgerapi::TradeDetails d;
        d.marketIndicators = std::move(market);
        d.stockIndicators = std::move(stock);
        d.remark = std::move(remark);
        loaded.details.push_back(std::make_shared<const ledgerapi::TradeDetails>(std::move(d)));
    }

    // These values match the account's userId 3 and id 7 set in SetUp. The list serialisers echo
    // them as userId, accountId and partitionKey.
    const dashboard::Owner owner{3, 7};
    ledgerapi::LoadedLedger loaded;
    ledger::LedgerReport report;
};

TEST_F(DashboardLists, PositionCarriesTheOpeningBuysDetailsAndThousandths)
{
    // Only the holding opened by trade 14 is open. Its id, first buy time, indicators and remark
    // come from that reopening buy, not from trade 11.
    const json list = json::parse(dashboard::positionsJson(report, loaded, owner));
    ASSERT_EQ(list.size(), 1u);
    const json& p = list[0];
    EXPECT_EQ(p["id"], 14);
    EXPECT_EQ(p["stockCode"], "600000");
    EXPECT_EQ(p["stockName"], "浦发银行");
    EXPECT_EQ(p["accountId"], 7);
    EXPECT_EQ(p["firstBuyTime"], at(2024, 3, 6));
    EXPECT_EQ(p["holdQuantity"], 200);
    EXPECT_EQ(p["shares"], 200);
    // Cost 1900.000 + 5.000 over 200 shares; valued at its own price for want of a close.
    EXPECT_EQ(p["averageCost"], 9'525);
    EXPECT_EQ(p["currentPrice"], 9'500);
    EXPECT_EQ(p["currentMarketValue"], 1'900'000);
    EXPECT_EQ(p["floatingProfitLoss"], -5'000);
    // The rate is a percentage: the −5'000 floating loss over the 1'905'000 cost, times 100.
    EXPECT_NEAR(p["floatingProfitLossRate"].get<double>(), -5.0 / 1905.0 * 100, 1e-9);
    EXPECT_EQ(p["holdingDays"], 2);
    // These figures depend on a previous close, which this ledger lacks, so only their types are
    // checked.
    EXPECT_TRUE(p["todayProfitLoss"].is_number_integer());
    for (const char* key : {"todayPctChg", "positionRatio", "avgPrice"})
        EXPECT_TRUE(p[key].is_number()) << key;
    EXPECT_EQ(p["marketIndicators"], json({"情绪回暖"}));
    EXPECT_EQ(p["stockIndicators"], json::array());
    EXPECT_EQ(p["tradeRemark"], "再入");
}

TEST_F(DashboardLists, ClosedPositionKeepsThousandthsAndTheOpeningBuysDetails)
{
    // A closed period takes its id from the sell that closed it, trade 13, but its details from
    // its opening buy, trade 11.
    const json list = json::parse(dashboard::closedPositionsJson(report, loaded, owner));
    ASSERT_EQ(list.size(), 1u);
    const json& c = list[0];
    EXPECT_EQ(c["id"], 13);
    EXPECT_EQ(c["partitionKey"], 7);
    EXPECT_EQ(c["userId"], 3);
    EXPECT_EQ(c["accountId"], 7);
    EXPECT_EQ(c["buyTotalQuantity"], 1000);
    EXPECT_EQ(c["sellTotalQuantity"], 1000);
    // Cost is 10'000'000 plus the 5'100 fee. Revenue is (5'500'000 − 7'810) + (4'500'000 − 7'250)
    // = 9'984'940. The net −20'160 over the cost gives −0.2015, a percentage.
    EXPECT_EQ(c["totalCost"], 10'005'100);
    EXPECT_EQ(c["totalRevenue"], 9'984'940);
    EXPECT_EQ(c["netProfitLoss"], -20'160);
    EXPECT_NEAR(c["profitLossRate"].get<double>(), -0.2015, 1e-4);
    EXPECT_EQ(c["openPositionTime"], at(2024, 3, 1));
    EXPECT_EQ(c["closePositionTime"], at(2024, 3, 5));
    // Four days from the opening buy to the closing sell.
    EXPECT_EQ(c["holdCycleDays"], 4);
    EXPECT_EQ(c["isDeleted"], 0);
    EXPECT_TRUE(c["createTime"].is_number_integer());
    EXPECT_TRUE(c["updateTime"].is_number_integer());
    EXPECT_EQ(c["marketIndicators"], json({"大盘放量"}));
    EXPECT_EQ(c["stockIndicators"], json({"突破"}));
    EXPECT_EQ(c["tradeRemark"], "试仓");
    // The current price is 9'500, the price of the later buy, not the closing sell's 9'000.
    EXPECT_EQ(c["currentPrice"], 9'500);
}

TEST_F(DashboardLists, AdjustmentsNewestFirstWithRealisedProfit)
{
    // Newest first, so list[2] is trade 12. Its profit is 5'500'000 − 7'810 in fees − 5'002'550
    // (half of the 10'005'100 cost) = 489'640. Trade 13 gives 4'492'750 − 5'002'550 = −509'800.
    const json list = json::parse(dashboard::adjustmentsJson(report, loaded, owner));
    ASSERT_EQ(list.size(), 4u);
    std::vector<std::int64_t> ids;
    for (const auto& a : list)
        ids.push_back(a["id"]);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{14, 13, 12, 11}));
    const json& partial = list[2];
    EXPECT_EQ(partial["accountId"], 7);
    EXPECT_EQ(partial["tradeType"], 2);
    EXPECT_EQ(partial["tradePrice"], 11'000);
    EXPECT_EQ(partial["tradeQuantity"], 500);
    EXPECT_EQ(partial["tradeAmount"], 5'500'000);
    EXPECT_EQ(partial["totalFee"], 7'810);
    EXPECT_EQ(partial["tradeProfit"], 489'640);
    EXPECT_EQ(partial["tradeDate"], at(2024, 3, 4));
    EXPECT_EQ(partial["tradeRemark"], "减半");
    EXPECT_EQ(list[1]["tradeProfit"], -509'800);
    // Trade 13 was given no remark, so the key is null rather than an empty string.
    EXPECT_TRUE(list[1]["tradeRemark"].is_null());
    EXPECT_EQ(list[3]["tradeType"], 1);
    // A buy realises nothing, so its profit is 0.
    EXPECT_EQ(list[3]["tradeProfit"], 0);
}

TEST_F(DashboardLists, TradeRecordsOfOneStockOldestFirstAndNothingForAnother)
{
    // Trade records run oldest first, the opposite of adjustments. A code with no trades yields an
    // empty array, not an error.
    const json list = json::parse(dashboard::tradeRecordsJson(report, loaded, "600000"));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]["tradeType"], 1);
    EXPECT_EQ(list[0]["totalFee"], 5'100);
    EXPECT_EQ(list[0]["tradeRemark"], "试仓");
    EXPECT_EQ(list[1]["tradeProfit"], 489'640);
    EXPECT_EQ(list[3]["tradeDate"], at(2024, 3, 6));
    EXPECT_EQ(json::parse(dashboard::tradeRecordsJson(report, loaded, "000001")), json::array());
}

TEST_F(DashboardLists, FundRecordsNewestFirstWithBalanceAndRemarks)
{
    // Four trade rows and one deposit, newest first. list[2] is sell 12, booked as an inflow of
    // its net 5'492'190.
    const json list = json::parse(dashboard::fundRecordsJson(report, loaded, owner));
    ASSERT_EQ(list.size(), 5u);
    // Oldest: buy -10005.100 from 100000 = 89994.900; deposit +500 = 90494.900.
    const json& buy = list[4];
    EXPECT_EQ(buy["fundType"], 3);
    EXPECT_EQ(buy["fundAmount"], 10'005'100);
    EXPECT_EQ(buy["balanceAfter"], 89'994'900);
    EXPECT_EQ(buy["relatedTradeId"], 11);
    // A trade row's remark comes from ledger::tradeFundRemark, not from the trade's own details
    // remark.
    EXPECT_EQ(buy["fundRemark"], ledger::tradeFundRemark(loaded.trades[0]));
    const json& deposit = list[3];
    EXPECT_EQ(deposit["id"], 21);
    EXPECT_EQ(deposit["fundType"], 1);
    EXPECT_EQ(deposit["fundAmount"], 500'000);
    EXPECT_EQ(deposit["balanceAfter"], 90'494'900);
    EXPECT_TRUE(deposit["relatedTradeId"].is_null());
    EXPECT_EQ(deposit["fundRemark"], "工资");
    EXPECT_EQ(list[2]["fundType"], 4);
    EXPECT_EQ(list[2]["fundAmount"], 5'492'190);
    // The newest row must land on the ledger's cash balance: 90'494'900 + 5'492'190 + 4'492'750 −
    // 1'905'000 = 98'574'840.
    EXPECT_EQ(list[0]["balanceAfter"], report.statistics.cashBalance);
    for (const auto& f : list) {
        EXPECT_EQ(f["partitionKey"], 7);
        EXPECT_EQ(f["userId"], 3);
        EXPECT_EQ(f["accountId"], 7);
        EXPECT_EQ(f["isDeleted"], 0);
        EXPECT_TRUE(f["fundDate"].is_number_integer());
        EXPECT_TRUE(f["createTime"].is_number_integer());
        EXPECT_TRUE(f["updateTime"].is_number_integer());
    }
}

// Money fields are divided by 1000 and written as exact decimals without trailing zeros: 1 →
// 0.001, 12'345 → 12.345, −20'160 → −20.16. Rates and netValue pass through unchanged. The keys in
// dump() are alphabetical because nlohmann::json's default object sorts its keys.
TEST(DashboardFigures, StatisticsInYuanAsExactDecimals)
{
    ledger::AccountStatistics s;
    s.cashBalance = 99'979'840;
    s.totalMarketValue = 12'345;
    s.totalAsset = 99'992'185;
    s.totalProfitLoss = -20'160;
    s.todayProfitLoss = 1;
    s.totalTradeFee = 20'160;
    s.todayIncreaseRate = 2.17;
    s.positionRatio = 53.19;
    s.netValue = 1.2261;
    const json j = dashboard::statisticsJson(s);
    EXPECT_EQ(j.dump(), R"({"cashBalance":99979.84,"netValue":1.2261,"positionRatio":53.19,"todayIncreaseRate":2.17,)"
                        R"("todayProfitLoss":0.001,"totalAsset":99992.185,"totalMarketValue":12.345,)"
                        R"("totalProfitLoss":-20.16,"totalTradeFee":20.16})");
}

TEST(DashboardFigures, StoredSuggestionsReadOnlyAnArrayOfObjects)
{
    // The non-object element 5 is dropped and the object is kept. An object, unparseable text and
    // empty input each give an empty array rather than an error.
    EXPECT_EQ(dashboard::storedSuggestions(R"([{"stockCode":"600519","suggestion":"持有"}, 5])"),
              json::parse(R"([{"stockCode":"600519","suggestion":"持有"}])"));
    EXPECT_EQ(dashboard::storedSuggestions("{}"), json::array());
    EXPECT_EQ(dashboard::storedSuggestions("not json"), json::array());
    EXPECT_EQ(dashboard::storedSuggestions(""), json::array());
}

} // namespace
