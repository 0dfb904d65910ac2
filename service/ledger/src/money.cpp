/*
 * Converts between Money, an integer count of thousandths of a yuan, and decimal text or doubles,
 * and divides wide integers with halves rounded away from zero. moneyFromYuan prints the double in
 * fixed notation and passes that text to parseYuan, so typed and numeric input round the same way.
 * Each conversion returns an empty optional on failure.
 */
#include "ledger/money.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ledger {

// Rounds num/den to the nearest integer, halves away from zero, by dividing the magnitude and then
// putting the sign back. Example: -7/2 gives magnitude 7, quotient 3 and remainder 1; 1 is at
// least 2-1, so the result is -4.
std::int64_t divRoundHalfAway(__int128 num, __int128 den)
{
    constexpr __int128 kMax = std::numeric_limits<std::int64_t>::max();
    if (num >= -kMax && num <= kMax && den > 0 && den <= kMax) {
        // The common case fits 64 bits, where division is several times cheaper.
        const std::int64_t n = static_cast<std::int64_t>(num);
        const std::int64_t d = static_cast<std::int64_t>(den);
        const std::int64_t m = n < 0 ? -n : n;
        std::int64_t q = m / d;
        // Compares r with d-r instead of 2r with d, so the test cannot overflow near the 64-bit
        // limit.
        if (m % d >= d - m % d)
            ++q;
        return n < 0 ? -q : q;
    }
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num < 0;
    const __int128 magnitude = negative ? -num : num;
    __int128 q = magnitude / den;
    if (2 * (magnitude % den) >= den)
        ++q;
    return static_cast<std::int64_t>(negative ? -q : q);
}

std::string yuanText(Money m)
{
    const bool negative = m < 0;
    // Work in unsigned so INT64_MIN does not overflow.
    const unsigned long long magnitude
        = negative ? 0ULL - static_cast<unsigned long long>(m) : static_cast<unsigned long long>(m);
    // Example: -12345 splits into 12 and 345 and prints as -12.345; 5 prints as 0.005.
    std::string text = std::to_string(magnitude / 1000);
    const unsigned long long frac = magnitude % 1000;
    text += '.';
    text += static_cast<char>('0' + frac / 100);
    text += static_cast<char>('0' + frac / 10 % 10);
    text += static_cast<char>('0' + frac % 10);
    return negative ? "-" + text : text;
}

std::optional<Money> parseYuan(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        ++i;
    }
    __int128 whole = 0;
    int wholeDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        // Checked after every digit, so whole*1000 below still fits in int64.
        if (whole > std::numeric_limits<std::int64_t>::max() / 1000)
            return std::nullopt;
        ++wholeDigits;
    }
    // Thousandths, plus the first dropped digit and whether anything non-zero follows it, which
    // is enough to round halves away from zero.
    __int128 frac = 0;
    int fracDigits = 0;
    int roundingDigit = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            // Only the fourth fractional digit decides rounding; later digits are counted but
            // otherwise ignored. Example: 1.2345 keeps 234 with rounding digit 5, giving 1235.
            if (fracDigits < 3)
                frac = frac * 10 + (text[i] - '0');
            else if (fracDigits == 3)
                roundingDigit = text[i] - '0';
            ++fracDigits;
        }
    }
    if (i != text.size() || (wholeDigits == 0 && fracDigits == 0))
        return std::nullopt;
    for (int k = fracDigits; k < 3; ++k)
        frac *= 10;
    __int128 value = whole * 1000 + frac;
    if (roundingDigit >= 5)
        ++value;
    if (value > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return static_cast<Money>(negative ? -value : value);
}

std::optional<Money> moneyFromYuan(double yuan)
{
    if (!std::isfinite(yuan))
        return std::nullopt;
    char buffer[64];
    // With no precision given, fixed notation yields the shortest text that reads back as the same
    // double, so 0.1 parses as 100.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, yuan, std::chars_format::fixed);
    if (result.ec != std::errc())
        return std::nullopt;
    return parseYuan(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::optional<Money> moneyFromThousandths(double thousandths)
{
    // The bound keeps the result inside the range llround can return as an int64.
    if (!std::isfinite(thousandths) || std::fabs(thousandths) > 9.0e18)
        return std::nullopt;
    return static_cast<Money>(std::llround(thousandths));
}

} // namespace ledger
