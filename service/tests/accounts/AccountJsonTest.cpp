/*
 * Checks the JSON number helpers and account serialisation against exact output text, then checks
 * how the fee-tier setting is parsed from flags and environment. The decimal helpers take scaled
 * integers and return JSON numbers whose dump is compared character for character, so rounding or
 * trailing-digit changes show up at once. accountJson combines a stored row with computed figures,
 * and the whole object is compared as one sorted dump. parseCommandLine takes argument and
 * environment lists and reports either settings or an error string.
 */
#include "Settings.h"
#include "accounts/AccountJson.h"

#include <gtest/gtest.h>

using namespace brindlow::service;

namespace {

// One input integer and the exact text its JSON number must dump to.
struct DecimalCase {
    std::int64_t value;
    const char* text;
};

} // namespace

// Values are thousandths of a yuan. Trailing zeros are trimmed but one fractional digit always
// stays: 5000 dumps as "5.0" and 10 as "0.01". The sign is kept for negatives, and 15 significant
// digits must survive exactly.
TEST(AccountJson, YuanFromThousandthsWritesTheExactDecimal)
{
    const DecimalCase cases[] = {
        {0, "0.0"},
        {1, "0.001"},
        {10, "0.01"},
        {-5, "-0.005"},
        {5000, "5.0"},
        {10'000'000, "10000.0"},
        {12'345'678, "12345.678"},
        {100'000'000'003, "100000000.003"},
        {999'999'999'999'999, "999999999999.999"},
        {-1'234'567'891'234, "-1234567891.234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(yuanNumber(c.value).dump(), c.text) << c.value;
}

// Rates are stored per ten thousand, so 8'540 becomes 0.854 and 1 becomes 0.0001. Whole results
// keep a ".0" here too.
TEST(AccountJson, RatesAnswerPerTenThousand)
{
    const DecimalCase cases[] = {
        {30'000, "3.0"}, {25'000, "2.5"}, {8'540, "0.854"}, {5'500, "0.55"}, {300'000, "30.0"}, {1, "0.0001"}, {0, "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(perTenThousandNumber(c.value).dump(), c.text) << c.value;
}

// The figures are current fund 12'000'000, market value 345'678 and total 12'345'678 in
// thousandths. They come out as 12000.0, 345.678 and 12345.678. initialFund, minCommission and
// createTime stay the stored integers, the two rates are divided by ten thousand, and remark is
// null when not set. Keys appear sorted in the dump.
TEST(AccountJson, AnswersEveryKeyOfTheAccountRecordInItsUnit)
{
    AccountRow row;
    row.id = 7;
    row.userId = 3;
    row.accountName = "中信建投-主账户";
    row.brokerage = "";
    row.initialFund = 12'345'678;
    row.commissionRate = 25'000;
    row.minCommission = 5'000;
    row.stampDutyRate = 5'000;
    row.status = 0;
    row.accountType = 2;
    row.createTime = 1'700'000'000'123;
    AccountFigures figures{12'000'000, 345'678, 12'345'678};

    const nlohmann::json json = accountJson(row, figures);
    EXPECT_EQ(json.dump(), R"({"accountName":"中信建投-主账户","accountType":2,"brokerage":"",)"
                           R"("commissionRate":2.5,"createTime":1700000000123,"currentFund":12000.0,)"
                           R"("currentMarketValue":345.678,"id":7,"initialFund":12345678,"minCommission":5000,)"
                           R"("remark":null,"stampDutyRate":0.5,"status":0,"totalAsset":12345.678})");
}

TEST(FeeTierSetting, DefaultsAndReadsAJsonObject)
{
    // With no arguments and no environment, the three built-in tiers come back in this order.
    const auto defaults = parseCommandLine({}, {});
    ASSERT_EQ(defaults.settings.feeTiers.size(), 3u);
    EXPECT_EQ(defaults.settings.feeTiers[0].key, "normal");
    EXPECT_EQ(defaults.settings.feeTiers[0].rate, 5.5);
    EXPECT_EQ(defaults.settings.feeTiers[1].key, "vip25");
    EXPECT_EQ(defaults.settings.feeTiers[1].rate, 2.5);
    EXPECT_EQ(defaults.settings.feeTiers[2].key, "vip085");
    EXPECT_EQ(defaults.settings.feeTiers[2].rate, 0.85);

    // The flag wins over the environment.
    const auto parsed = parseCommandLine({"--fee-tiers", R"({"normal": 3, "vip": 1.2})"},
                                         {R"(BRINDLOW_FEE_TIERS={"normal": 9})"});
    // The flag value replaces the environment's tiers entirely rather than merging, so only the
    // flag's two keys remain.
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_EQ(parsed.settings.feeTiers.size(), 2u);
    EXPECT_EQ(parsed.settings.feeTiers[0].key, "normal");
    EXPECT_EQ(parsed.settings.feeTiers[0].rate, 3.0);
    EXPECT_EQ(parsed.settings.feeTiers[1].key, "vip");
    EXPECT_EQ(parsed.settings.feeTiers[1].rate, 1.2);

    const auto fromEnv = parseCommandLine({}, {R"(BRINDLOW_FEE_TIERS={"normal": 9})"});
    ASSERT_TRUE(fromEnv.error.empty()) << fromEnv.error;
    ASSERT_EQ(fromEnv.settings.feeTiers.size(), 1u);
    EXPECT_EQ(fromEnv.settings.feeTiers[0].rate, 9.0);
}

TEST(FeeTierSetting, RefusesWhatIsNotAnObjectOfRates)
{
    // Each value must be refused with the same message: empty text, a bare number, an array, an
    // empty object, a string rate, a negative rate, an empty key and truncated JSON.
    for (const char* value : {"", "5.5", "[]", "{}", R"({"normal": "5.5"})", R"({"normal": -1})", R"({"": 1})",
                              R"({"normal": 5.5)"}) {
        const auto parsed = parseCommandLine({"--fee-tiers", value}, {});
        EXPECT_EQ(parsed.error, "invalid value of --fee-tiers") << value;
    }
}
