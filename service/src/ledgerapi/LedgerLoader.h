#pragma once

#include "ledger/fees.h"
#include "ledger/ledger.h"
#include "ledger/records.h"
#include "ledger/validation.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <soci/soci.h>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
}

namespace brindlow::service {

class Database;
class JsonBody;

namespace ledgerapi {

// One brokerage account as the ledger needs it. Money in thousandths, rates in exact rate units.
struct AccountInfo
{
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string accountName;
    ledger::Money initialFund = 0;
    ledger::FeeSchedule fees;
    int status = 1; // 1 enabled, anything else disabled
    int accountType = 1;
    ledger::Instant createTime = 0;
    std::int64_t ledgerVersion = 0; // bumped by the database on every change of its trades or transfers

    bool enabled() const { return status == 1; }
};

// What a stored trade carries besides the ledger's own fields: the buy's condition, the ticked
// indicators, the stop prices and the remark, and where the row came from.
struct TradeDetails
{
    std::optional<std::int64_t> conditionId;
    std::vector<std::string> marketIndicators;
    std::vector<std::string> stockIndicators;
    ledger::Money stopLossPrice = 0;
    ledger::Money stopProfitPrice = 0;
    std::optional<std::string> remark;
    std::string source; // "entry" (buy/sell dialog), "record" (trade-record pages), "import"
    std::optional<std::string> importKey;
    ledger::Instant createdAt = 0;
};

inline constexpr const char *kAccountNotFound = "账户不存在";
inline constexpr const char *kAccountDisabled = "账户已停用，不能记账";

// The account when it exists and belongs to the user. Another user's account is answered exactly
// like a missing one (400 "账户不存在"), so ids of others cannot be probed.
AccountInfo requireOwnedAccount(soci::session &sql, std::int64_t userId, std::int64_t accountId);
// As above, and refuses a disabled account (400) for anything that books.
AccountInfo requireWritableAccount(soci::session &sql, std::int64_t userId, std::int64_t accountId);

// "accountId" of the query string: required, a decimal integer; 400 naming the field otherwise.
std::int64_t accountIdFromQuery(const httplib::Request &request);
// A required positive integer query value ("id", "tradeAmount"...).
std::int64_t integerFromQuery(const httplib::Request &request, std::string_view key);
std::optional<std::int64_t> optionalIntegerFromQuery(const httplib::Request &request, std::string_view key);

// Serialises the writers of one account until the transaction ends, so that the replay check
// and the insert see the same bookings (PostgreSQL; SQLite writers are serialised anyway), and
// answers the account's ledger version as this transaction starts changing it (-1: no account).
std::int64_t lockAccount(Database &db, soci::session &sql, std::int64_t accountId);

struct LoadOptions
{
    bool prices = true; // the closing prices of every code the account traded
    bool details = true; // TradeDetails of every trade
};

// One account's bookings in owned vectors, in ledger order (instant, then id). The spans of
// input() and bookingState() point into them: keep the LoadedLedger alive (it may be moved, not
// copied) while a report computed from it is in use.
struct LoadedLedger
{
    AccountInfo account;
    std::vector<ledger::Trade> trades;
    // Parallel to trades; empty unless LoadOptions::details. Shared and never changed once read, so
    // that a copy of a large replay (clone) does not copy every trade's texts.
    std::vector<std::shared_ptr<const TradeDetails>> details;
    std::vector<ledger::Transfer> transfers;
    ledger::PriceTable prices;

    LoadedLedger() = default;
    LoadedLedger(LoadedLedger &&) = default;
    LoadedLedger &operator=(LoadedLedger &&) = default;
    LoadedLedger(const LoadedLedger &) = delete;
    LoadedLedger &operator=(const LoadedLedger &) = delete;

    // A deep copy, for changing a replay that others may still read.
    LoadedLedger clone() const;

    ledger::LedgerInput input(ledger::Instant now) const;
    ledger::BookingState bookingState() const;
    // The details of a trade that points into `trades` (as the ledger's reports do).
    const TradeDetails &detailsOf(const ledger::Trade *trade) const;
    const TradeDetails &detailsAt(std::size_t tradeIndex) const { return *details.at(tradeIndex); }
};

// Loads the bookings of an account already checked with requireOwnedAccount. Run it inside the
// write transaction when the result decides whether a write is allowed.
LoadedLedger loadLedger(soci::session &sql, const AccountInfo &account, const LoadOptions &options = {});
// requireOwnedAccount + loadLedger on one pooled connection, for the read endpoints.
LoadedLedger loadOwnedLedger(Database &db, std::int64_t userId, std::int64_t accountId,
                             const LoadOptions &options = {});

// One stored trade with its details, or one transfer, read exactly as loadLedger reads them;
// nothing when there is no such row.
struct TradeRow
{
    ledger::Trade trade;
    TradeDetails details;
};
std::optional<TradeRow> loadTradeRow(soci::session &sql, std::int64_t tradeId);
std::optional<ledger::Transfer> loadTransferRow(soci::session &sql, std::int64_t transferId);

// Indicator lists are stored as JSON arrays of texts.
std::string indicatorsToJson(const std::vector<std::string> &items);
std::vector<std::string> indicatorsFromJson(const std::string &text);

} // namespace ledgerapi
} // namespace brindlow::service
