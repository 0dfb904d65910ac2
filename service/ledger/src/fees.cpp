/*
 * Computes trade fees in whole fen from a FeeSchedule whose rates are fixed-point rate units.
 * rateFromPerTenThousand and feeScheduleFromAccount build the schedule, and calculateFee and
 * splitTotalFee apply it through applyRateToFen.
 */
#include "ledger/fees.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ledger {

namespace {

// 1e-8 of the amount per rate unit; the fen is 10 thousandths: fen = amount x rate / 1e9.
constexpr __int128 kRateUnitsPerOne = 100'000'000;

} // namespace

// Non-finite, negative or above-10000 input gives nothing. Each rate unit is 1e-8 of the amount,
// so one per ten thousand is 10,000 units.
std::optional<RateUnits> rateFromPerTenThousand(double perTenThousand)
{
    if (!std::isfinite(perTenThousand) || perTenThousand < 0 || perTenThousand > 10000)
        return std::nullopt;
    // The shortest decimal form is what the user typed (2.5, 0.854); parse it as a decimal with
    // four places so no binary fraction leaks into the fee.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, perTenThousand, std::chars_format::fixed);
    if (result.ec != std::errc())
        return std::nullopt;
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::int64_t whole = 0;
    std::int64_t frac = 0;
    int fracDigits = 0;
    int roundingDigit = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != '.'; ++i)
        whole = whole * 10 + (text[i] - '0');
    if (i < text.size())
        ++i;
    // Four fraction digits are kept and the fifth one rounds; any later digits are ignored. For
    // 0.00025 the digits 0002 give 2, and the fifth digit 5 makes it 3.
    for (; i < text.size(); ++i, ++fracDigits) {
        if (fracDigits < 4)
            frac = frac * 10 + (text[i] - '0');
        else if (fracDigits == 4)
            roundingDigit = text[i] - '0';
    }
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    return whole * kRateUnitsPerTenThousandth + frac + (roundingDigit >= 5 ? 1 : 0);
}

std::optional<FeeSchedule> feeScheduleFromAccount(double commissionRate, double minCommission, double stampDutyRate)
{
    const auto commission = rateFromPerTenThousand(commissionRate);
    const auto stamp = rateFromPerTenThousand(stampDutyRate);
    if (!commission || !stamp || !std::isfinite(minCommission) || minCommission < 0 || minCommission > 1e15)
        return std::nullopt;
    return FeeSchedule{*commission, static_cast<Money>(std::llround(minCommission)), *stamp};
}

// Dividing by 1e9 gives fen, rounded half away from zero, which is then scaled back to
// thousandths. For example, 100,000,000 thousandths at 25,000 units is 2,500 fen, returned as
// 25,000.
Money applyRateToFen(Money amount, RateUnits rate)
{
    const __int128 product = static_cast<__int128>(amount) * rate;
    return divRoundHalfAway(product, kRateUnitsPerOne * kMoneyPerFen) * kMoneyPerFen;
}

FeeBreakdown calculateFee(Money amount, TradeType type, const FeeSchedule &schedule)
{
    FeeBreakdown fee;
    fee.commission = std::max(applyRateToFen(amount, schedule.commissionRate), schedule.minCommission);
    if (type == TradeType::Sell)
        fee.stampDuty = applyRateToFen(amount, schedule.stampDutyRate);
    return fee;
}

FeeBreakdown splitTotalFee(Money totalFee, Money amount, TradeType type, const FeeSchedule &schedule)
{
    FeeBreakdown fee;
    // Stamp duty is clamped into [0, total], or to 0 when the total is negative, so the commission
    // left over is negative only when the total is.
    if (type == TradeType::Sell)
        fee.stampDuty
            = std::clamp<Money>(applyRateToFen(amount, schedule.stampDutyRate), 0, std::max<Money>(totalFee, 0));
    fee.commission = totalFee - fee.stampDuty;
    return fee;
}

} // namespace ledger
