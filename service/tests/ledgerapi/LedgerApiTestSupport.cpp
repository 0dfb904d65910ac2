/*
 * Shared fixture helpers for the ledger API tests. SetUp registers two phone users and keeps their
 * tokens. createAccount posts a fixed-fee account for a token and answers its id. tradeTransaction
 * builds the buy/sell dialog's JSON record, which tests post against accounts made here.
 */
#include "LedgerApiTestSupport.h"

void LedgerApiTest::SetUp()
{
    ApiTest::SetUp();
    alice = registerPhone("13800000001");
    bob = registerPhone("13800000002");
    // A fatal failure here skips the test body, so no request is ever sent with an empty token.
    ASSERT_FALSE(alice.empty());
    ASSERT_FALSE(bob.empty());
}

long long LedgerApiTest::userIdOf(const std::string &token)
{
    return payload(token)["id"].get<long long>();
}

long long LedgerApiTest::createAccount(const std::string &token, long long initialFund, int status)
{
    // The fee fields are in the units the header names: 2.5 and 5 per ten thousand, and a
    // 5000-thousandths (5 yuan) minimum. createTime is a fixed instant, so every account starts
    // before every trade date the tests use.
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
    // A failed create is recorded by the EXPECT but the test goes on; value() then answers 0 when
    // the created record carries no id.
    return created.body["data"].value("id", 0LL);
}

nlohmann::json LedgerApiTest::tradeTransaction(long long accountId, const std::string &code, int type, long long price,
                                               long long quantity, long long fee, long long tradeDate)
{
    // tradeAmount is derived as price times quantity in the same thousandths, e.g. 10000 (10 yuan)
    // x 100 shares = 1 000 000 (1 000 yuan).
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
