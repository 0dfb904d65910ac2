#pragma once

#include "ApiTestSupport.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>

// Two signed-in users and helpers for the ledger's endpoints. Trade dates are fixed days in the
// past, so no test depends on the time of day.
class LedgerApiTest : public ApiTest
{
protected:
    void SetUp() override;

    // An account of the user: initial fund in thousandths, commission 2.5 per ten thousand,
    // minimum 5 yuan, stamp duty 5 per ten thousand.
    long long createAccount(const std::string &token, long long initialFund = 1'000'000'000, int status = 1);
    static long long userIdOf(const std::string &token);

    // The buy/sell dialog's record (thousandths), without a condition.
    static nlohmann::json tradeTransaction(long long accountId, const std::string &code, int type, long long price,
                                           long long quantity, long long fee, long long tradeDate);

    long long trades() { return count("SELECT COUNT(*) FROM trades"); }
    long long transfers() { return count("SELECT COUNT(*) FROM fund_transfers"); }

    std::string alice; // the user under test
    std::string bob; // another user, who must see none of alice's records
};

// 2024-03-01 10:00 and later days, Shanghai time, in milliseconds.
constexpr long long kMarch1 = 1709258400000;
constexpr long long kDayMs = 86'400'000;

#define ASSERT_ENVELOPE_OK(answer) ASSERT_PRED_FORMAT2(envelopeIs, answer, 200)
