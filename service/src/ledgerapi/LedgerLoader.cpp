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
              createTime = 0;
    int status = 1, accountType = 1;
    std::string name;
    const long long key = accountId;
    soci::statement st = (sql.prepare << "SELECT id, user_id, account_name, initial_fund, commission_rate, "
                                         "min_commission, stamp_duty_rate, status, account_type, create_time "
                                         "FROM accounts WHERE id = :id",
                          soci::use(key), soci::into(id), soci::into(userId), soci::into(name), soci::into(initialFund),
                          soci::into(commissionRate), soci::into(minCommission), soci::into(stampDutyRate),
                          soci::into(status), soci::into(accountType), soci::into(createTime));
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

    {
        long long id = 0, price = 0, quantity = 0, amount = 0, commission = 0, stampDuty = 0, tradeTime = 0,
                  conditionId = 0, stopLoss = 0, stopProfit = 0, createdAt = 0;
        int type = 0;
        std::string code, name, market, stock, remark, source, importKey;
        soci::indicator conditionInd = soci::i_null, remarkInd = soci::i_null, importKeyInd = soci::i_null;
        soci::statement st
            = (sql.prepare << "SELECT id, stock_code, stock_name, trade_type, price, quantity, amount, commission, "
                              "stamp_duty, trade_time, condition_id, market_indicators, stock_indicators, "
                              "stop_loss_price, stop_profit_price, remark, source, import_key, created_at "
                              "FROM trades WHERE account_id = :a ORDER BY trade_time, id",
               soci::use(accountId), soci::into(id), soci::into(code), soci::into(name), soci::into(type),
               soci::into(price), soci::into(quantity), soci::into(amount), soci::into(commission),
               soci::into(stampDuty), soci::into(tradeTime), soci::into(conditionId, conditionInd), soci::into(market),
               soci::into(stock), soci::into(stopLoss), soci::into(stopProfit), soci::into(remark, remarkInd),
               soci::into(source), soci::into(importKey, importKeyInd), soci::into(createdAt));
        st.execute();
        while (st.fetch()) {
            ledger::Trade trade;
            trade.id = id;
            trade.stockCode = code;
            trade.stockName = name;
            trade.type = type == 2 ? ledger::TradeType::Sell : ledger::TradeType::Buy;
            trade.price = price;
            trade.quantity = quantity;
            trade.amount = amount;
            trade.fee = commission;
            trade.stampDuty = stampDuty;
            trade.tradeTime = tradeTime;
            loaded.trades.push_back(std::move(trade));
            if (options.details) {
                TradeDetails details;
                if (conditionInd == soci::i_ok)
                    details.conditionId = conditionId;
                details.marketIndicators = indicatorsFromJson(market);
                details.stockIndicators = indicatorsFromJson(stock);
                details.stopLossPrice = stopLoss;
                details.stopProfitPrice = stopProfit;
                if (remarkInd == soci::i_ok)
                    details.remark = remark;
                details.source = source;
                if (importKeyInd == soci::i_ok)
                    details.importKey = importKey;
                details.createdAt = createdAt;
                loaded.details.push_back(std::move(details));
            }
            conditionInd = remarkInd = importKeyInd = soci::i_null;
        }
    }

    {
        long long id = 0, amount = 0, fundTime = 0;
        int type = 0;
        std::string remark;
        soci::statement st = (sql.prepare << "SELECT id, fund_type, amount, fund_time, remark FROM fund_transfers "
                                             "WHERE account_id = :a ORDER BY fund_time, id",
                              soci::use(accountId), soci::into(id), soci::into(type), soci::into(amount),
                              soci::into(fundTime), soci::into(remark));
        st.execute();
        while (st.fetch()) {
            ledger::Transfer transfer;
            transfer.id = id;
            transfer.type = type == 2 ? ledger::TransferType::Out : ledger::TransferType::In;
            transfer.amount = amount;
            transfer.time = fundTime;
            transfer.remark = remark;
            loaded.transfers.push_back(std::move(transfer));
        }
    }

    if (options.prices && !loaded.trades.empty()) {
        std::string code;
        int dateKey = 0;
        long long close = 0, prevClose = 0;
        soci::statement st
            = (sql.prepare << "SELECT code, date_key, close, prev_close FROM daily_prices WHERE code IN "
                              "(SELECT DISTINCT stock_code FROM trades WHERE account_id = :a) ORDER BY code, date_key",
               soci::use(accountId), soci::into(code), soci::into(dateKey), soci::into(close), soci::into(prevClose));
        st.execute();
        while (st.fetch())
            loaded.prices[code].push_back(ledger::DailyClose{dateKey, close, prevClose});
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
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_array())
        return items;
    for (const auto &item : parsed)
        if (item.is_string())
            items.push_back(item.get<std::string>());
    return items;
}

} // namespace brindlow::service::ledgerapi
