// The dashboard's read endpoints, black box: bookings are stored directly, then every list, the
// statistics and the calendar are read over HTTP and checked against the worked examples of
// docs/ledger.md. Trade dates are fixed days in the past, so no figure depends on today except
// where the test says so.

#include "ApiTestSupport.h"

#include "ledger/time.h"

#include <optional>
#include <map>
#include <set>

// The fatal form of the envelope check: ASSERT_PRED_FORMAT2 returns from the enclosing function
// when envelopeIs rejects the answer and code, so no later line reads body["data"] from a failed
// answer.
#define ASSERT_ENVELOPE(answer, expectedCode) ASSERT_PRED_FORMAT2(envelopeIs, answer, expectedCode)

namespace {

using Json = nlohmann::json;

// Builds an instant in milliseconds: the start of the civil day plus the hour and minute. For
// example, at(2024, 3, 1) is the start of 2024-03-01 plus 36'000'000 ms, since the hour defaults
// to 10.
ledger::Instant at(int year, int month, int day, int hour = 10, int minute = 0)
{
    // The LL literals keep the hour and minute products in 64 bits before they are added to the
    // day's start.
    return ledger::startOfDay(ledger::dayFromCivil(year, month, day)) + hour * 3'600'000LL + minute * 60'000LL;
}

// Collecting the keys into a set makes the field checks below ignore order but still fail on any
// extra or missing field.
std::set<std::string> keysOf(const Json& object)
{
    std::set<std::string> keys;
    for (const auto& item : object.items())
        keys.insert(item.key());
    return keys;
}

class DashboardApi : public ApiTest {
protected:
    // Each test gets two fresh users whose returned strings are then used as tokens. ASSERT_FALSE
    // stops the test in SetUp if either registration gave an empty token.
    void SetUp() override
    {
        ApiTest::SetUp();
        alice = registerPhone("13800000001");
        bob = registerPhone("13800000002");
        ASSERT_FALSE(alice.empty());
        ASSERT_FALSE(bob.empty());
    }

    // Inserts an account row straight into the database for the user named in the token's payload
    // and returns the new row id. Money is in thousandths of a yuan, so 100'000'000 is 100000
    // yuan.
    long long createAccount(const std::string& token, long long initialFund, long long createTime)
    {
        const long long userId = payload(token)["id"].get<long long>();
        return db().write([&](soci::session& sql) {
            long long id = 0;
            sql << "INSERT INTO accounts (user_id, account_name, initial_fund, commission_rate, min_commission, "
                   "stamp_duty_rate, status, account_type, create_time, created_at, updated_at) VALUES "
                   "(:u, '测试账户', :f, 25000, 5000, 50000, 1, 1, :c, 0, 0) RETURNING id",
                soci::use(userId), soci::use(initialFund), soci::use(createTime), soci::into(id);
            return id;
        });
    }

    // One trade as the tests store it. Prices and fees are in thousandths of a yuan. Type 1 is
    // used for buys and 2 for sells. The two indicator fields are JSON array text, and an empty
    // remark stays NULL.
    struct TradeRow {
        std::string code = "600000";
        std::string name = "浦发银行";
        int type = 1;
        long long price = 0, quantity = 0, commission = 0, stampDuty = 0, time = 0;
        std::string market = "[]", stock = "[]";
        std::optional<std::string> remark = std::nullopt;
    };

    // Stores one trade and returns its id. The amount column is written as price times quantity,
    // so 10'000 × 1000 gives 10'000'000, which is 10000 yuan.
    long long addTrade(long long account, const TradeRow& t)
    {
        return db().write([&](soci::session& sql) {
            long long id = 0;
            const long long amount = t.price * t.quantity;
            // The indicator makes soci bind NULL when no remark is given; the empty string bound
            // alongside it is then not stored.
            soci::indicator remarkInd = t.remark ? soci::i_ok : soci::i_null;
            const std::string remark = t.remark.value_or("");
            sql << "INSERT INTO trades (account_id, stock_code, stock_name, trade_type, price, quantity, amount, "
                   "commission, stamp_duty, trade_time, market_indicators, stock_indicators, remark, source, "
                   "created_at) VALUES (:a, :code, :name, :type, :price, :qty, :amount, :commission, :stamp, :time, "
                   ":market, :stock, :remark, 'entry', 0) RETURNING id",
                soci::use(account), soci::use(t.code), soci::use(t.name), soci::use(t.type), soci::use(t.price),
                soci::use(t.quantity), soci::use(amount), soci::use(t.commission), soci::use(t.stampDuty),
                soci::use(t.time), soci::use(t.market), soci::use(t.stock), soci::use(remark, remarkInd),
                soci::into(id);
            return id;
        });
    }

    // Stores a fund transfer. In these tests type 1 raises the cash balance and type 2 lowers it,
    // by the amount in thousandths.
    long long addTransfer(long long account, int type, long long amount, long long time, const std::string& remark)
    {
        return db().write([&](soci::session& sql) {
            long long id = 0;
            sql << "INSERT INTO fund_transfers (account_id, fund_type, amount, fund_time, remark, created_at) "
                   "VALUES (:a, :t, :m, :time, :r, 0) RETURNING id",
                soci::use(account), soci::use(type), soci::use(amount), soci::use(time), soci::use(remark),
                soci::into(id);
            return id;
        });
    }

    // Stores one daily close for a code. dateKey is a yyyymmdd integer such as 20240305, and
    // prevClose is the close the day's change is measured against.
    void addClose(const std::string& code, int dateKey, long long close, long long prevClose)
    {
        db().write([&](soci::session& sql) {
            sql << "INSERT INTO daily_prices (code, date_key, close, prev_close) VALUES (:c, :d, :p, :q)",
                soci::use(code), soci::use(dateKey), soci::use(close), soci::use(prevClose);
        });
    }

    // POSTs an empty JSON body, with the account and any extra filters in the query string. The
    // extra text is appended as it is, so it must begin with "&".
    Answer list(const std::string& path, long long account, const std::string& token, const std::string& extra = "")
    {
        return post(path + "?accountId=" + std::to_string(account) + extra, Json(), token);
    }

    // Reads as alice and checks the envelope with a non-fatal EXPECT. On failure the test goes on
    // with a null Json, whose size() is 0 and fails the caller's size assertion.
    Json data(const std::string& path, long long account, const std::string& extra = "")
    {
        const Answer answer = list(path, account, alice, extra);
        EXPECT_ENVELOPE(answer, 200);
        return answer.body.value("data", Json());
    }

    Answer calendar(long long account, const std::string& query, const std::string& token)
    {
        return get("/dashboard/profitCalendar?accountId=" + std::to_string(account) + query, token);
    }

    // Finds the account in alice's account list by id. When it is missing the test is marked
    // failed and an empty object comes back, so every value(..., -1.0) lookup yields -1 and fails
    // its comparison.
    Json accountListEntry(long long account)
    {
        const Answer answer = get("/account/list", alice);
        EXPECT_ENVELOPE(answer, 200);
        for (const auto& item : answer.body["data"])
            if (item.value("id", 0LL) == account)
                return item;
        ADD_FAILURE() << "account " << account << " not listed: " << answer.body.dump();
        return Json::object();
    }

    // Tokens of the two users registered in SetUp. bob owns nothing unless a test creates an
    // account for him.
    std::string alice;
    std::string bob;
};

// Buy 1000 @ 10.000 (fees 5.100), sell 500 @ 11.000 (5.060 + 2.750), sell 500 @ 9.000
// (5.000 + 2.250), then a buy of 200 @ 9.500 (5.000) that opens a second holding period.
TEST_F(DashboardApi, ListsOfARoundTripAndASecondHoldingPeriod)
{
    const long long account = createAccount(alice, 100'000'000, at(2024, 1, 2, 9));
    const long long firstBuy = addTrade(account, {.price = 10'000, .quantity = 1000, .commission = 5'100,
                                                  .time = at(2024, 3, 1), .market = R"(["大盘放量"])",
                                                  .stock = R"(["突破平台"])", .remark = "试仓"});
    addTrade(account, {.type = 2, .price = 11'000, .quantity = 500, .commission = 5'060, .stampDuty = 2'750,
                       .time = at(2024, 3, 4), .remark = "减半"});
    const long long closing = addTrade(account, {.type = 2, .price = 9'000, .quantity = 500, .commission = 5'000,
                                                 .stampDuty = 2'250, .time = at(2024, 3, 5)});
    const long long secondBuy = addTrade(account, {.price = 9'500, .quantity = 200, .commission = 5'000,
                                                   .time = at(2024, 3, 6), .market = R"(["情绪回暖"])",
                                                   .remark = "再入"});

    // Only the second buy is still held, so the open position is identified by that buy's id and
    // time and carries that buy's indicators and remark.
    const Json positions = data("/dashboard/positions", account);
    ASSERT_EQ(positions.size(), 1u) << positions.dump();
    const Json& p = positions[0];
    EXPECT_EQ(keysOf(p), (std::set<std::string>{"id", "stockCode", "stockName", "accountId", "firstBuyTime",
                                                "shares", "avgPrice", "currentPrice", "currentMarketValue",
                                                "floatingProfitLoss", "floatingProfitLossRate", "holdingDays",
                                                "holdQuantity", "averageCost", "todayPctChg", "todayProfitLoss",
                                                "positionRatio", "marketIndicators", "stockIndicators",
                                                "tradeRemark"}));
    EXPECT_EQ(p["id"], secondBuy);
    EXPECT_EQ(p["stockCode"], "600000");
    EXPECT_EQ(p["accountId"], account);
    EXPECT_EQ(p["firstBuyTime"], at(2024, 3, 6));
    EXPECT_EQ(p["holdQuantity"], 200);
    // The average cost includes the fee: (9'500 × 200 + 5'000) / 200 = 9'525.
    EXPECT_EQ(p["averageCost"], 9'525);
    // With no daily close stored, the price shown here equals the latest trade price of 9.500.
    EXPECT_EQ(p["currentPrice"], 9'500);
    EXPECT_EQ(p["currentMarketValue"], 1'900'000);
    // The floating result is 1'900'000 market value minus the 1'905'000 cost.
    EXPECT_EQ(p["floatingProfitLoss"], -5'000);
    EXPECT_EQ(p["todayProfitLoss"], 0);
    EXPECT_EQ(p["marketIndicators"], Json({"情绪回暖"}));
    EXPECT_EQ(p["stockIndicators"], Json::array());
    EXPECT_EQ(p["tradeRemark"], "再入");

    const Json closed = data("/dashboard/closedPositions", account);
    ASSERT_EQ(closed.size(), 1u) << closed.dump();
    const Json& c = closed[0];
    EXPECT_EQ(keysOf(c), (std::set<std::string>{"id", "partitionKey", "userId", "accountId", "stockCode", "stockName",
                                                "buyTotalQuantity", "sellTotalQuantity", "totalCost", "totalRevenue",
                                                "netProfitLoss", "profitLossRate", "openPositionTime",
                                                "closePositionTime", "holdCycleDays", "createTime", "updateTime",
                                                "isDeleted", "marketIndicators", "stockIndicators", "tradeRemark",
                                                "currentPrice"}));
    // A closed position takes its id from the sell that brought the holding to zero, and its
    // indicators and remark from the buy that opened it.
    EXPECT_EQ(c["id"], closing);
    EXPECT_EQ(c["userId"], payload(alice)["id"]);
    // The cost is 10'000'000 plus the 5'100 fee.
    EXPECT_EQ(c["totalCost"], 10'005'100);
    // The revenue is (5'500'000 − 7'810) + (4'500'000 − 7'250) = 5'492'190 + 4'492'750.
    EXPECT_EQ(c["totalRevenue"], 9'984'940);
    EXPECT_EQ(c["netProfitLoss"], -20'160);
    // The rate is a percentage: −20'160 / 10'005'100 × 100 ≈ −0.2015.
    EXPECT_NEAR(c["profitLossRate"].get<double>(), -0.2015, 1e-4);
    EXPECT_EQ(c["openPositionTime"], at(2024, 3, 1));
    EXPECT_EQ(c["closePositionTime"], at(2024, 3, 5));
    // From 2024-03-01 to 2024-03-05 is 4 calendar days.
    EXPECT_EQ(c["holdCycleDays"], 4);
    EXPECT_EQ(c["marketIndicators"], Json({"大盘放量"}));
    EXPECT_EQ(c["stockIndicators"], Json({"突破平台"}));
    EXPECT_EQ(c["tradeRemark"], "试仓");
    // The current price is the stock's present price (here the last trade at 9.500), not the price
    // at the close.
    EXPECT_EQ(c["currentPrice"], 9'500);

    // Adjustments list every trade newest first, so index 3 is the first buy and index 2 is the
    // first sell.
    const Json adjustments = data("/dashboard/adjustments", account);
    ASSERT_EQ(adjustments.size(), 4u) << adjustments.dump();
    EXPECT_EQ(keysOf(adjustments[0]), (std::set<std::string>{"id", "accountId", "stockCode", "stockName", "tradeType",
                                                             "tradeQuantity", "tradePrice", "totalFee", "tradeDate",
                                                             "tradeRemark", "tradeProfit", "tradeAmount"}));
    EXPECT_EQ(adjustments[0]["id"], secondBuy);
    EXPECT_EQ(adjustments[3]["id"], firstBuy);
    // Each sell's profit is its net proceeds less half of the 10'005'100 cost: 5'492'190 −
    // 5'002'550 = 489'640.
    EXPECT_EQ(adjustments[2]["tradeProfit"], 489'640);
    EXPECT_EQ(adjustments[2]["totalFee"], 7'810);
    EXPECT_EQ(adjustments[2]["tradePrice"], 11'000);
    EXPECT_EQ(adjustments[2]["tradeAmount"], 5'500'000);
    EXPECT_EQ(adjustments[2]["tradeRemark"], "减半");
    // The second sell gives 4'492'750 − 5'002'550 = −509'800. Together the two sells sum to the
    // −20'160 net of the closed position.
    EXPECT_EQ(adjustments[1]["tradeProfit"], -509'800);

    // Any spelling of the code finds the stock's trades, oldest first.
    const Json records = data("/dashboard/positions/tradeRecord", account, "&stockCode=SH600000");
    ASSERT_EQ(records.size(), 4u) << records.dump();
    for (const char* key : {"tradeType", "tradePrice", "tradeQuantity", "totalFee", "tradeDate", "tradeRemark",
                            "tradeProfit", "tradeAmount"})
        EXPECT_TRUE(records[0].contains(key)) << key;
    EXPECT_EQ(records[0]["tradeRemark"], "试仓");
    EXPECT_EQ(records[1]["tradeProfit"], 489'640);
    // A well-formed code with no trades gives an empty array. A missing or malformed code is
    // rejected with 400.
    EXPECT_EQ(data("/dashboard/positions/tradeRecord", account, "&stockCode=000001"), Json::array());
    EXPECT_ENVELOPE(list("/dashboard/positions/tradeRecord", account, alice), 400);
    EXPECT_ENVELOPE(list("/dashboard/positions/tradeRecord", account, alice, "&stockCode=60000X"), 400);

    // Cash 100000 - 10005.100 + 5492.190 + 4492.750 - 1905.000; all money of the panel in yuan.
    const Answer stats = list("/dashboard/accountStatistics", account, alice);
    ASSERT_ENVELOPE(stats, 200);
    const Json& s = stats.body["data"];
    EXPECT_EQ(keysOf(s), (std::set<std::string>{"todayProfitLoss", "todayIncreaseRate", "totalProfitLoss",
                                                "positionRatio", "totalAsset", "totalMarketValue", "cashBalance",
                                                "totalTradeFee", "netValue"}));
    // Cash is the initial 100000 plus sell proceeds, minus buy costs with their fees.
    EXPECT_DOUBLE_EQ(s["cashBalance"].get<double>(), 98074.84);
    EXPECT_DOUBLE_EQ(s["totalMarketValue"].get<double>(), 1900.0);
    EXPECT_DOUBLE_EQ(s["totalAsset"].get<double>(), 99974.84);
    // The total result is the total asset less the initial fund. It equals minus the fees because
    // the sells netted the buy price exactly and the open lot is valued at its own price.
    EXPECT_DOUBLE_EQ(s["totalProfitLoss"].get<double>(), -25.16);
    // The fees add up as 5.100 + 7.810 + 7.250 + 5.000.
    EXPECT_DOUBLE_EQ(s["totalTradeFee"].get<double>(), 25.16);
    EXPECT_DOUBLE_EQ(s["todayProfitLoss"].get<double>(), 0.0);
    // The position ratio is a percentage of the total asset.
    EXPECT_NEAR(s["positionRatio"].get<double>(), 1900.0 / 99974.84 * 100, 1e-9);

    // The account list shows the same replay.
    const Json entry = accountListEntry(account);
    // The account list reports the same cash as the panel's cashBalance, under the field
    // currentFund.
    EXPECT_DOUBLE_EQ(entry.value("currentFund", -1.0), 98074.84);
    EXPECT_DOUBLE_EQ(entry.value("currentMarketValue", -1.0), 1900.0);
    EXPECT_DOUBLE_EQ(entry.value("totalAsset", -1.0), 99974.84);
}

// docs/ledger.md "Fund records": initial 1000.000, transfer in 500.000 at 09:00, a buy at the same
// instant, a transfer out, a sell.
TEST_F(DashboardApi, FundRecordsRunTheBalanceNewestFirst)
{
    // An initial fund of 1'000'000 is 1000 yuan.
    const long long account = createAccount(alice, 1'000'000, at(2024, 1, 2, 9));
    const long long in = addTransfer(account, 1, 500'000, at(2024, 3, 1, 9), "入金");
    const long long buy = addTrade(account, {.code = "600519", .name = "贵州茅台", .price = 10'000, .quantity = 100,
                                             .commission = 5'000, .time = at(2024, 3, 1, 9)});
    const long long out = addTransfer(account, 2, 200'000, at(2024, 3, 2), "出金");
    const long long sell = addTrade(account, {.code = "600519", .name = "贵州茅台", .type = 2, .price = 11'000,
                                              .quantity = 100, .commission = 5'000, .stampDuty = 550,
                                              .time = at(2024, 3, 4)});

    const Json records = data("/dashboard/fundRecords", account);
    ASSERT_EQ(records.size(), 4u) << records.dump();
    EXPECT_EQ(keysOf(records[0]), (std::set<std::string>{"id", "partitionKey", "userId", "accountId", "fundType",
                                                         "fundAmount", "balanceAfter", "relatedTradeId", "fundRemark",
                                                         "fundDate", "createTime", "updateTime", "isDeleted"}));
    struct Expected {
        long long id;
        int type;
        long long amount, balance;
    };
    // The balance runs oldest to newest: 1'000'000 + 500'000, then − 1'005'000, then − 200'000,
    // then + 1'094'450. The transfer is placed before the buy at the same instant, which is why
    // 495'000 follows 1'500'000. Types 3 and 4 are the buy and the sell, and their amounts include
    // the fees.
    const Expected expected[] = {{sell, 4, 1'094'450, 1'389'450},
                                 {out, 2, 200'000, 295'000},
                                 {buy, 3, 1'005'000, 495'000},
                                 {in, 1, 500'000, 1'500'000}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]["id"], expected[i].id);
        EXPECT_EQ(records[i]["fundType"], expected[i].type);
        EXPECT_EQ(records[i]["fundAmount"], expected[i].amount);
        EXPECT_EQ(records[i]["balanceAfter"], expected[i].balance);
        EXPECT_EQ(records[i]["accountId"], account);
        EXPECT_EQ(records[i]["isDeleted"], 0);
        EXPECT_TRUE(records[i]["fundRemark"].is_string());
    }
    EXPECT_EQ(records[0]["relatedTradeId"], sell);
    // Only trade-made records link a trade; a transfer has null there.
    EXPECT_TRUE(records[1]["relatedTradeId"].is_null());
    EXPECT_EQ(records[1]["fundRemark"], "出金");
    // The text of a trade's fund record is built from its side, name, code and quantity.
    EXPECT_EQ(records[2]["fundRemark"], "买入 贵州茅台(600519) 100股");

    const Answer stats = list("/dashboard/accountStatistics", account, alice);
    ASSERT_ENVELOPE(stats, 200);
    EXPECT_DOUBLE_EQ(stats.body["data"]["cashBalance"].get<double>(), 1389.45);
    // Deposits and withdrawals are not counted as profit: 1389.45 − 1000 − 500 + 200 = 89.45.
    EXPECT_DOUBLE_EQ(stats.body["data"]["totalProfitLoss"].get<double>(), 89.45);
    EXPECT_DOUBLE_EQ(accountListEntry(account).value("currentFund", -1.0), 1389.45);
}

// docs/ledger.md "Account statistics" and "Daily series": initial 10000.000 on Monday 2024-03-04,
// 1000 shares bought that day at 10.000, closes Mon 10, Tue 11, Wed 12, none Thu, Fri 12.5, and
// 11000.000 deposited Wednesday 09:00.
TEST_F(DashboardApi, CalendarAnalysisAndNetValueOfTheValuationExample)
{
    const long long account = createAccount(alice, 10'000'000, at(2024, 3, 4, 9));
    addTrade(account, {.price = 10'000, .quantity = 1000, .time = at(2024, 3, 4)});
    addTransfer(account, 1, 11'000'000, at(2024, 3, 6, 9), "");
    // Closes are in thousandths, keyed yyyymmdd. The Thursday, 20240307, is deliberately absent.
    addClose("600000", 20240304, 10'000, 9'800);
    addClose("600000", 20240305, 11'000, 10'000);
    addClose("600000", 20240306, 12'000, 11'000);
    addClose("600000", 20240308, 12'500, 12'000);

    const Answer days = calendar(account, "&year=2024&month=3&type=day", alice);
    ASSERT_ENVELOPE(days, 200);
    std::map<int, std::pair<long long, double>> byKey;
    for (const auto& entry : days.body["data"]) {
        EXPECT_EQ(keysOf(entry), (std::set<std::string>{"dateKey", "profit", "profitRate"}));
        byKey[entry["dateKey"].get<int>()] = {entry["profit"].get<long long>(), entry["profitRate"].get<double>()};
    }
    // The map's first key is the earliest date key returned.
    EXPECT_EQ(byKey.begin()->first, 20240304) << "no entry before the account's first day";
    EXPECT_EQ(byKey[20240304].first, 0);
    // Tuesday gains 1000 shares × 1.000, and the rate is 1000 / 10000 = 10%.
    EXPECT_EQ(byKey[20240305].first, 1'000'000);
    EXPECT_NEAR(byKey[20240305].second, 10.0, 1e-9);
    EXPECT_EQ(byKey[20240306].first, 1'000'000);
    // Wednesday's base adds the 11000 deposited that morning to Tuesday's 11000: 1000 / 22000 ≈
    // 4.545%.
    EXPECT_NEAR(byKey[20240306].second, 4.545, 1e-3);
    // A weekday without a close repeats the previous close, so it shows an entry of 0.
    EXPECT_EQ(byKey[20240307].first, 0);
    EXPECT_EQ(byKey[20240308].first, 500'000);
    // Friday gains 500 on Thursday's asset of 23000: 500 / 23000 ≈ 2.174%.
    EXPECT_NEAR(byKey[20240308].second, 2.174, 1e-3);
    EXPECT_EQ(byKey.count(20240309), 0u) << "a weekend day without a profit has no entry";

    const Answer months = calendar(account, "&year=2024&month=0&type=month", alice);
    ASSERT_ENVELOPE(months, 200);
    ASSERT_FALSE(months.body["data"].empty());
    EXPECT_EQ(months.body["data"][0]["dateKey"], 202403);
    // The March total is 0 + 1000 + 1000 + 0 + 500 yuan, in thousandths.
    EXPECT_EQ(months.body["data"][0]["profit"], 2'500'000);
    // Month 0 asks for the whole year, starting from the account's first month.
    EXPECT_EQ(months.body["data"].size(), 10u) << "March to December 2024";

    // Invalid inputs here are an unknown type, month 13, and a missing year.
    for (const char* bad : {"&year=2024&month=3&type=week", "&year=2024&month=13&type=day", "&month=3&type=day"})
        EXPECT_ENVELOPE(calendar(account, bad, alice), 400) << bad;

    // Long after the example every day since is flat: the figures of that Friday evening stay.
    const Answer stats = list("/dashboard/accountStatistics", account, alice);
    ASSERT_ENVELOPE(stats, 200);
    const Json& s = stats.body["data"];
    EXPECT_DOUBLE_EQ(s["cashBalance"].get<double>(), 11000.0);
    // The holding is valued at Friday's 12.500 close: 1000 × 12.5.
    EXPECT_DOUBLE_EQ(s["totalMarketValue"].get<double>(), 12500.0);
    EXPECT_DOUBLE_EQ(s["totalAsset"].get<double>(), 23500.0);
    // The total result leaves out both the 10000 initial fund and the 11000 deposit.
    EXPECT_DOUBLE_EQ(s["totalProfitLoss"].get<double>(), 2500.0);
    // 1.2261 equals 23500 / (10000 + 11000 / 1.2), as if the deposit were counted at Wednesday's
    // value of 12000 / 10000.
    EXPECT_NEAR(s["netValue"].get<double>(), 1.2261, 1e-4);

    // The position's price comes from the newest close, its change from that close's previous one.
    const Json positions = data("/dashboard/positions", account);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0]["currentPrice"], 12'500);
    EXPECT_NEAR(positions[0]["todayPctChg"].get<double>(), 500.0 / 12000.0 * 100, 1e-9);

    // Today is the machine's: each range has its number of points, oldest first, keys of its kind.
    struct Range {
        const char* word;
        // A points value of 0 makes the loop below check a 20 to 23 range instead of an exact
        // count.
        std::size_t points; // 0: "1mon" has 20 to 23 weekdays
        bool days;
    };
    for (const Range& range : {Range{"7day", 7, true}, Range{"1mon", 0, true}, Range{"6mon", 6, false},
                               Range{"1year", 12, false}}) {
        SCOPED_TRACE(range.word);
        const Json points = data("/dashboard/accountAnalysis", account, std::string("&dateRange=") + range.word);
        if (range.points) {
            EXPECT_EQ(points.size(), range.points);
        } else {
            EXPECT_TRUE(points.size() >= 20 && points.size() <= 23) << points.size();
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(keysOf(points[i]), (std::set<std::string>{"snapshotTime", "dailyProfit"}));
            const int key = points[i]["snapshotTime"];
            // A yyyymmdd key exceeds 19'700'000 while a yyyymm key does not, so this tells day
            // points from month points.
            EXPECT_EQ(key > 19'700'000, range.days) << key;
            if (i > 0) {
                EXPECT_LT(points[i - 1]["snapshotTime"].get<int>(), key);
            }
            // These points fall long after March 2024, when no close or booking exists, so every
            // day is flat.
            EXPECT_EQ(points[i]["dailyProfit"], 0) << "nothing moved recently";
        }
    }
    // An unknown range word is rejected with 400.
    EXPECT_ENVELOPE(list("/dashboard/accountAnalysis", account, alice, "&dateRange=2year"), 400);
}

// Past a couple of hundred listed trades their details are read in one pass rather than one by
// one; both ways must give each closed position the details of its own opening buy.
TEST_F(DashboardApi, ManyClosedPositionsEachShowTheirOwnOpeningBuy)
{
    const long long account = createAccount(alice, 100'000'000, at(2024, 1, 2, 9));
    const long long start = at(2024, 3, 1);
    // The recursive CTE yields i = 0..499. An even i becomes a buy (type 1) and an odd i a sell
    // (type 2), each of 100 shares at 10.000. The CAST keeps the time arithmetic in 64-bit
    // integers.
    db().write([&](soci::session& sql) {
        // Pair n: a buy at minute 2n with remark "买n" and indicator "指n", then the sell at 2n + 1.
        sql << "INSERT INTO trades (account_id, stock_code, stock_name, trade_type, price, quantity, amount, "
               "commission, stamp_duty, trade_time, market_indicators, stock_indicators, remark, source, created_at) "
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
               "SELECT :a, '600000', '浦发银行', 1 + i % 2, 10000, 100, 1000000, 5000, 0, "
               "CAST(:t AS BIGINT) + i * 60000, "
               "CASE WHEN i % 2 = 0 THEN '[\"指' || (i / 2) || '\"]' ELSE '[]' END, '[]', "
               "CASE WHEN i % 2 = 0 THEN '买' || (i / 2) ELSE '卖' END, 'entry', 0 FROM n",
            soci::use(account), soci::use(start);
    });
    const Json closed = data("/dashboard/closedPositions", account);
    ASSERT_EQ(closed.size(), 250u);
    for (std::size_t k = 0; k < closed.size(); ++k) {
        // Each pair's buy and sell close a position, so 250 positions come back, newest close
        // first.
        const long long pair = 249 - static_cast<long long>(k); // newest close first
        SCOPED_TRACE(pair);
        EXPECT_EQ(closed[k]["openPositionTime"], start + pair * 2 * 60000);
        EXPECT_EQ(closed[k]["tradeRemark"], "买" + std::to_string(pair));
        EXPECT_EQ(closed[k]["marketIndicators"], Json({"指" + std::to_string(pair)}));
        // The first failing pair ends the loop, so a systematic mismatch reports once instead of
        // up to 250 times.
        if (::testing::Test::HasFailure())
            break;
    }
    const Json adjustments = data("/dashboard/adjustments", account);
    ASSERT_EQ(adjustments.size(), 500u);
    EXPECT_EQ(adjustments[0]["tradeRemark"], "卖");
    // Newest first, the list starts with the last sell (i = 499) and ends with the first buy (i =
    // 0).
    EXPECT_EQ(adjustments[499]["tradeRemark"], "买0");
}

TEST_F(DashboardApi, ReviewDiariesNewestFirst)
{
    const long long account = createAccount(alice, 1'000'000, at(2024, 1, 2, 9));
    db().write([&](soci::session& sql) {
        sql << "INSERT INTO review_diaries (account_id, review_date, market_sentiment, stock_suggestions, is_public, "
               "remark, created_at, updated_at) VALUES (:a, 20240314, '谨慎', '[]', 0, '缩量', 1, 2)",
            soci::use(account);
        sql << "INSERT INTO review_diaries (account_id, review_date, market_sentiment, stock_suggestions, is_public, "
               "remark, created_at, updated_at) VALUES (:a, 20240315, '乐观', "
               "'[{\"stockCode\":\"600519\",\"stockName\":\"贵州茅台\",\"suggestion\":\"持有\",\"addDescription\":\"\"}]', "
               "1, '放量', 3, 4)",
            soci::use(account);
    });
    // Diaries are ordered by review date, newest first.
    const Json diaries = data("/dashboard/reviewDiaries", account);
    ASSERT_EQ(diaries.size(), 2u) << diaries.dump();
    EXPECT_EQ(keysOf(diaries[0]), (std::set<std::string>{"id", "partitionKey", "userId", "accountId", "reviewDate",
                                                         "marketSentiment", "isPublic", "stockSuggestions",
                                                         "reviewRemark", "createTime", "updateTime", "isDeleted"}));
    EXPECT_EQ(diaries[0]["reviewDate"], 20240315);
    // An is_public of 1 is answered as JSON true and 0 as false.
    EXPECT_EQ(diaries[0]["isPublic"], true);
    EXPECT_EQ(diaries[0]["marketSentiment"], "乐观");
    // The remark column is returned under the field reviewRemark.
    EXPECT_EQ(diaries[0]["reviewRemark"], "放量");
    ASSERT_EQ(diaries[0]["stockSuggestions"].size(), 1u);
    EXPECT_EQ(diaries[0]["stockSuggestions"][0]["suggestion"], "持有");
    EXPECT_EQ(diaries[0]["createTime"], 3);
    EXPECT_EQ(diaries[0]["updateTime"], 4);
    EXPECT_EQ(diaries[1]["reviewDate"], 20240314);
    EXPECT_EQ(diaries[1]["isPublic"], false);
    // Stored suggestion text of '[]' is returned as a parsed empty array, not as a string.
    EXPECT_EQ(diaries[1]["stockSuggestions"], Json::array());
}

// Another user's account answers exactly like one that does not exist; a fresh account has empty
// lists and holds its initial fund.
TEST_F(DashboardApi, AnotherUsersAccountIsInvisibleAndAFreshAccountIsEmpty)
{
    const long long account = createAccount(alice, 50'000'000, at(2024, 1, 2, 9));
    addTrade(account, {.price = 10'000, .quantity = 100, .commission = 5'000, .time = at(2024, 3, 1)});
    addTransfer(account, 1, 1'000'000, at(2024, 3, 1, 9), "");
    // An id 1000 past the new account is assumed unused in the fresh test database.
    const long long missing = account + 1000;

    const char* lists[] = {"/dashboard/positions", "/dashboard/closedPositions", "/dashboard/fundRecords",
                           "/dashboard/adjustments", "/dashboard/reviewDiaries", "/dashboard/accountStatistics"};
    for (const char* path : lists) {
        SCOPED_TRACE(path);
        const Answer foreign = list(path, account, bob);
        const Answer absent = list(path, missing, bob);
        EXPECT_ENVELOPE(foreign, 400);
        // Identical messages mean a foreign account and a missing one cannot be told apart.
        EXPECT_EQ(foreign.msg(), absent.msg());
        EXPECT_FALSE(foreign.body.contains("data") && !foreign.body["data"].is_null());
        // An empty token is refused with 401 before the account is looked at.
        EXPECT_ENVELOPE(list(path, account, ""), 401);
        // A non-numeric accountId is a bad request even for the owner.
        EXPECT_ENVELOPE(post(std::string(path) + "?accountId=abc", Json(), alice), 400);
    }
    EXPECT_ENVELOPE(list("/dashboard/positions/tradeRecord", account, bob, "&stockCode=600000"), 400);
    EXPECT_ENVELOPE(list("/dashboard/accountAnalysis", account, bob, "&dateRange=7day"), 400);
    EXPECT_ENVELOPE(calendar(account, "&year=2024&month=3&type=day", bob), 400);

    // bob's new account has no bookings at all.
    const long long fresh = createAccount(bob, 20'000'000, at(2024, 1, 2, 9));
    for (const char* path : lists) {
        if (std::string(path) == "/dashboard/accountStatistics")
            continue;
        const Answer answer = list(path, fresh, bob);
        EXPECT_ENVELOPE(answer, 200);
        EXPECT_EQ(answer.body["data"], Json::array()) << path;
    }
    const Answer stats = list("/dashboard/accountStatistics", fresh, bob);
    ASSERT_ENVELOPE(stats, 200);
    EXPECT_DOUBLE_EQ(stats.body["data"]["cashBalance"].get<double>(), 20000.0);
    EXPECT_DOUBLE_EQ(stats.body["data"]["totalAsset"].get<double>(), 20000.0);
    EXPECT_DOUBLE_EQ(stats.body["data"]["totalProfitLoss"].get<double>(), 0.0);
    // With no bookings, the net value stays at its starting 1.0.
    EXPECT_DOUBLE_EQ(stats.body["data"]["netValue"].get<double>(), 1.0);
}

} // namespace

// Replayed accounts are kept between requests. Every change below is made straight in the
// database, as another service process or an import would make it, and the next read must see it.
TEST_F(DashboardApi, KeptReplaysFollowEveryChangeOfTheBookingsAccountAndPrices)
{
    const long long account = createAccount(alice, 1'000'000, at(2024, 1, 2, 9));
    // Returns cash and market value in yuan. A missing field reads as −1, which fails the
    // comparison.
    auto figures = [&] {
        const Answer stats = list("/dashboard/accountStatistics", account, alice);
        EXPECT_ENVELOPE(stats, 200);
        const Json& s = stats.body["data"];
        return std::make_pair(s.value("cashBalance", -1.0), s.value("totalMarketValue", -1.0));
    };
    // Runs a raw statement outside the service, as an external writer would.
    auto change = [&](const std::string& statement) { db().write([&](soci::session& sql) { sql << statement; }); };
    EXPECT_EQ(figures(), std::make_pair(1000.0, 0.0));

    const long long in = addTransfer(account, 1, 500'000, at(2024, 3, 1, 9), "");
    EXPECT_EQ(figures(), std::make_pair(1500.0, 0.0)) << "a new transfer";
    change("UPDATE fund_transfers SET amount = 600000 WHERE id = " + std::to_string(in));
    EXPECT_EQ(figures(), std::make_pair(1600.0, 0.0)) << "an edited transfer";

    // 100 @ 10.000 with 5.000 commission: cash 1600 - 1005 = 595, valued at the buy's price.
    const long long buy = addTrade(account, {.price = 10'000, .quantity = 100, .commission = 5'000,
                                             .time = at(2024, 3, 4)});
    // The holding is valued at the buy's own price, 1000 × 0.1 ... as 100 shares × 10.000 = 1000,
    // because no close exists yet.
    EXPECT_EQ(figures(), std::make_pair(595.0, 1000.0)) << "a new trade";
    // The amount is updated together with the price, keeping amount equal to price × quantity.
    change("UPDATE trades SET price = 9000, amount = 900000 WHERE id = " + std::to_string(buy));
    // Cash becomes 1600 − (900 + 5) = 695, and the market value 100 × 9 = 900.
    EXPECT_EQ(figures(), std::make_pair(695.0, 900.0)) << "an edited trade";

    // A close imported later values the holding; importers bump the price version.
    addClose("600000", 20240305, 12'000, 9'000);
    change("UPDATE price_state SET version = version + 1 WHERE id = 1");
    // The Mar 5 close of 12.000 now values the 100 shares at 1200.
    EXPECT_EQ(figures(), std::make_pair(695.0, 1200.0)) << "a new close";

    change("UPDATE accounts SET initial_fund = 2000000 WHERE id = " + std::to_string(account));
    // Raising the initial fund by 1000 lifts cash by the same 1000.
    EXPECT_EQ(figures(), std::make_pair(1695.0, 1200.0)) << "an edited initial fund";

    change("DELETE FROM trades WHERE id = " + std::to_string(buy));
    // Without the buy, cash is 2000 + 600 and nothing is held.
    EXPECT_EQ(figures(), std::make_pair(2600.0, 0.0)) << "a deleted trade";
    change("DELETE FROM fund_transfers WHERE id = " + std::to_string(in));
    // Removing the 600 deposit leaves only the 2000 initial fund.
    EXPECT_EQ(figures(), std::make_pair(2000.0, 0.0)) << "a deleted transfer";
}
