/*
 * Parses stock codes typed by users into a six-digit code with its exchange and board.
 * normalizeStockCode trims and uppercases the text and accepts bare digits or digits with an
 * exchange mark before or after them. It then classifies the digits by prefix with
 * classifyStockCode and rejects a mark that names a different exchange from the one the prefix
 * implies. Failures carry a Chinese message for the user, and the name helpers supply display text
 * and short marks for the enums.
 */
#include "ledger/stock_code.h"

#include <algorithm>
#include <cctype>

namespace ledger {

namespace {

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

std::optional<Exchange> exchangeFromMark(std::string_view mark)
{
    if (mark == "SH" || mark == "SS" || mark == "XSHG" || mark == "SSE")
        return Exchange::Shanghai;
    if (mark == "SZ" || mark == "XSHE" || mark == "SZSE")
        return Exchange::Shenzhen;
    if (mark == "BJ" || mark == "BSE")
        return Exchange::Beijing;
    return std::nullopt;
}

const char *exchangeName(Exchange e)
{
    switch (e) {
    case Exchange::Shanghai:
        return "上海";
    case Exchange::Shenzhen:
        return "深圳";
    case Exchange::Beijing:
        return "北京";
    }
    return "";
}

} // namespace

// Checks run top to bottom and the first matching prefix wins, so order matters: the Shanghai
// three-digit prefixes are tested before the catch-all leading 5 for funds. A six-digit code that
// matches none of them, such as 700000, is rejected.
std::optional<StockCode> classifyStockCode(std::string_view c)
{
    if (c.size() != 6 || !allDigits(c))
        return std::nullopt;
    auto make = [&](Exchange e, Board b) { return StockCode{std::string(c), e, b}; };
    const std::string_view p3 = c.substr(0, 3);
    const std::string_view p2 = c.substr(0, 2);
    if (p3 == "600" || p3 == "601" || p3 == "603" || p3 == "605")
        return make(Exchange::Shanghai, Board::MainBoard);
    if (p3 == "688" || p3 == "689")
        return make(Exchange::Shanghai, Board::Star);
    if (p3 == "900")
        return make(Exchange::Shanghai, Board::BShare);
    if (p3 == "920")
        return make(Exchange::Beijing, Board::Beijing);
    if (c[0] == '5')
        return make(Exchange::Shanghai, Board::Fund);
    if (p2 == "11" || p3 == "204")
        return make(Exchange::Shanghai, Board::Bond);
    if (p3 == "000" || p3 == "001" || p3 == "002" || p3 == "003")
        return make(Exchange::Shenzhen, Board::MainBoard);
    if (p3 == "300" || p3 == "301" || p3 == "302")
        return make(Exchange::Shenzhen, Board::ChiNext);
    if (p3 == "200")
        return make(Exchange::Shenzhen, Board::BShare);
    if (p2 == "15" || p2 == "16")
        return make(Exchange::Shenzhen, Board::Fund);
    if (p2 == "12" || p3 == "131")
        return make(Exchange::Shenzhen, Board::Bond);
    if (p2 == "43" || p2 == "83" || p2 == "87" || p2 == "88")
        return make(Exchange::Beijing, Board::Beijing);
    return std::nullopt;
}

CodeParse normalizeStockCode(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // Uppercasing lets lowercase marks such as sh or ss match. Error messages quote the trimmed
    // input, not the uppercased copy.
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    std::string_view s = upper;

    if (s.empty())
        return {std::nullopt, "请输入股票代码"};

    std::string digits;
    std::optional<Exchange> named;
    bool markSeen = false;
    if (allDigits(s)) {
        // Spreadsheets drop leading zeros: 1 stands for 000001.
        if (s.size() > 6)
            return {std::nullopt, "股票代码必须是6位数字：" + std::string(text)};
        // Only bare digits are padded; a marked form like SH1 stays one digit long and fails the
        // length check below.
        digits = std::string(6 - s.size(), '0') + std::string(s);
    } else if (const auto dot = s.rfind('.'); dot != std::string_view::npos && allDigits(s.substr(0, dot))) {
        // 600519.SH, 600519.SS, 600519.XSHG
        digits = std::string(s.substr(0, dot));
        // rfind takes the last dot, so the mark is everything after it and everything before it
        // must be digits. An unknown mark leaves named empty with markSeen set, and that case is
        // rejected below.
        named = exchangeFromMark(s.substr(dot + 1));
        markSeen = true;
    } else if (s.size() >= 2) {
        // SH600519, sh.600519
        std::string_view mark = s.substr(0, 2);
        std::string_view rest = s.substr(2);
        if (startsWith(rest, "."))
            rest.remove_prefix(1);
        if (allDigits(rest)) {
            digits = std::string(rest);
            named = exchangeFromMark(mark);
            markSeen = true;
        }
    }
    // Input that matches none of the three forms leaves digits empty.
    if (digits.empty() || (markSeen && !named))
        return {std::nullopt, "无法识别的股票代码：" + std::string(text)};
    if (digits.size() != 6)
        return {std::nullopt, "股票代码必须是6位数字：" + std::string(text)};

    auto code = classifyStockCode(digits);
    if (!code)
        return {std::nullopt, "无法识别的股票代码：" + std::string(text)};
    // Example: 000001.SH classifies as Shenzhen, which differs from the Shanghai mark, so it is
    // reported as not belonging to that market.
    if (named && *named != code->exchange)
        return {std::nullopt, "股票代码" + code->code + "不属于" + exchangeName(*named) + "市场"};
    return {std::move(code), {}};
}

// Returns two-letter marks that exchangeFromMark accepts, so a code printed with its suffix parses
// back to the same exchange.
const char *exchangeSuffix(Exchange e)
{
    switch (e) {
    case Exchange::Shanghai:
        return "SH";
    case Exchange::Shenzhen:
        return "SZ";
    case Exchange::Beijing:
        return "BJ";
    }
    return "";
}

const char *boardName(Board b)
{
    switch (b) {
    case Board::MainBoard:
        return "主板";
    case Board::ChiNext:
        return "创业板";
    case Board::Star:
        return "科创板";
    case Board::Beijing:
        return "北交所";
    case Board::BShare:
        return "B股";
    case Board::Fund:
        return "基金";
    case Board::Bond:
        return "债券";
    }
    return "";
}

} // namespace ledger
