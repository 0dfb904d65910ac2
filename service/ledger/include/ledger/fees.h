#pragma once

#include "ledger/money.h"

#include <cstdint>
#include <optional>

namespace ledger {

enum class TradeType : int { Buy = 1, Sell = 2 };

// A rate held exactly as an integer count of 1e-8 of the amount, i.e. of 0.0001 per ten
// thousand: 2.5 per ten thousand is 25000, 0.854 is 8540. Four decimals of a per-ten-thousand
// rate are more than any broker quotes.
using RateUnits = std::int64_t;
constexpr RateUnits kRateUnitsPerTenThousandth = 10'000;

// Converts a per-ten-thousand rate as the account stores it (a double, e.g. 2.5) into exact
// units, through its shortest decimal form; negative or non-finite rates give nothing.
std::optional<RateUnits> rateFromPerTenThousand(double perTenThousand);

struct FeeSchedule
{
    RateUnits commissionRate = 0;
    Money minCommission = 0;
    RateUnits stampDutyRate = 0;
};

// The account's settings as stored (commission and stamp duty per ten thousand, minimum
// commission in thousandths as a JSON number); nothing when a value is negative or not finite.
std::optional<FeeSchedule> feeScheduleFromAccount(double commissionRate, double minCommission, double stampDutyRate);

struct FeeBreakdown
{
    Money commission = 0; // includes the exchange's handling and regulatory fees
    Money stampDuty = 0; // sells only
    Money total() const { return commission + stampDuty; }
};

// amount x rate, rounded to the fen, halves away from zero.
Money applyRateToFen(Money amount, RateUnits rate);

// commission = max(amount x rate rounded to the fen, minimum); stamp duty = amount x stamp-duty
// rate rounded to the fen, on sells only.
FeeBreakdown calculateFee(Money amount, TradeType type, const FeeSchedule &schedule);

// Splits a total fee entered by hand (the buy/sell dialog sends one figure) into stamp duty and
// commission: the stamp duty the schedule gives for a sell, capped at the total; the rest is
// commission.
FeeBreakdown splitTotalFee(Money totalFee, Money amount, TradeType type, const FeeSchedule &schedule);

} // namespace ledger
