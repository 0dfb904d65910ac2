// Trade entry, transfers, fees, stocks and prices: the buy/sell and transfer dialogs' calls.

#include "LedgerApiTestSupport.h"

#include <fstream>

namespace {

using Json = nlohmann::json;

class EntryApi : public LedgerApiTest
{
};

// A trade row as stored; conditionId stays −1 when the column is NULL.
struct StoredTrade
{
    long long price = 0, quantity = 0, amount = 0, commission = 0, stampDuty = 0, stopLoss = 0, stopProfit = 0;
    long long conditionId = -1;
    std::string code, name, market, stock, remark, source;
};

// Reads one trade row by id through Database::read. The condition indicator maps a NULL to −1, so
// tests compare a plain number.
StoredTrade storedTrade(brindlow::service::Database &db, long long id)
{
    return db.read([&](soci::session &sql) {
        StoredTrade t;
        soci::indicator condInd = soci::i_null, remarkInd = soci::i_null;
        sql << "SELECT stock_code, stock_name, price, quantity, amount, commission, stamp_duty, condition_id, "
               "market_indicators, stock_indicators, stop_loss_price, stop_profit_price, remark, source "
               "FROM trades WHERE id = :id",
            soci::use(id), soci::into(t.code), soci::into(t.name), soci::into(t.price), soci::into(t.quantity),
            soci::into(t.amount), soci::into(t.commission), soci::into(t.stampDuty), soci::into(t.conditionId, condInd),
            soci::into(t.market), soci::into(t.stock), soci::into(t.stopLoss), soci::into(t.stopProfit),
            soci::into(t.remark, remarkInd), soci::into(t.source);
        if (condInd != soci::i_ok)
            t.conditionId = -1;
        return t;
    });
}

} // namespace

TEST_F(EntryApi, BuyKeepsItsConditionIndicatorsStopsAndRemarkAndSellSplitsTheFee)
{
    const long long account = createAccount(alice);
    const Answer condition = post("/trade/condition/add",
                                  {{"conditionName", "突破买入"},
                                   {"marketIndicators", {"大盘放量", "情绪回暖"}},
                                   {"stockIndicators", {"突破平台"}}},
                                  alice);
    ASSERT_ENVELOPE_OK(condition);

    // The code carries a market prefix but is stored bare. The amount is 1'700'000 × 200 =
    // 340'000'000.
    Json buy = tradeTransaction(account, "SH600519", 1, 1700000, 200, 85000, kMarch1);
    buy["stockName"] = "贵州茅台";
    buy["stopLossPrice"] = 1600000;
    buy["stopProfitPrice"] = 1900000;
    buy["marketIndicators"] = {"大盘放量"};
    buy["stockIndicators"] = {"突破平台"};
    buy["tradeRemark"] = "试仓";
    buy["conditionId"] = condition.body["data"];
    const Answer bought = post("/stock/trade/buyOrSell", buy, alice);
    ASSERT_ENVELOPE_OK(bought);
    const StoredTrade b = storedTrade(db(), bought.body["data"].get<long long>());
    EXPECT_EQ(b.code, "600519");
    EXPECT_EQ(b.price, 1700000);
    EXPECT_EQ(b.amount, 340000000);
    EXPECT_EQ(b.commission, 85000);
    EXPECT_EQ(b.stampDuty, 0);
    EXPECT_EQ(b.conditionId, condition.body["data"].get<long long>());
    EXPECT_EQ(Json::parse(b.market), Json({"大盘放量"}));
    EXPECT_EQ(Json::parse(b.stock), Json({"突破平台"}));
    EXPECT_EQ(b.stopLoss, 1600000);
    EXPECT_EQ(b.stopProfit, 1900000);
    EXPECT_EQ(b.remark, "试仓");
    EXPECT_EQ(b.source, "entry");

    // A sell's single fee figure is split: the schedule's stamp duty (5 per ten thousand), the
    // rest commission. The name comes from the stock table when the dialog sends none.
    const Answer sold = post("/stock/trade/buyOrSell",
                             tradeTransaction(account, "600519.SH", 2, 1800000, 100, 135000, kMarch1 + kDayMs), alice);
    ASSERT_ENVELOPE_OK(sold);
    const StoredTrade s = storedTrade(db(), sold.body["data"].get<long long>());
    EXPECT_EQ(s.name, "贵州茅台");
    // Amount 1'800'000 × 100 = 180'000'000. The stamp duty is 180'000'000 × 5 / 10000 = 90'000,
    // leaving 45'000 of the 135'000 as commission.
    EXPECT_EQ(s.stampDuty, 90000);
    EXPECT_EQ(s.commission, 45000);
    // The sell sent no conditionId, so the column is NULL.
    EXPECT_EQ(s.conditionId, -1);

    // 100 of the 200 shares remain, so one holding is listed.
    const Answer held = getQuery("/account/stock/list", {{"accountId", std::to_string(account)}}, alice);
    ASSERT_ENVELOPE_OK(held);
    ASSERT_EQ(held.body["data"].size(), 1u);
    EXPECT_TRUE(held.body["data"][0]["id"].is_number_integer());
    EXPECT_EQ(held.body["data"][0]["stockCode"], "600519");
    EXPECT_EQ(held.body["data"][0]["stockName"], "贵州茅台");
    // Bob sees nothing of it.
    EXPECT_ENVELOPE(getQuery("/account/stock/list", {{"accountId", std::to_string(account)}}, bob), 400);
}

TEST_F(EntryApi, BuyOrSellRefusalsBookNothing)
{
    const long long account = createAccount(alice, 100'000'000); // 100 000 yuan
    const long long disabled = createAccount(alice, 100'000'000, 0);
    const long long bobs = createAccount(bob);
    const Answer bobCondition
        = post("/trade/condition/add", {{"conditionName", "b"}, {"marketIndicators", {"x"}}}, bob);
    ASSERT_ENVELOPE_OK(bobCondition);
    ASSERT_ENVELOPE_OK(
        post("/stock/trade/buyOrSell", tradeTransaction(account, "000001", 1, 10000, 1000, 5000, kMarch1), alice));
    // The baseline trade count that each refusal below must leave unchanged.
    const long long booked = trades();

    struct Case
    {
        const char *name;
        std::function<void(Json &)> change;
        // Checked as a substring of the refusal's msg, so a case fails if the refusal comes for
        // another reason.
        const char *message; // a part of the refusal's text
    };
    const Case cases[] = {
        {"unknown account", [](Json &b) { b["accountId"] = 999999; }, "账户不存在"},
        {"another user's account", [&](Json &b) { b["accountId"] = bobs; }, "账户不存在"},
        {"disabled account", [&](Json &b) { b["accountId"] = disabled; }, "停用"},
        {"type 3", [](Json &b) { b["tradeType"] = 3; }, "tradeType"},
        {"zero price",
         [](Json &b) {
             b["tradePrice"] = 0;
             b["tradeAmount"] = 0;
         },
         "价格"},
        {"negative quantity",
         [](Json &b) {
             b["tradeQuantity"] = -100;
             b["tradeAmount"] = -1000000;
         },
         "数量"},
        {"amount not price x quantity", [](Json &b) { b["tradeAmount"] = 1000001; }, "金额"},
        {"negative fee", [](Json &b) { b["totalFee"] = -1; }, "totalFee"},
        {"future date", [](Json &b) { b["tradeDate"] = 4102444800000LL; }, "日期"},
        {"odd lot buy",
         [](Json &b) {
             b["tradeQuantity"] = 150;
             b["tradeAmount"] = 1500000;
         },
         "100"},
        {"sell beyond holding",
         [](Json &b) {
             // Selling 1100 shares exceeds the 1000 held from the first buy.
             b["tradeType"] = 2;
             b["tradeQuantity"] = 1100;
             b["tradeAmount"] = 11000000;
         },
         "持仓"},
        {"buy beyond cash",
         [](Json &b) {
             // 1'000'000 × 100 = 100'000'000, the whole initial fund, while cash was already
             // reduced by the first buy's 10'000'000 plus its 5'000 fee.
             b["tradePrice"] = 1000000;
             b["tradeQuantity"] = 100;
             b["tradeAmount"] = 100000000;
         },
         "资金"},
        {"another user's condition", [&](Json &b) { b["conditionId"] = bobCondition.body["data"]; }, "交易条件"},
        {"bad code", [](Json &b) { b["stockCode"] = "12345678"; }, "stockCode"},
        {"indicators not texts",
         [](Json &b) {
             b["marketIndicators"] = {1, 2};
         },
         "marketIndicators"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A next-day buy of 100 shares at 10'000 with amount 1'000'000; each case then breaks it
        // in exactly one way.
        Json body = tradeTransaction(account, "000001", 1, 10000, 100, 5000, kMarch1 + kDayMs);
        c.change(body);
        const Answer answer = post("/stock/trade/buyOrSell", body, alice);
        EXPECT_ENVELOPE(answer, 400);
        EXPECT_NE(answer.msg().find(c.message), std::string::npos) << answer.msg();
    }
    EXPECT_EQ(trades(), booked);
}

TEST_F(EntryApi, TransfersMoveCashAndAnOutflowBeyondTheBalanceIsRefused)
{
    const long long account = createAccount(alice, 10'000'000); // 10 000 yuan
    const Json in = {{"accountId", account},
                     {"fundType", 1},
                     {"fundAmount", 5'000'000},
                     {"fundDate", kMarch1},
                     {"fundRemark", "  年终奖  "}};
    ASSERT_ENVELOPE_OK(post("/stock/fund/transferInOut", in, alice));
    // The remark is stored trimmed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM fund_transfers WHERE amount = 5000000 AND fund_type = 1 "
                    "AND remark = '年终奖'"),
              1);

    Json out = in;
    out["fundType"] = 2;
    // The balance is 10'000'000 + 5'000'000 = 15'000'000.
    out["fundAmount"] = 15'000'001; // one thousandth more than the balance
    out["fundRemark"] = "";
    const Answer refused = post("/stock/fund/transferInOut", out, alice);
    EXPECT_ENVELOPE(refused, 400);
    out["fundAmount"] = 15'000'000;
    ASSERT_ENVELOPE_OK(post("/stock/fund/transferInOut", out, alice));
    // The whole balance is gone: a buy of 1 yuan no longer fits.
    EXPECT_ENVELOPE(
        post("/stock/trade/buyOrSell", tradeTransaction(account, "000001", 1, 10, 100, 0, kMarch1 + kDayMs), alice),
        400);

    struct Case
    {
        const char *name;
        std::function<void(Json &)> change;
    };
    // Amounts must be whole thousandths, so 12.5 is refused along with the other bad bodies. The
    // count check shows none of them wrote a transfer.
    const Case cases[] = {
        {"type 3", [](Json &b) { b["fundType"] = 3; }},
        {"zero amount", [](Json &b) { b["fundAmount"] = 0; }},
        {"fraction of a thousandth", [](Json &b) { b["fundAmount"] = 12.5; }},
        {"future date", [](Json &b) { b["fundDate"] = 4102444800000LL; }},
        {"another user's account", [&](Json &b) { b["accountId"] = createAccount(bob); }},
    };
    const long long before = transfers();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json body = in;
        c.change(body);
        EXPECT_ENVELOPE(post("/stock/fund/transferInOut", body, alice), 400);
    }
    EXPECT_EQ(transfers(), before);
}

TEST_F(EntryApi, FeeFollowsTheAccountSchedule)
{
    const long long account = createAccount(alice);
    struct Case
    {
        long long amount;
        int type;
        long long fee;
    };
    const Case cases[] = {
        {10'000'000, 1, 5000}, // 10 000 yuan x 2.5 per ten thousand = 2.50: the 5 yuan minimum
        {100'000'000, 1, 25000}, // 100 000 yuan: 25 yuan commission, no stamp duty on a buy
        {100'000'000, 2, 75000}, // and on a sell 50 yuan stamp duty on top
        {12'345'678, 2, 11170}, // 5 yuan minimum + 6.17 stamp duty (6.172839 rounded to the fen)
    };
    // Fees come back in thousandths; all query parameters travel as strings.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        const Answer answer = getQuery("/stock/trade/calculateFee",
                                       {{"accountId", std::to_string(account)},
                                        {"tradeAmount", std::to_string(c.amount)},
                                        {"tradeType", std::to_string(c.type)}},
                                       alice);
        ASSERT_ENVELOPE_OK(answer);
        EXPECT_EQ(answer.body["data"], c.fee);
    }
    // An unknown trade type is refused, and so is bob asking about alice's account.
    EXPECT_ENVELOPE(getQuery("/stock/trade/calculateFee",
                             {{"accountId", std::to_string(account)}, {"tradeAmount", "1000"}, {"tradeType", "3"}},
                             alice),
                    400);
    EXPECT_ENVELOPE(getQuery("/stock/trade/calculateFee",
                             {{"accountId", std::to_string(account)}, {"tradeAmount", "1000"}, {"tradeType", "1"}},
                             bob),
                    400);
}

TEST_F(EntryApi, SearchFindsCodePrefixesSpellingsAndNameParts)
{
    const long long account = createAccount(alice);
    struct Case
    {
        const char *text;
        const char *expectedCode; // among the hits; nullptr: no hits at all
    };
    // A code prefix, a name part, and a code with a market prefix or suffix each resolve to the
    // bare code. % and _ are wildcards in SQL LIKE patterns, yet these searches must return no
    // hits at all.
    const Case cases[] = {
        {"600", "600519"},  {"茅台", "600519"}, {"SH600519", "600519"}, {"000001.SZ", "000001"},
        {"宁德", "300750"}, {"%", nullptr},     {"_", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Answer answer
            = getQuery("/stock/base/search", {{"accountId", std::to_string(account)}, {"stockStr", c.text}}, alice);
        ASSERT_ENVELOPE_OK(answer);
        const Json &hits = answer.body["data"];
        ASSERT_TRUE(hits.is_array());
        if (!c.expectedCode) {
            EXPECT_TRUE(hits.empty()) << hits.dump();
            continue;
        }
        bool found = false;
        for (const Json &hit : hits) {
            EXPECT_TRUE(hit["id"].is_number_integer());
            EXPECT_TRUE(hit["stockSymbol"].is_string());
            EXPECT_TRUE(hit["marketType"].is_number_integer());
            EXPECT_TRUE(hit.contains("industry"));
            found = found || hit["stockCode"] == c.expectedCode;
        }
        EXPECT_TRUE(found) << hits.dump();
    }
    // Searching without accountId is allowed; an exact code puts that stock first, with its
    // prefixed symbol and market type 1.
    const Answer maotai = getQuery("/stock/base/search", {{"stockStr", "600519"}}, alice);
    ASSERT_ENVELOPE_OK(maotai);
    EXPECT_EQ(maotai.body["data"][0]["stockName"], "贵州茅台");
    EXPECT_EQ(maotai.body["data"][0]["stockSymbol"], "SH600519");
    EXPECT_EQ(maotai.body["data"][0]["marketType"], 1);
    // Another user's account is not searched through.
    EXPECT_ENVELOPE(getQuery("/stock/base/search", {{"accountId", std::to_string(account)}, {"stockStr", "600"}}, bob),
                    400);
}

TEST_F(EntryApi, LatestPriceIsTheNewestImportedCloseElseTheUsersOwnLastTrade)
{
    const long long account = createAccount(alice);
    ASSERT_ENVELOPE_OK(
        post("/stock/trade/buyOrSell", tradeTransaction(account, "000002", 1, 8123, 100, 5000, kMarch1), alice));
    const auto latest = [&](const std::string &code, const std::string &token) {
        return getQuery("/stock/base/latestPrice", {{"stockCode", code}}, token);
    };
    // With no imported close, the price is alice's own last trade price of 8123.
    EXPECT_EQ(latest("000002", alice).body["data"], 8123);
    EXPECT_TRUE(latest("000002", bob).body["data"].is_null()); // alice's trades are not bob's price
    EXPECT_ENVELOPE(latest("not a code", alice), 400);

    const std::string csv = server.dataDir() + "/prices.csv";
    // One row has a prefixed code and dashed date, another a bare code, compact date and empty
    // prev_close, and the last is malformed. Prices in yuan are stored as thousandths.
    std::ofstream(csv) << "code,date,close,prev_close\nSZ000002,2024-03-01,8.50,8.40\n000002,20240304,8.61,\n"
                          "600519,2024-03-04,1700.00,1690.5\nbogus,2024-03-04,1\n";
    // An empty database URL means the server's SQLite file in its data directory.
    const std::string url
        = server.databaseUrl().empty() ? "sqlite:" + server.dataDir() + "/brindlow.db" : server.databaseUrl();
    // The import runs as a separate process with its output discarded; WEXITSTATUS extracts its
    // exit code from the std::system result.
    const int status = std::system((brindlow::testing::TestServer::serverBinary() + " import-prices " + csv
                                    + " --database '" + url + "' >/dev/null 2>&1")
                                       .c_str());
    // The bogus line is reported and skipped; the others are in.
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // Three rows are kept and the malformed line is dropped.
    EXPECT_EQ(count("SELECT COUNT(*) FROM daily_prices"), 3);
    // A prev_close of 1690.5 yuan is stored as 1'690'500 thousandths.
    EXPECT_EQ(count("SELECT prev_close FROM daily_prices WHERE code = '600519'"), 1690500);
    // The newer close, 8.61, is 8'610. Imported closes are shared, so bob now sees it too.
    EXPECT_EQ(latest("000002", alice).body["data"], 8610);
    EXPECT_EQ(latest("000002", bob).body["data"], 8610);
}

TEST_F(EntryApi, ImportStocksAddsAndRenamesStocks)
{
    const std::string csv = server.dataDir() + "/stocks.csv";
    // The file starts with three extra bytes before the header, which the import must skip to find
    // the columns.
    std::ofstream(csv) << "\xEF\xBB\xBF"
                       << "code,name,industry\nSZ000002,万科A,房地产\n688981,中芯国际,半导体\n";
    const std::string url
        = server.databaseUrl().empty() ? "sqlite:" + server.dataDir() + "/brindlow.db" : server.databaseUrl();
    const int status = std::system((brindlow::testing::TestServer::serverBinary() + " import-stocks " + csv
                                    + " --database '" + url + "' >/dev/null 2>&1")
                                       .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Only the newly added stock matches its name part, and its industry comes from the file.
    const Answer answer = getQuery("/stock/base/search", {{"stockStr", "中芯"}}, alice);
    ASSERT_ENVELOPE_OK(answer);
    ASSERT_EQ(answer.body["data"].size(), 1u);
    EXPECT_EQ(answer.body["data"][0]["stockCode"], "688981");
    EXPECT_EQ(answer.body["data"][0]["industry"], "半导体");
    // The prefixed code is stored bare, with its industry from the file.
    EXPECT_EQ(count("SELECT COUNT(*) FROM stocks WHERE code = '000002' AND industry = '房地产'"), 1);
}
