/*
 * Checks the fixed-point money helpers and the Shanghai calendar against hand-worked values.
 * Division and parsing round halves away from zero, formatting keeps every digit down to the
 * smallest Money, and doubles are read as the decimals they print as. Days turn at Shanghai
 * midnight, including before 1970, and dates round-trip through yyyymmdd keys while impossible
 * keys are rejected.
 */
#include "ledger/money.h"
#include "ledger/time.h"

#include <gtest/gtest.h>
#include <limits>

namespace ledger {
namespace {

TEST(Money, DivisionRoundsHalvesAwayFromZero)
{
    struct Case
    {
        __int128 num, den;
        std::int64_t expected;
    };
    // The sign decides which way a half goes: -5/2 = -2.5 gives -3 and 7/-2 = -3.5 gives -4, while
    // 1/3 and -4/3 are below the half and round toward zero.
    const Case cases[] = {
        {5, 2, 3},   {-5, 2, -3}, {4, 3, 1}, {5, 3, 2}, {-4, 3, -1},
        {-5, 3, -2}, {7, -2, -4}, {0, 7, 0}, {1, 2, 1}, {1, 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(divRoundHalfAway(c.num, c.den), c.expected)
            << static_cast<long long>(c.num) << "/" << static_cast<long long>(c.den);
}

TEST(Money, YuanTextIsExact)
{
    EXPECT_EQ(yuanText(12345), "12.345");
    EXPECT_EQ(yuanText(-5), "-0.005");
    EXPECT_EQ(yuanText(0), "0.000");
    EXPECT_EQ(yuanText(1234500), "1234.500");
    // The most negative Money has no positive counterpart, yet its text still keeps all digits of
    // -9223372036854775808 thousandths.
    EXPECT_EQ(yuanText(std::numeric_limits<Money>::min()), "-9223372036854775.808");
}

TEST(Money, ParsesYuanTextRoundingTheFourthDecimal)
{
    struct Case
    {
        const char *text;
        std::optional<Money> expected;
    };
    // Only the fourth decimal is rounded, so 0.0025 is 2.5 thousandths and becomes 3, while
    // 0.00049999 stays 0. Exponents, a lone sign or point, and values beyond the Money range give
    // nullopt.
    const Case cases[] = {
        {"12.345", 12345},
        {"10000.00", 10000000},
        {"0.0025", 3},
        {"0.0004", 0},
        {"12.3456", 12346},
        {"-0.0025", -3},
        {"12.", 12000},
        {".5", 500},
        {"+1", 1000},
        {"0.00049999", 0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1e3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseYuan(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Money, YuanDoublesRoundAsTheDecimalTheyWereWrittenAs)
{
    // 0.0025 and 1.0005 are a hair below the half as binary doubles; x*1000 then llround
    // would give 2 and 1000.
    EXPECT_EQ(moneyFromYuan(0.0025), 3);
    EXPECT_EQ(moneyFromYuan(1.0005), 1001);
    EXPECT_EQ(moneyFromYuan(12.3456), 12346);
    EXPECT_EQ(moneyFromYuan(10000.0), 10000000);
    EXPECT_EQ(moneyFromYuan(-12.5), -12500);
    EXPECT_EQ(moneyFromYuan(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(moneyFromThousandths(5000.0), 5000);
    // 2.5 thousandths is an exact half, so it rounds away from zero to 3.
    EXPECT_EQ(moneyFromThousandths(2.5), 3);
    EXPECT_EQ(moneyFromThousandths(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(ShanghaiTime, DaysTurnAtShanghaiMidnight)
{
    // 2024-03-15 15:59:59.999 UTC is 23:59:59.999 in Shanghai; one millisecond later is the 16th.
    const Instant lastMs = 1710518399999;
    EXPECT_EQ(dateKey(shanghaiDay(lastMs)), 20240315);
    EXPECT_EQ(dateKey(shanghaiDay(lastMs + 1)), 20240316);
    EXPECT_EQ(startOfDay(shanghaiDay(lastMs + 1)), lastMs + 1);
    // Before 1970 in Shanghai time.
    EXPECT_EQ(dateKey(shanghaiDay(-8LL * 3'600'000 - 1)), 19691231);
    // -8 hours in milliseconds is Shanghai midnight on 1970-01-01, so one millisecond earlier must
    // fall on the previous day.
    EXPECT_EQ(dateKey(shanghaiDay(-8LL * 3'600'000)), 19700101);
    EXPECT_EQ(shanghaiMinuteText(lastMs), "2024-03-15 23:59");
}

TEST(ShanghaiTime, CalendarArithmetic)
{
    EXPECT_EQ(weekday(dayFromCivil(2024, 3, 1)), 5); // Friday
    EXPECT_EQ(weekday(dayFromCivil(2021, 2, 1)), 1); // Monday
    EXPECT_EQ(weekday(dayFromCivil(2026, 2, 1)), 0); // Sunday
    EXPECT_FALSE(isWeekday(dayFromCivil(2024, 3, 2)));
    EXPECT_TRUE(isWeekday(dayFromCivil(2024, 3, 4)));
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    // 1900 is divisible by 100 but not by 400, so it has no leap day, while 2000 is divisible by
    // 400 and does.
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 4), 30);
    EXPECT_EQ(monthKey(dayFromCivil(2024, 3, 31)), 202403);
    // Every day from late 1999 to early 2001, including 2000-02-29 and the year change, must come
    // back unchanged through dateKey.
    for (Day d = dayFromCivil(1999, 12, 25); d < dayFromCivil(2001, 3, 5); ++d)
        ASSERT_EQ(dayFromDateKey(dateKey(d)), d);
    EXPECT_EQ(dayFromDateKey(20240230), std::nullopt);
    EXPECT_EQ(dayFromDateKey(20241301), std::nullopt);
    EXPECT_EQ(dayFromDateKey(0), std::nullopt);
}

} // namespace
} // namespace ledger
