#pragma once

#include "ledger/stock_code.h"
#include "ledgerapi/LedgerLoader.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <soci/soci.h>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::service {

class JsonBody;
class RequestContext;

namespace ledgerapi {

constexpr std::size_t kMaxStockNameChars = 32;
constexpr std::size_t kMaxRemarkChars = 500;
constexpr std::size_t kMaxIndicatorChars = 100;
constexpr std::size_t kMaxIndicators = 50;

// A stock code in any spelling brokers use, as six digits; 400 naming the field otherwise.
ledger::StockCode readStockCode(std::string_view field, std::string_view text);

// A JSON array of texts under the key; absent or null reads as empty. Each item is trimmed and
// must not be empty.
std::vector<std::string> readTextList(const JsonBody &body, std::string_view key);

// A money field in thousandths that may arrive as 5000 or 5000.0.
std::optional<ledger::Money> optionalThousandths(const JsonBody &body, std::string_view key);
ledger::Money requiredThousandths(const JsonBody &body, std::string_view key);
// A yuan field (a JSON number with at most three decimals) in thousandths.
ledger::Money requiredYuan(const JsonBody &body, std::string_view key);

// 400 with the ledger's own message when a check failed.
void require(const ledger::Verdict &verdict);

// "yyyy-MM-dd HH:mm:ss" on the exchange's clock.
std::string shanghaiDateTimeText(ledger::Instant t);
// "yyyy-MM-dd", "yyyy-MM-dd HH:mm" or "yyyy-MM-dd HH:mm:ss" on the exchange's clock.
std::optional<ledger::Instant> parseShanghaiDateTime(std::string_view text);
// "yyyy-MM-dd" as a day of the exchange's calendar.
std::optional<ledger::Day> parseDay(std::string_view text);

// The stock's name in the stock table, if it is listed there.
std::optional<std::string> stockNameOf(soci::session &sql, const std::string &code);

// A new row of the trades table.
struct NewTrade
{
    std::int64_t accountId = 0;
    ledger::Trade trade;
    TradeDetails details;
};
std::int64_t insertTrade(soci::session &sql, const NewTrade &row);

} // namespace ledgerapi
} // namespace brindlow::service
