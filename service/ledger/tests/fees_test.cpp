#include "ledger/fees.h"

#include <cmath>
#include <gtest/gtest.h>

namespace ledger {
namespace {

TEST(Fees, RatesAreHeldExactly)
{
    EXPECT_EQ(rateFromPerTenThousand(2.5), 25000);
    EXPECT_EQ(rateFromPerTenThousand(0.854), 8540);
    EXPECT_EQ(rateFromPerTenThousand(3.0), 30000);
    EXPECT_EQ(rateFromPerTenThousand(0.0001), 1);
    EXPECT_EQ(rateFromPerTenThousand(0.00005), 1); // half away from zero at the fourth decimal
    EXPECT_EQ(rateFromPerTenThousand(0.00004), 0);
    EXPECT_EQ(rateFromPerTenThousand(-1.0), std::nullopt);
    EXPECT_EQ(rateFromPerTenThousand(NAN), std::nullopt);
}

// Schedule: commission 2.5 per ten thousand, minimum 5 yuan, stamp duty 5 per ten thousand.
TEST(Fees, CommissionMinimumStampDutyAndHalfFen)
{
    const FeeSchedule schedule{25000, 5000, 50000};
    struct Case
    {
        const char *what;
        Money amount;
        TradeType type;
        Money commission;
        Money stampDuty;
    };
    const Case cases[] = {
        // 10000.00 x 0.00025 = 2.50 -> raised to the 5.00 minimum; no stamp duty on a buy.
        {"below the minimum", 10'000'000, TradeType::Buy, 5000, 0},
        // 20000.00 x 0.00025 = 5.00: exactly the minimum.
        {"at the minimum", 20'000'000, TradeType::Buy, 5000, 0},
        // 20020.00 x 0.00025 = 5.005: half a fen rounds away from zero to 5.01.
        {"half fen rounds up", 20'020'000, TradeType::Buy, 5010, 0},
        // 20004.00 x 0.00025 = 5.001 -> 5.00.
        {"below the half fen", 20'004'000, TradeType::Buy, 5000, 0},
        // 100000.00 x 0.00025 = 25.00, above the minimum.
        {"above the minimum", 100'000'000, TradeType::Buy, 25000, 0},
        // Sell 5500.00: commission 1.375 -> 1.38 -> minimum 5.00; stamp 5500 x 0.0005 = 2.75.
        {"sell pays stamp duty", 5'500'000, TradeType::Sell, 5000, 2750},
        // Sell 100000.00: commission 25.00, stamp 50.00.
        {"large sell", 100'000'000, TradeType::Sell, 25000, 50000},
        // Sell 1001.00: stamp 0.5005 -> 0.50 (the fifth thousandth is only a tenth of a fen over).
        {"stamp duty rounds to the fen", 1'001'000, TradeType::Sell, 5000, 500},
        // Sell 1009.00: stamp 0.5045 -> 0.50; sell 1010.00: stamp 0.505 -> half fen -> 0.51.
        {"stamp just under the half fen", 1'009'000, TradeType::Sell, 5000, 500},
        {"stamp at the half fen", 1'010'000, TradeType::Sell, 5000, 510},
    };
    for (const Case &c : cases) {
        const FeeBreakdown fee = calculateFee(c.amount, c.type, schedule);
        EXPECT_EQ(fee.commission, c.commission) << c.what;
        EXPECT_EQ(fee.stampDuty, c.stampDuty) << c.what;
        EXPECT_EQ(fee.total(), c.commission + c.stampDuty) << c.what;
    }
}

TEST(Fees, BrokerStatementRoundingExamples)
{
    // A stamp duty of 0.1 %: 1143.00 -> 1.143 -> 1.14 and 985.00 -> 0.985 -> 0.99 (half fen).
    EXPECT_EQ(applyRateToFen(1'143'000, 100000), 1140);
    EXPECT_EQ(applyRateToFen(985'000, 100000), 990);
    // 0.854 per ten thousand of 1,000,000.00 is 85.40 exactly; as amount*double it is not.
    EXPECT_EQ(applyRateToFen(1'000'000'000, 8540), 85400);
    // A huge amount does not overflow: 9e15 thousandths x 3 per ten thousand.
    EXPECT_EQ(applyRateToFen(9'000'000'000'000'000, 30000), 2'700'000'000'000);
}

TEST(Fees, AccountSettingsAndSplittingAHandEnteredTotal)
{
    const auto schedule = feeScheduleFromAccount(2.5, 5000.0, 5.0);
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule->commissionRate, 25000);
    EXPECT_EQ(schedule->minCommission, 5000);
    EXPECT_EQ(schedule->stampDutyRate, 50000);
    EXPECT_FALSE(feeScheduleFromAccount(-1, 5000, 5));
    EXPECT_FALSE(feeScheduleFromAccount(2.5, -1, 5));

    // A sell of 5500.00 with a total fee of 7.81: stamp 2.75, the rest 5.06 commission.
    FeeBreakdown split = splitTotalFee(7810, 5'500'000, TradeType::Sell, *schedule);
    EXPECT_EQ(split.stampDuty, 2750);
    EXPECT_EQ(split.commission, 5060);
    // A total below the stamp duty is all stamp duty; a buy has none.
    split = splitTotalFee(1000, 5'500'000, TradeType::Sell, *schedule);
    EXPECT_EQ(split.stampDuty, 1000);
    EXPECT_EQ(split.commission, 0);
    split = splitTotalFee(5100, 10'000'000, TradeType::Buy, *schedule);
    EXPECT_EQ(split.stampDuty, 0);
    EXPECT_EQ(split.commission, 5100);
}

} // namespace
} // namespace ledger
