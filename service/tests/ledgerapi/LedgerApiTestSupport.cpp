#include "LedgerApiTestSupport.h"

namespace {

ApiTest::Answer toAnswer(const httplib::Result &result)
{
    ApiTest::Answer answer;
    if (!result)
        return answer;
    answer.status = result->status;
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    return answer;
}

httplib::Headers bearer(const std::string &token)
{
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    return headers;
}

} // namespace

void LedgerApiTest::SetUp()
{
    ApiTest::SetUp();
    alice = registerPhone("13800000001");
    bob = registerPhone("13800000002");
    ASSERT_FALSE(alice.empty());
    ASSERT_FALSE(bob.empty());
}

ApiTest::Answer LedgerApiTest::put(const std::string &path, const nlohmann::json &body, const std::string &token)
{
    return toAnswer(client->Put(("/api-trade" + path).c_str(), bearer(token), body.dump(), "application/json"));
}

ApiTest::Answer LedgerApiTest::del(const std::string &path, const std::string &token)
{
    return toAnswer(client->Delete(("/api-trade" + path).c_str(), bearer(token)));
}

ApiTest::Answer LedgerApiTest::getQuery(const std::string &path, const httplib::Params &query, const std::string &token)
{
    return toAnswer(client->Get(("/api-trade" + path).c_str(), query, bearer(token)));
}

long long LedgerApiTest::userIdOf(const std::string &token)
{
    return payload(token)["id"].get<long long>();
}

long long LedgerApiTest::createAccount(const std::string &token, long long initialFund, int status)
{
    const Answer created = post("/account/edit",
                                {{"accountName", "测试账户"},
                                 {"brokerage", "测试证券"},
                                 {"initialFund", initialFund},
                                 {"commissionRate", 2.5},
                                 {"minCommission", 5000},
                                 {"stampDutyRate", 5},
                                 {"createTime", 1704067200000LL},
                                 {"status", status}},
                                token);
    EXPECT_EQ(created.code(), 200) << created.body.dump();
    return created.body["data"].value("id", 0LL);
}

nlohmann::json LedgerApiTest::tradeTransaction(long long accountId, const std::string &code, int type, long long price,
                                               long long quantity, long long fee, long long tradeDate)
{
    return {{"accountId", accountId},
            {"stockCode", code},
            {"stockName", ""},
            {"tradeType", type},
            {"tradePrice", price},
            {"tradeQuantity", quantity},
            {"tradeAmount", price * quantity},
            {"stopLossPrice", 0},
            {"stopProfitPrice", 0},
            {"totalFee", fee},
            {"tradeDate", tradeDate},
            {"marketIndicators", nlohmann::json::array()},
            {"stockIndicators", nlohmann::json::array()},
            {"tradeRemark", ""}};
}
