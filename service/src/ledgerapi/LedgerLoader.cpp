/*
 * Reads an account's row and its bookings from the database into LoadedLedger, and checks that an
 * account belongs to the caller and can be written. Trades and transfers are read in time order,
 * each with its own query, and closing prices are read only for the codes the account traded. An
 * optional details vector runs parallel to trades, so the details of a trade are found by its
 * position in trades (detailsOf). Column positions are shared between tradeSelect and the readers,
 * so a change to the SELECT must be matched in readTrade and readDetails. lockAccount starts a
 * write: it locks the account and answers the ledger version that the write begins from.
 */
#include "ledgerapi/LedgerLoader.h"

#include "ApiError.h"
#include "Database.h"
#include "ledgerapi/BulkRead.h"

#include <charconv>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace brindlow::service::ledgerapi {

namespace {

std::optional<AccountInfo> selectAccount(soci::session &sql, std::int64_t accountId)
{
    AccountInfo account;
    long long id = 0, userId = 0, initialFund = 0, commissionRate = 0, minCommission = 0, stampDutyRate = 0,
              createTime = 0, ledgerVersion = 0;
    // status and accountType start at 1. Every column is bound with into, so a row that is found
    // overwrites each local.
    int status = 1, accountType = 1;
    std::string name;
    const long long key = accountId;
    soci::statement st = (sql.prepare << "SELECT id, user_id, account_name, initial_fund, commission_rate, "
                                         "min_commission, stamp_duty_rate, status, account_type, create_time, "
                                         "ledger_version FROM accounts WHERE id = :id",
                          soci::use(key), soci::into(id), soci::into(userId), soci::into(name), soci::into(initialFund),
                          soci::into(commissionRate), soci::into(minCommission), soci::into(stampDutyRate),
                          soci::into(status), soci::into(accountType), soci::into(createTime),
                          soci::into(ledgerVersion));
    st.execute(true);
    // An unknown id gives nothing rather than an error, so each caller picks its own answer.
    if (!st.got_data())
        return std::nullopt;
    account.id = id;
    account.userId = userId;
    account.accountName = name;
    account.initialFund = initialFund;
    account.fees.commissionRate = commissionRate;
    account.fees.minCommission = minCommission;
    account.fees.stampDutyRate = stampDutyRate;
    account.status = status;
    account.accountType = accountType;
    account.createTime = createTime;
    account.ledgerVersion = ledgerVersion;
    return account;
}

std::int64_t parseInteger(const std::string &text, std::string_view key)
{
    std::int64_t value = 0;
    const char *begin = text.data();
    const char *end = text.data() + text.size();
    // from_chars does not accept a leading '+', so it is skipped here: "+42" reads as 42.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be consumed. "42a" stops at 'a' and is refused, and so are an empty text
    // and a value beyond 64 bits.
    if (text.empty() || ec != std::errc() || ptr != end)
        throw ApiError::badField(key, "应为整数");
    return value;
}

// 64-bit columns are cast so that every database answers them as 64-bit (see bulkRead).
std::string tradeSelect(bool details)
{
    std::string select = "SELECT CAST(id AS BIGINT), stock_code, stock_name, trade_type, CAST(price AS BIGINT), "
                         "CAST(quantity AS BIGINT), CAST(amount AS BIGINT), CAST(commission AS BIGINT), "
                         "CAST(stamp_duty AS BIGINT), CAST(trade_time AS BIGINT)";
    // Detail columns follow at positions 10 to 18. readDetails reads those positions, so it may
    // only be called on rows selected with details.
    if (details)
        select += ", CAST(condition_id AS BIGINT), market_indicators, stock_indicators, CAST(stop_loss_price AS "
                  "BIGINT), CAST(stop_profit_price AS BIGINT), remark, source, import_key, CAST(created_at AS BIGINT)";
    return select + " FROM trades";
}

constexpr std::string_view kTransferSelect
    = "SELECT CAST(id AS BIGINT), fund_type, CAST(amount AS BIGINT), CAST(fund_time AS BIGINT), remark "
      "FROM fund_transfers";

void readTrade(const BulkRow &row, ledger::Trade &trade)
{
    trade.id = row.integer(0);
    trade.stockCode = row.text(1);
    trade.stockName = row.text(2);
    // trade_type 2 means a sell, and every other value reads as a buy. fund_type is treated the
    // same way in readTransfer.
    trade.type = row.integer(3) == 2 ? ledger::TradeType::Sell : ledger::TradeType::Buy;
    trade.price = row.integer(4);
    trade.quantity = row.integer(5);
    trade.amount = row.integer(6);
    trade.fee = row.integer(7);
    trade.stampDuty = row.integer(8);
    trade.tradeTime = row.integer(9);
}

void readDetails(const BulkRow &row, TradeDetails &details)
{
    // Nullable columns set the optional only when they are not NULL, so a missing condition,
    // remark or import key stays empty.
    if (!row.isNull(10))
        details.conditionId = row.integer(10);
    details.marketIndicators = indicatorsFromJson(std::string(row.text(11)));
    details.stockIndicators = indicatorsFromJson(std::string(row.text(12)));
    details.stopLossPrice = row.integer(13);
    details.stopProfitPrice = row.integer(14);
    if (!row.isNull(15))
        details.remark = std::string(row.text(15));
    details.source = row.text(16);
    if (!row.isNull(17))
        details.importKey = std::string(row.text(17));
    details.createdAt = row.integer(18);
}

void readTransfer(const BulkRow &row, ledger::Transfer &transfer)
{
    transfer.id = row.integer(0);
    transfer.type = row.integer(1) == 2 ? ledger::TransferType::Out : ledger::TransferType::In;
    transfer.amount = row.integer(2);
    transfer.time = row.integer(3);
    transfer.remark = row.text(4);
}

} // namespace

AccountInfo requireOwnedAccount(soci::session &sql, std::int64_t userId, std::int64_t accountId)
{
    auto account = selectAccount(sql, accountId);
    // A missing account and another user's account give the same error, so the answer does not
    // reveal that the account exists.
    if (!account || account->userId != userId)
        throw ApiError(Code::badRequest, kAccountNotFound);
    return *account;
}

AccountInfo requireWritableAccount(soci::session &sql, std::int64_t userId, std::int64_t accountId)
{
    AccountInfo account = requireOwnedAccount(sql, userId, accountId);
    if (!account.enabled())
        throw ApiError(Code::badRequest, kAccountDisabled);
    return account;
}

std::optional<std::int64_t> optionalIntegerFromQuery(const httplib::Request &request, std::string_view key)
{
    const std::string name(key);
    if (!request.has_param(name))
        return std::nullopt;
    const std::string value = request.get_param_value(name);
    // An empty value such as "?accountId=" counts as absent, not as a malformed number.
    if (value.empty())
        return std::nullopt;
    return parseInteger(value, key);
}

std::int64_t integerFromQuery(const httplib::Request &request, std::string_view key)
{
    auto value = optionalIntegerFromQuery(request, key);
    if (!value)
        throw ApiError::badField(key, "缺失");
    return *value;
}

std::int64_t accountIdFromQuery(const httplib::Request &request)
{
    return integerFromQuery(request, "accountId");
}

std::int64_t lockAccount(Database &db, soci::session &sql, std::int64_t accountId)
{
    // The named lock is taken before the row is read, so writes to the same account that use this
    // path queue here.
    db.lockKey(sql, "ledger:" + std::to_string(accountId));
    // The row lock holds back every other change of the account's bookings (their triggers update
    // this row) until this transaction ends, so the version read here is the one this write starts from.
    long long version = 0;
    soci::indicator ind = soci::i_null;
    const long long id = accountId;
    sql << std::string("SELECT ledger_version FROM accounts WHERE id = :a") + db.forUpdate(), soci::use(id),
        soci::into(version, ind);
    // A missing account answers -1, a version that no stored account row returns.
    return ind == soci::i_ok ? version : -1;
}

ledger::LedgerInput LoadedLedger::input(ledger::Instant now) const
{
    ledger::LedgerInput in;
    in.initialFund = account.initialFund;
    // openedAt is set only for a positive createTime, so an account without a recorded opening
    // time leaves the input's default in place.
    if (account.createTime > 0)
        in.openedAt = account.createTime;
    in.trades = trades;
    in.transfers = transfers;
    // The input points at this object's price table, so this LoadedLedger must outlive every use
    // of the input.
    in.prices = &prices;
    in.now = now;
    return in;
}

ledger::BookingState LoadedLedger::bookingState() const
{
    return ledger::BookingState{account.initialFund, trades, transfers};
}

const TradeDetails &LoadedLedger::detailsOf(const ledger::Trade *trade) const
{
    // The pointer must point into this ledger's own trades vector, and its offset there is the
    // index into details. details.at throws as well when the ledger was loaded without details.
    if (trade < trades.data() || trade >= trades.data() + trades.size())
        throw std::out_of_range("trade does not belong to this ledger");
    return *details.at(std::size_t(trade - trades.data()));
}

LoadedLedger loadLedger(soci::session &sql, const AccountInfo &account, const LoadOptions &options)
{
    LoadedLedger loaded;
    loaded.account = account;

    // Trades are ordered by time and then id, so bookings at the same instant keep a stable order.
    const std::string tradeQuery = tradeSelect(options.details) + " WHERE account_id = :p ORDER BY trade_time, id";
    {
        // Sized up front: growing vectors of a hundred thousand trades costs more than counting them.
        long long count = 0;
        const long long id = account.id;
        sql << "SELECT COUNT(*) FROM trades WHERE account_id = :a", soci::use(id), soci::into(count);
        // The count and the rows are read in separate statements. reserve only sizes the vectors;
        // emplace_back still appends every row that arrives.
        loaded.trades.reserve(std::size_t(count));
        if (options.details)
            loaded.details.reserve(std::size_t(count));
    }
    bulkRead(sql, tradeQuery, account.id, [&](const BulkRow &row) {
        readTrade(row, loaded.trades.emplace_back());
        if (options.details) {
            auto details = std::make_shared<TradeDetails>();
            readDetails(row, *details);
            loaded.details.push_back(std::move(details));
        }
    });

    bulkRead(sql, std::string(kTransferSelect) + " WHERE account_id = :p ORDER BY fund_time, id", account.id,
             [&](const BulkRow &row) { readTransfer(row, loaded.transfers.emplace_back()); });

    // Prices are read only when asked for and when there is at least one trade, since the subquery
    // would otherwise select no codes.
    if (options.prices && !loaded.trades.empty()) {
        bulkRead(sql,
                 "SELECT code, date_key, CAST(close AS BIGINT), CAST(prev_close AS BIGINT) FROM daily_prices "
                 "WHERE code IN (SELECT DISTINCT stock_code FROM trades WHERE account_id = :p) ORDER BY code, date_key",
                 account.id, [&](const BulkRow &row) {
                     // Rows arrive ordered by code and then date_key, so each code's closes are
                     // appended in date order.
                     loaded.prices[std::string(row.text(0))].push_back(
                         ledger::DailyClose{int(row.integer(1)), row.integer(2), row.integer(3)});
                 });
    }
    return loaded;
}

LoadedLedger loadOwnedLedger(Database &db, std::int64_t userId, std::int64_t accountId, const LoadOptions &options)
{
    return db.read([&](soci::session &sql) {
        // No transaction: a read must not take SQLite's write lock. Every booking changes either the
        // trades or the transfers of one account, never both, so reading one list after the other
        // still gives a state that existed, before or after such a write.
        const AccountInfo account = requireOwnedAccount(sql, userId, accountId);
        return loadLedger(sql, account, options);
    });
}

std::optional<TradeRow> loadTradeRow(soci::session &sql, std::int64_t tradeId)
{
    std::optional<TradeRow> found;
    // The trade is looked up by id alone, without an account filter, and the result is empty when
    // no row has that id.
    bulkRead(sql, tradeSelect(true) + " WHERE id = :p", tradeId, [&](const BulkRow &row) {
        found.emplace();
        readTrade(row, found->trade);
        readDetails(row, found->details);
    });
    return found;
}

std::optional<ledger::Transfer> loadTransferRow(soci::session &sql, std::int64_t transferId)
{
    std::optional<ledger::Transfer> found;
    bulkRead(sql, std::string(kTransferSelect) + " WHERE id = :p", transferId,
             [&](const BulkRow &row) { readTransfer(row, found.emplace()); });
    return found;
}

LoadedLedger LoadedLedger::clone() const
{
    LoadedLedger copy;
    copy.account = account;
    copy.trades = trades;
    // details holds shared pointers, so the copy shares its TradeDetails objects with the original
    // while its vectors are separate.
    copy.details = details;
    copy.transfers = transfers;
    copy.prices = prices;
    return copy;
}

std::string indicatorsToJson(const std::vector<std::string> &items)
{
    // Compact output. With the replace handler, invalid UTF-8 is written as U+FFFD instead of
    // making dump throw.
    return nlohmann::json(items).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<std::string> indicatorsFromJson(const std::string &text)
{
    std::vector<std::string> items;
    // Most trades tick nothing: spare the parser the common empty list.
    if (text.empty() || text == "[]")
        return items;
    // Parsing without exceptions turns malformed text into a non-array value, which reads as an
    // empty list. Items that are not strings are skipped.
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_array())
        return items;
    for (const auto &item : parsed)
        if (item.is_string())
            items.push_back(item.get<std::string>());
    return items;
}

} // namespace brindlow::service::ledgerapi
