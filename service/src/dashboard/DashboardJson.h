#pragma once

#include "ledger/ledger.h"
#include "ledger/series.h"
#include "ledgerapi/LedgerLoader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::service::dashboard {

// Whose lists these are: every record names its account and user. The account id also serves as
// the records' partition key (the ledger is kept per account).
struct Owner {
    std::int64_t userId = 0;
    std::int64_t accountId = 0;
};

// The lists of the dashboard as JSON array text, money and prices in thousandths. Each takes the
// report computed from `loaded` (the report points into its rows). Trade details (indicators,
// remark) are read from `loaded.details` when they were loaded, and left empty otherwise.

// Open positions in the ledger's order (by the buy that opened them); indicators and remark are
// those of that opening buy.
std::string positionsJson(const ledger::LedgerReport& report, const ledgerapi::LoadedLedger& loaded, const Owner& owner);

// Every trade of one stock (six digits), oldest first, with the realised profit of each sell.
std::string tradeRecordsJson(const ledger::LedgerReport& report, const ledgerapi::LoadedLedger& loaded,
                             std::string_view stockCode);

// Closed holding periods, the most recently closed first; indicators and remark of the opening buy.
std::string closedPositionsJson(const ledger::LedgerReport& report, const ledgerapi::LoadedLedger& loaded,
                                const Owner& owner);

// Cash movements with the balance after each, the newest first. Types 1/2 are transfers (id is
// the transfer's), 3/4 buys and sells (id and relatedTradeId are the trade's).
std::string fundRecordsJson(const ledger::LedgerReport& report, const ledgerapi::LoadedLedger& loaded,
                            const Owner& owner);

// Every buy and sell with its realised profit, the newest first.
std::string adjustmentsJson(const ledger::LedgerReport& report, const ledgerapi::LoadedLedger& loaded,
                            const Owner& owner);

// Profit series points, oldest first: {"snapshotTime", "dailyProfit" (thousandths)}.
nlohmann::json analysisJson(const std::vector<ledger::AnalysisPoint>& points);

// The statistics panel; money in yuan, ratios in percent, the unit net value as is.
nlohmann::json statisticsJson(const ledger::AccountStatistics& statistics);

// Calendar entries: {"dateKey", "profit" (thousandths), "profitRate" (percent)}.
nlohmann::json calendarJson(const std::vector<ledger::CalendarEntry>& entries);

// A stored diary's suggestions (a JSON array of objects) as a JSON array; anything unreadable
// becomes an empty list rather than failing the whole diary list.
nlohmann::json storedSuggestions(const std::string& text);

} // namespace brindlow::service::dashboard
