// The trade-record family: yuan on the wire, pages of 20 with a total, hand edits checked against
// the whole ledger, and the spreadsheet export that only its owner can fetch.

#include "LedgerApiTestSupport.h"

namespace {

using Json = nlohmann::json;

class TradeRecordApi : public LedgerApiTest
{
protected:
    // The trade-record family's body: type as text, price in yuan and the date as "YYYY-MM-DD
    // HH:MM". stockName stays empty, and the create answer fills it in from the code.
    Json record(long long account, const std::string &code, const char *type, double price, long long quantity,
                const std::string &date)
    {
        return {{"accountId", account}, {"stockCode", code},    {"stockName", ""},  {"tradeType", type},
                {"price", price},       {"quantity", quantity}, {"tradeDate", date}};
    }
    Answer list(long long account, httplib::Params extra, const std::string &token)
    {
        // Params is a multimap, so emplace adds accountId next to whatever filters the caller
        // passed.
        extra.emplace("accountId", std::to_string(account));
        return getQuery("/stock/trade/list", extra, token);
    }
};

} // namespace

TEST_F(TradeRecordApi, CreateAnswersTheRecordInYuanAndStoresThousandths)
{
    const long long account = createAccount(alice);
    // The "SH" prefix is dropped: the answer and the stored row use "600519".
    Json body = record(account, "SH600519", "买入", 1700.5, 100, "2024-03-01 10:30");
    body["remark"] = "手工补录";
    const Answer created = post("/stock/trade/create", body, alice);
    ASSERT_ENVELOPE_OK(created);
    const Json &t = created.body["data"];
    EXPECT_TRUE(t["id"].is_number_integer());
    EXPECT_EQ(t["accountId"], account);
    EXPECT_EQ(t["stockCode"], "600519");
    EXPECT_EQ(t["stockName"], "贵州茅台");
    EXPECT_EQ(t["tradeType"], "买入");
    EXPECT_EQ(t["price"], 1700.5);
    EXPECT_EQ(t["quantity"], 100);
    EXPECT_EQ(t["amount"], 170050.0);
    EXPECT_EQ(t["fee"], 42.51); // 170 050 x 2.5 per ten thousand = 42.5125, rounded to the fen
    EXPECT_EQ(t["stampDuty"], 0.0);
    // A buy's totalCost adds the fees to the amount: 170 050 + 42.51 + 0 = 170 092.51.
    EXPECT_EQ(t["totalCost"], 170092.51);
    EXPECT_EQ(t["tradeDate"], "2024-03-01 10:30:00");
    EXPECT_EQ(t["remark"], "手工补录");
    // Stored thousandths: 1700.5 yuan is 1 700 500 and the fee 42.51 is 42 510. The time is
    // kMarch1 plus 30 minutes: 1709258400000 + 1 800 000 = 1709260200000. source 'record' marks
    // this family's rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM trades WHERE price = 1700500 AND amount = 170050000 AND commission = 42510 "
                    "AND trade_time = 1709260200000 AND source = 'record'"),
              1);

    // A sell pays the stamp duty; a record without a remark answers null.
    const Answer sold
        = post("/stock/trade/create", record(account, "600519", "卖出", 1800, 100, "2024-03-04 14:00"), alice);
    ASSERT_ENVELOPE_OK(sold);
    // Selling 100 at 1800 is 180 000: stamp duty at 5 per ten thousand is 90 and commission is 45,
    // and a sell's totalCost subtracts both, giving 179 865.
    EXPECT_EQ(sold.body["data"]["stampDuty"], 90.0);
    EXPECT_EQ(sold.body["data"]["fee"], 45.0);
    EXPECT_EQ(sold.body["data"]["totalCost"], 179865.0);
    EXPECT_TRUE(sold.body["data"]["remark"].is_null());
}

TEST_F(TradeRecordApi, ListPagesFiltersAndCountsTheOwnersTrades)
{
    const long long account = createAccount(alice);
    // 23 dialog buys of 000001 at 10 yuan, one per day at 10:00, 2024-03-01 through 2024-03-23.
    for (int day = 0; day < 23; ++day)
        ASSERT_ENVELOPE_OK(post("/stock/trade/buyOrSell",
                                tradeTransaction(account, "000001", 1, 10000, 100, 5000, kMarch1 + day * kDayMs),
                                alice));
    ASSERT_ENVELOPE_OK(
        post("/stock/trade/create", record(account, "600519", "买入", 1700, 100, "2024-03-05 10:00"), alice));
    ASSERT_ENVELOPE_OK(
        post("/stock/trade/create", record(account, "600519", "卖出", 1750, 100, "2024-03-06 10:00"), alice));

    const Answer first = list(account, {{"page", "1"}, {"pageSize", "20"}}, alice);
    ASSERT_ENVELOPE_OK(first);
    // 23 dialog buys plus the 2 records make 25, counted across both families.
    EXPECT_EQ(first.body["total"], 25);
    ASSERT_EQ(first.body["data"].size(), 20u);
    // The 03-23 buy is the newest, later than both records on 03-05 and 03-06.
    EXPECT_EQ(first.body["data"][0]["tradeDate"], "2024-03-23 10:00:00"); // newest first
    const Answer second = list(account, {{"page", "2"}, {"pageSize", "20"}}, alice);
    // Page 2 holds the remaining 25 - 20 = 5 rows, while total still counts all 25.
    EXPECT_EQ(second.body["data"].size(), 5u);
    EXPECT_EQ(second.body["total"], 25);

    struct Case
    {
        const char *name;
        httplib::Params filter;
        int total;
    };
    // buys 24 is the 23 dialog buys plus one record buy. "600519.SH" matches both records. "平安"
    // matches part of 000001's name. 03-05 through 03-06 holds two dialog buys and both records.
    // The only sell is on 03-06, so none falls on or after 03-07.
    const Case cases[] = {
        {"sells", {{"tradeType", "卖出"}}, 1},
        {"buys", {{"tradeType", "买入"}}, 24},
        {"code in another spelling", {{"stockCode", "600519.SH"}}, 2},
        {"name part", {{"stockCode", "平安"}}, 23},
        {"empty filters are no filters", {{"stockCode", " "}, {"startDate", ""}, {"endDate", ""}}, 25},
        {"date range, both ends inclusive", {{"startDate", "2024-03-05"}, {"endDate", "2024-03-06"}}, 4},
        {"sells in range", {{"tradeType", "卖出"}, {"startDate", "2024-03-07"}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = list(account, c.filter, alice);
        ASSERT_ENVELOPE_OK(answer);
        EXPECT_EQ(answer.body["total"], c.total);
        // With no page parameters each answer holds min(total, 20) rows.
        EXPECT_EQ(answer.body["data"].size(), std::size_t(std::min(c.total, 20)));
    }
    // A slash-separated date and an unknown type text are refused, not ignored as filters.
    EXPECT_ENVELOPE(list(account, {{"startDate", "2024/03/05"}}, alice), 400);
    EXPECT_ENVELOPE(list(account, {{"tradeType", "做空"}}, alice), 400);
    // Bob neither lists alice's account nor finds her trades through his own.
    const Answer foreign = list(account, {}, bob);
    EXPECT_ENVELOPE(foreign, 400);
    // The refused answer carries no total, so bob gets no count of alice's trades.
    EXPECT_FALSE(foreign.body.contains("total"));
    const Answer own = list(createAccount(bob), {}, bob);
    ASSERT_ENVELOPE_OK(own);
    EXPECT_EQ(own.body["total"], 0);
    // With no token at all the answer is 401, unlike the 400 for a foreign account.
    EXPECT_EQ(get("/stock/trade/list?accountId=" + std::to_string(account)).code(), 401);
}

TEST_F(TradeRecordApi, EditsAndDeletesMayNotLeaveALaterSellShort)
{
    const long long account = createAccount(alice);
    // Buy 1000 at 10 on 03-01, then sell 800 on 03-03 through the dialog; price 11000 and fee 9400
    // are thousandths.
    const Answer buy
        = post("/stock/trade/create", record(account, "000001", "买入", 10, 1000, "2024-03-01 10:00"), alice);
    ASSERT_ENVELOPE_OK(buy);
    // The sell goes through the dialog's entry: one ledger for both families.
    ASSERT_ENVELOPE_OK(post("/stock/trade/buyOrSell",
                            tradeTransaction(account, "000001", 2, 11000, 800, 9400, kMarch1 + 2 * kDayMs), alice));
    const std::string buyId = std::to_string(buy.body["data"]["id"].get<long long>());
    const Json edit = {{"price", 10.5}, {"quantity", 700}, {"tradeDate", "2024-03-01 10:00"}, {"remark", ""}};

    // 700 shares would leave the 800-share sell short, so the edit is refused with a message about
    // the state after the change.
    const Answer tooFew = put("/stock/trade/edit?id=" + buyId, edit, alice);
    EXPECT_ENVELOPE(tooFew, 400);
    EXPECT_NE(tooFew.msg().find("修改后"), std::string::npos) << tooFew.msg();
    Json late = edit;
    late["quantity"] = 1000;
    // 1000 shares are enough, but on 03-05 they arrive after the 03-03 sell.
    late["tradeDate"] = "2024-03-05 10:00"; // after the sell it fed
    EXPECT_ENVELOPE(put("/stock/trade/edit?id=" + buyId, late, alice), 400);
    const Answer deleted = del("/stock/trade/delete?id=" + buyId, alice);
    EXPECT_ENVELOPE(deleted, 400);
    EXPECT_NE(deleted.msg().find("删除后"), std::string::npos) << deleted.msg();
    // count reads the single value, here the quantity, which is still 1000 after all three
    // refusals.
    EXPECT_EQ(count("SELECT quantity FROM trades WHERE id = " + buyId), 1000);

    // Bob cannot touch it, and learns nothing about it.
    Json ok = edit;
    ok["quantity"] = 900;
    // Bob's edit is one that alice can make, yet he gets the same 400 as any refusal.
    EXPECT_ENVELOPE(put("/stock/trade/edit?id=" + buyId, ok, bob), 400);
    EXPECT_ENVELOPE(del("/stock/trade/delete?id=" + buyId, bob), 400);

    const Answer edited = put("/stock/trade/edit?id=" + buyId, ok, alice);
    ASSERT_ENVELOPE_OK(edited);
    EXPECT_EQ(edited.body["data"]["quantity"], 900);
    // 900 x 10.5 = 9 450; 2.5 per ten thousand would be 2.36, so the 5 yuan minimum applies.
    EXPECT_EQ(edited.body["data"]["amount"], 9450.0);
    EXPECT_EQ(edited.body["data"]["fee"], 5.0);
    // An empty remark is kept and answered as "", unlike the null of a create without one.
    EXPECT_EQ(edited.body["data"]["remark"], "");
    EXPECT_EQ(count("SELECT amount FROM trades WHERE id = " + buyId), 9450000);

    // Once the sell is gone the buy can go too.
    const long long sellId = count("SELECT id FROM trades WHERE trade_type = 2");
    ASSERT_ENVELOPE_OK(del("/stock/trade/delete?id=" + std::to_string(sellId), alice));
    ASSERT_ENVELOPE_OK(del("/stock/trade/delete?id=" + buyId, alice));
    EXPECT_EQ(trades(), 0);
    // Deleting the same id again is refused.
    EXPECT_ENVELOPE(del("/stock/trade/delete?id=" + buyId, alice), 400);
}

TEST_F(TradeRecordApi, CreateRefusals)
{
    // Each case changes one field of a valid buy of 100 at 10 yuan. 2000 shares cost 20 000,
    // beyond the 10 000 yuan fund. 50 is not a multiple of 100. The sell case has no shares to
    // sell.
    const long long account = createAccount(alice, 10'000'000); // 10 000 yuan
    struct Case
    {
        const char *name;
        std::function<void(Json &)> change;
    };
    const Case cases[] = {
        {"type text", [](Json &b) { b["tradeType"] = "买"; }},
        {"zero price", [](Json &b) { b["price"] = 0; }},
        {"negative quantity", [](Json &b) { b["quantity"] = -100; }},
        {"date format", [](Json &b) { b["tradeDate"] = "03/01/2024"; }},
        {"future date", [](Json &b) { b["tradeDate"] = "2099-01-01 10:00"; }},
        {"odd lot", [](Json &b) { b["quantity"] = 50; }},
        {"beyond cash", [](Json &b) { b["quantity"] = 2000; }},
        {"sell of nothing", [](Json &b) { b["tradeType"] = "卖出"; }},
        {"another user's account", [&](Json &b) { b["accountId"] = createAccount(bob); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json body = record(account, "000001", "买入", 10, 100, "2024-03-01 10:00");
        c.change(body);
        EXPECT_ENVELOPE(post("/stock/trade/create", body, alice), 400);
    }
    // Every case was refused, so no row was stored.
    EXPECT_EQ(trades(), 0);
}

TEST_F(TradeRecordApi, ExportIsDownloadableByItsOwnerOnly)
{
    const long long account = createAccount(alice);
    ASSERT_ENVELOPE_OK(
        post("/stock/trade/create", record(account, "600519", "买入", 1700, 100, "2024-03-01 10:00"), alice));
    const Answer exported
        = post("/stock/trade/export", {{"accountId", account}, {"startDate", ""}, {"endDate", ""}}, alice);
    ASSERT_ENVELOPE_OK(exported);
    // The answer is a download path, not the file.
    const std::string address = exported.body["data"];
    ASSERT_EQ(address.rfind("/api-trade/exports/", 0), 0u) << address;

    httplib::Headers aliceHeaders{{"Authorization", "Bearer " + alice}};
    const auto file = client->Get(address.c_str(), aliceHeaders);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    // An xlsx file is a zip archive, whose bytes begin with "PK".
    EXPECT_EQ(file->body.substr(0, 2), "PK"); // an xlsx is a zip archive
    EXPECT_GT(file->body.size(), 1000u);

    httplib::Headers bobHeaders{{"Authorization", "Bearer " + bob}};
    const auto stolen = client->Get(address.c_str(), bobHeaders);
    ASSERT_TRUE(stolen);
    // Another user gets 404 rather than a refusal naming the file, and no archive bytes.
    EXPECT_EQ(stolen->status, 404);
    EXPECT_EQ(stolen->body.find("PK"), std::string::npos);
    const auto anonymous = client->Get(address.c_str());
    ASSERT_TRUE(anonymous);
    // Without an Authorization header the answer is a JSON envelope carrying code 401.
    EXPECT_EQ(nlohmann::json::parse(anonymous->body)["code"], 401);
    // Names are ours: nothing else under the data directory can be reached.
    const auto traversal = client->Get("/api-trade/exports/..%2f..%2ftoken-secret", aliceHeaders);
    ASSERT_TRUE(traversal);
    // The encoded ../ path is never served, whatever status it gets.
    EXPECT_NE(traversal->status, 200);

    // Bob cannot export alice's account, and month 13 is refused as a date.
    EXPECT_ENVELOPE(post("/stock/trade/export", {{"accountId", account}, {"startDate", ""}, {"endDate", ""}}, bob),
                    400);
    EXPECT_ENVELOPE(
        post("/stock/trade/export", {{"accountId", account}, {"startDate", "2024-13-01"}, {"endDate", ""}}, alice),
        400);
}

// The service applies its own writes to the replay it keeps for the dashboard; each read after a
// write must show exactly that write. Initial fund 1 000 000 yuan, commission 2.5 per ten
// thousand (minimum 5), stamp duty 5 per ten thousand on sells.
TEST_F(TradeRecordApi, TheDashboardShowsEachWriteMadeThroughTheService)
{
    const long long account = createAccount(alice);
    const std::string query = "?accountId=" + std::to_string(account);
    auto statistics = [&] {
        const Answer answer = post("/dashboard/accountStatistics" + query, Json(), alice);
        EXPECT_ENVELOPE(answer, 200);
        // -1 is answered when cashBalance is missing, so a broken answer cannot match any expected
        // balance.
        return answer.body["data"].value("cashBalance", -1.0);
    };
    // The number of trades and their realised profit (thousandths), from the adjustment list.
    auto adjustments = [&] {
        const Answer answer = post("/dashboard/adjustments" + query, Json(), alice);
        EXPECT_ENVELOPE(answer, 200);
        // tradeProfit is summed in thousandths, so 989.5 yuan reads as 989 500.
        long long profit = 0;
        for (const Json &trade : answer.body["data"])
            profit += trade.value("tradeProfit", 0LL);
        return std::make_pair(answer.body["data"].size(), profit);
    };
    EXPECT_EQ(statistics(), 1'000'000.0);
    EXPECT_EQ(adjustments(), std::make_pair(std::size_t(0), 0LL));

    // Buy 1000 @ 10: 10 000 + 5 (minimum commission).
    const Answer bought = post("/stock/trade/create", record(account, "600519", "买入", 10, 1000, "2024-03-01 10:00"), alice);
    ASSERT_ENVELOPE_OK(bought);
    const std::string buyId = std::to_string(bought.body["data"]["id"].get<long long>());
    // 1 000 000 - 10 005 = 989 995.
    EXPECT_EQ(statistics(), 989'995.0);

    // Sell 500 @ 12: 6 000 - 5 - 3 stamp duty; cost 500 x 10.005 = 5 002.5; profit 989.5.
    ASSERT_ENVELOPE_OK(post("/stock/trade/create", record(account, "600519", "卖出", 12, 500, "2024-03-04 10:00"), alice));
    // 500 x 12 = 6 000. Commission at 2.5 per ten thousand is 1.5, so the 5 minimum applies, and
    // stamp duty is 3. 989 995 + 6 000 - 8 = 995 987.
    EXPECT_EQ(statistics(), 995'987.0);
    // One entry per trade; only the sell adds profit.
    EXPECT_EQ(adjustments(), std::make_pair(std::size_t(2), 989'500LL));

    // The buy at 9 instead: 9 000 + 5; cost 500 x 9.005 = 4 502.5; profit 1 489.5.
    ASSERT_ENVELOPE_OK(put("/stock/trade/edit?id=" + buyId,
                           Json{{"price", 9}, {"quantity", 1000}, {"tradeDate", "2024-03-01 10:00"}}, alice));
    // 1 000 000 - 9 005 + 5 992 = 996 987, so the edit reaches the sell booked after the buy.
    EXPECT_EQ(statistics(), 996'987.0);
    EXPECT_EQ(adjustments(), std::make_pair(std::size_t(2), 1'489'500LL));

    // A deposit through the buy/sell family's transfer endpoint.
    ASSERT_ENVELOPE_OK(post("/stock/fund/transferInOut",
                            Json{{"accountId", account}, {"fundType", 1}, {"fundAmount", 13'000'000},
                                 {"fundDate", kMarch1}, {"fundRemark", ""}},
                            alice));
    // fundAmount is in thousandths, unlike the yuan of the records: 13 000 000 is 13 000 yuan, and
    // 996 987 + 13 000 = 1 009 987.
    EXPECT_EQ(statistics(), 1'009'987.0);

    // Deleting the buy would leave the sell short: refused, nothing changes.
    EXPECT_ENVELOPE(del("/stock/trade/delete?id=" + buyId, alice), 400);
    // The refused delete changed nothing: the balance, the trade count and the profit are all as
    // before.
    EXPECT_EQ(statistics(), 1'009'987.0);
    EXPECT_EQ(adjustments(), std::make_pair(std::size_t(2), 1'489'500LL));
}
