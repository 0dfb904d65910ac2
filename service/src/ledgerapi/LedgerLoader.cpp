#include "ledgerapi/LedgerLoader.h"

#include "ApiError.h"
#include "Database.h"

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
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw ApiError::badField(key, "应为整数");
    return value;
}

} // namespace

AccountInfo requireOwnedAccount(soci::session &sql, std::int64_t userId, std::int64_t accountId)
{
    auto account = selectAccount(sql, accountId);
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

void lockAccount(Database &db, soci::session &sql, std::int64_t accountId)
{
    db.lockKey(sql, "ledger:" + std::to_string(accountId));
}

ledger::LedgerInput LoadedLedger::input(ledger::Instant now) const
{
    ledger::LedgerInput in;
    in.initialFund = account.initialFund;
    if (account.createTime > 0)
        in.openedAt = account.createTime;
    in.trades = trades;
    in.transfers = transfers;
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
    if (trade < trades.data() || trade >= trades.data() + trades.size())
        throw std::out_of_range("trade does not belong to this ledger");
    return details.at(std::size_t(trade - trades.data()));
}

LoadedLedger loadLedger(soci::session &sql, const AccountInfo &account, const LoadOptions &options)
{
    LoadedLedger loaded;
    loaded.account = account;
    const long long accountId = account.id;

    // Rows are fetched in batches into vectors: row-by-row fetching through the database layer
    // costs more than the whole replay on a large account.
    // The SQLite layer fetches a column declared INTEGER into 32 bits when it fetches in batches;
    // an expression column is fetched by its value's own type, so 64-bit columns are cast.
    constexpr std::size_t kBatch = 4096;
    static constexpr std::string_view kTradeColumns
        = "SELECT CAST(id AS BIGINT), stock_code, stock_name, trade_type, CAST(price AS BIGINT), "
          "CAST(quantity AS BIGINT), CAST(amount AS BIGINT), CAST(commission AS BIGINT), CAST(stamp_duty AS BIGINT), "
          "CAST(trade_time AS BIGINT)";
    {
        std::vector<long long> ids(kBatch), prices(kBatch), quantities(kBatch), amounts(kBatch), commissions(kBatch),
            stampDuties(kBatch), tradeTimes(kBatch);
        std::vector<int> types(kBatch);
        std::vector<std::string> codes(kBatch), names(kBatch);
        const auto resizeAll = [&] {
            for (auto *v : {&ids, &prices, &quantities, &amounts, &commissions, &stampDuties, &tradeTimes})
                v->resize(kBatch);
            types.resize(kBatch);
            codes.resize(kBatch);
            names.resize(kBatch);
        };
        // The details, read only when asked for.
        std::vector<long long> conditionIds(kBatch), stopLosses(kBatch), stopProfits(kBatch), createdAts(kBatch);
        std::vector<std::string> markets(kBatch), stocks(kBatch), remarks(kBatch), sources(kBatch),
            importKeys(kBatch);
        std::vector<soci::indicator> conditionInds(kBatch), remarkInds(kBatch), importKeyInds(kBatch);
        const auto resizeDetails = [&] {
            for (auto *v : {&conditionIds, &stopLosses, &stopProfits, &createdAts})
                v->resize(kBatch);
            for (auto *v : {&markets, &stocks, &remarks, &sources, &importKeys})
                v->resize(kBatch);
            for (auto *v : {&conditionInds, &remarkInds, &importKeyInds})
                v->resize(kBatch);
        };

        soci::statement st(sql);
        if (options.details) {
            st = (sql.prepare << std::string(kTradeColumns)
                                 + ", CAST(condition_id AS BIGINT), market_indicators, stock_indicators, "
                                   "CAST(stop_loss_price AS BIGINT), CAST(stop_profit_price AS BIGINT), remark, "
                                   "source, import_key, CAST(created_at AS BIGINT) FROM trades WHERE account_id = :a "
                                   "ORDER BY trade_time, id",
                  soci::use(accountId), soci::into(ids), soci::into(codes), soci::into(names), soci::into(types),
                  soci::into(prices), soci::into(quantities), soci::into(amounts), soci::into(commissions),
                  soci::into(stampDuties), soci::into(tradeTimes), soci::into(conditionIds, conditionInds),
                  soci::into(markets), soci::into(stocks), soci::into(stopLosses), soci::into(stopProfits),
                  soci::into(remarks, remarkInds), soci::into(sources), soci::into(importKeys, importKeyInds),
                  soci::into(createdAts));
        } else {
            st = (sql.prepare << std::string(kTradeColumns) + " FROM trades WHERE account_id = :a ORDER BY trade_time, id",
                  soci::use(accountId), soci::into(ids), soci::into(codes), soci::into(names), soci::into(types),
                  soci::into(prices), soci::into(quantities), soci::into(amounts), soci::into(commissions),
                  soci::into(stampDuties), soci::into(tradeTimes));
        }
        st.execute(false);
        while (st.fetch()) {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                ledger::Trade trade;
                trade.id = ids[i];
                trade.stockCode = std::move(codes[i]);
                trade.stockName = std::move(names[i]);
                trade.type = types[i] == 2 ? ledger::TradeType::Sell : ledger::TradeType::Buy;
                trade.price = prices[i];
                trade.quantity = quantities[i];
                trade.amount = amounts[i];
                trade.fee = commissions[i];
                trade.stampDuty = stampDuties[i];
                trade.tradeTime = tradeTimes[i];
                loaded.trades.push_back(std::move(trade));
                if (options.details) {
                    TradeDetails details;
                    if (conditionInds[i] == soci::i_ok)
                        details.conditionId = conditionIds[i];
                    details.marketIndicators = indicatorsFromJson(markets[i]);
                    details.stockIndicators = indicatorsFromJson(stocks[i]);
                    details.stopLossPrice = stopLosses[i];
                    details.stopProfitPrice = stopProfits[i];
                    if (remarkInds[i] == soci::i_ok)
                        details.remark = std::move(remarks[i]);
                    details.source = std::move(sources[i]);
                    if (importKeyInds[i] == soci::i_ok)
                        details.importKey = std::move(importKeys[i]);
                    details.createdAt = createdAts[i];
                    loaded.details.push_back(std::move(details));
                }
            }
            resizeAll();
            if (options.details)
                resizeDetails();
        }
    }

    {
        std::vector<long long> ids(kBatch), amounts(kBatch), fundTimes(kBatch);
        std::vector<int> types(kBatch);
        std::vector<std::string> remarks(kBatch);
        std::vector<soci::indicator> remarkInds(kBatch);
        soci::statement st = (sql.prepare << "SELECT CAST(id AS BIGINT), fund_type, CAST(amount AS BIGINT), "
                                             "CAST(fund_time AS BIGINT), remark FROM fund_transfers "
                                             "WHERE account_id = :a ORDER BY fund_time, id",
                              soci::use(accountId), soci::into(ids), soci::into(types), soci::into(amounts),
                              soci::into(fundTimes), soci::into(remarks, remarkInds));
        st.execute(false);
        while (st.fetch()) {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                ledger::Transfer transfer;
                transfer.id = ids[i];
                transfer.type = types[i] == 2 ? ledger::TransferType::Out : ledger::TransferType::In;
                transfer.amount = amounts[i];
                transfer.time = fundTimes[i];
                if (remarkInds[i] == soci::i_ok)
                    transfer.remark = std::move(remarks[i]);
                loaded.transfers.push_back(std::move(transfer));
            }
            for (auto *v : {&ids, &amounts, &fundTimes})
                v->resize(kBatch);
            types.resize(kBatch);
            remarks.resize(kBatch);
            remarkInds.resize(kBatch);
        }
    }

    if (options.prices && !loaded.trades.empty()) {
        std::vector<std::string> codes(kBatch);
        std::vector<int> dateKeys(kBatch);
        std::vector<long long> closes(kBatch), prevCloses(kBatch);
        soci::statement st
            = (sql.prepare << "SELECT code, date_key, CAST(close AS BIGINT), CAST(prev_close AS BIGINT) FROM daily_prices "
                              "WHERE code IN "
                              "(SELECT DISTINCT stock_code FROM trades WHERE account_id = :a) ORDER BY code, date_key",
               soci::use(accountId), soci::into(codes), soci::into(dateKeys), soci::into(closes),
               soci::into(prevCloses));
        st.execute(false);
        while (st.fetch()) {
            for (std::size_t i = 0; i < codes.size(); ++i)
                loaded.prices[codes[i]].push_back(ledger::DailyClose{dateKeys[i], closes[i], prevCloses[i]});
            codes.resize(kBatch);
            dateKeys.resize(kBatch);
            closes.resize(kBatch);
            prevCloses.resize(kBatch);
        }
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

std::string indicatorsToJson(const std::vector<std::string> &items)
{
    return nlohmann::json(items).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<std::string> indicatorsFromJson(const std::string &text)
{
    std::vector<std::string> items;
    // Most trades tick nothing: spare the parser the common empty list.
    if (text.empty() || text == "[]")
        return items;
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_array())
        return items;
    for (const auto &item : parsed)
        if (item.is_string())
            items.push_back(item.get<std::string>());
    return items;
}

} // namespace brindlow::service::ledgerapi
