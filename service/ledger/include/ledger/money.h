#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ledger {

// Money and prices are integer thousandths of a yuan everywhere in the service, so
// sums and fees are exact. Doubles appear only for rates and percentages.
using Money = std::int64_t;
// Milliseconds since 1970-01-01 UTC.
using Instant = std::int64_t;
using Quantity = std::int64_t;

constexpr Money kMoneyPerYuan = 1000;
constexpr Money kMoneyPerFen = 10;

// num / den rounded to the nearest integer, halves away from zero. den must not be 0.
std::int64_t divRoundHalfAway(__int128 num, __int128 den);

// Exact decimal text of an amount in yuan with three decimals: 12345 -> "12.345", -5 -> "-0.005".
std::string yuanText(Money m);

// An amount as a JSON number in yuan (for the endpoints that answer in yuan).
inline double toYuan(Money m)
{
    return static_cast<double>(m) / kMoneyPerYuan;
}

// Parses a decimal text in yuan ("12.3456", "-0.5", "12.") into thousandths, rounding halves
// away from zero at the fourth decimal. Empty, malformed or out-of-range text gives nothing.
std::optional<Money> parseYuan(std::string_view text);

// A yuan amount that arrived as a double (a JSON number), rounded as the decimal it was written
// as: goes through the shortest decimal form so 0.0025 gives 3, not 2.
std::optional<Money> moneyFromYuan(double yuan);

// A count of thousandths that arrived as a JSON number with a fraction (5000.0), rounded half
// away from zero. Non-finite or out-of-range values give nothing.
std::optional<Money> moneyFromThousandths(double thousandths);

} // namespace ledger
