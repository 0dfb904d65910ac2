// The buy/sell dialog's trade entry and the transfer dialog's cash movements: thousandths of a
// yuan on the wire, checked against the replayed account inside the transaction that books them.

#include "ApiError.h"
#include "Router.h"
#include "ledger/fees.h"
#include "ledger/validation.h"
#include "ledgerapi/Families.h"
#include "ledgerapi/LedgerCache.h"
#include "ledgerapi/LedgerCommon.h"
#include "ledgerapi/LedgerLoader.h"

namespace brindlow::service::ledgerapi {

namespace {

// This caps the length of fundRemark after it is read.
constexpr std::size_t kMaxFundRemarkChars = 200;

// The condition must be one of the user's own; its id is kept with the buy.
void requireOwnedCondition(soci::session &sql, std::int64_t userId, std::int64_t conditionId)
{
    // soci binds by reference, so the ids are copied into long long locals.
    long long found = 0;
    const long long id = conditionId;
    const long long user = userId;
    sql << "SELECT COUNT(*) FROM trade_conditions WHERE id = :id AND user_id = :u", soci::use(id), soci::use(user),
        soci::into(found);
    if (found == 0)
        throw ApiError(Code::badRequest, "交易条件不存在");
}

Reply buyOrSell(RequestContext &ctx)
{
    ServiceContext &service = ctx.service();
    const JsonBody &body = ctx.body();
    const std::int64_t accountId = body.requiredInteger("accountId");
    const ledger::StockCode code = readStockCode("stockCode", body.requiredText("stockCode", 32));
    // A missing or blank name is looked up later, inside the transaction.
    std::string stockName = trimmed(body.optionalText("stockName", kMaxStockNameChars).value_or(""));

    ledger::TradeDraft draft;
    draft.tradeType = int(body.requiredInteger("tradeType"));
    if (draft.tradeType != 1 && draft.tradeType != 2)
        throw ApiError::badField("tradeType", "应为1（买入）或2（卖出）");
    draft.price = requiredThousandths(body, "tradePrice");
    draft.quantity = body.requiredInteger("tradeQuantity");
    draft.amount = requiredThousandths(body, "tradeAmount");
    // An absent totalFee counts as 0. It is split into commission and stamp duty only once the
    // account's fee settings are read.
    const ledger::Money totalFee = optionalThousandths(body, "totalFee").value_or(0);
    if (totalFee < 0)
        throw ApiError::badField("totalFee", "不能为负数");
    draft.tradeTime = body.requiredInteger("tradeDate");

    TradeDetails details;
    // Absent stop prices are stored as 0.
    details.stopLossPrice = optionalThousandths(body, "stopLossPrice").value_or(0);
    details.stopProfitPrice = optionalThousandths(body, "stopProfitPrice").value_or(0);
    if (details.stopLossPrice < 0)
        throw ApiError::badField("stopLossPrice", "不能为负数");
    if (details.stopProfitPrice < 0)
        throw ApiError::badField("stopProfitPrice", "不能为负数");
    details.marketIndicators = readTextList(body, "marketIndicators");
    details.stockIndicators = readTextList(body, "stockIndicators");
    details.remark = body.optionalText("tradeRemark", kMaxRemarkChars).value_or("");
    details.conditionId = body.optionalInteger("conditionId");
    details.source = "entry";
    details.createdAt = service.clock.nowMillis();

    const ledger::Instant now = service.clock.nowMillis();
    const long long userId = ctx.user().id;
    LedgerPatch patch;
    const std::int64_t id = service.db.write([&](soci::session &sql) {
        // The version returned here is the one the bookings are read at and the one the patch
        // starts from.
        const std::int64_t version = lockAccount(service.db, sql, accountId);
        const AccountInfo account = requireWritableAccount(sql, userId, accountId);
        // The fee split needs the account's fee settings, so it runs inside the transaction.
        // Commission and stamp duty both come from the one total.
        const ledger::FeeBreakdown fees
            = ledger::splitTotalFee(totalFee, draft.amount, ledger::TradeType(draft.tradeType), account.fees);
        draft.fee = fees.commission;
        draft.stampDuty = fees.stampDuty;
        // Validation runs only after the fee fields are filled, because it checks the whole draft.
        require(ledger::validateTradeFields(draft, now));
        if (details.conditionId)
            requireOwnedCondition(sql, userId, *details.conditionId);
        // A name not given by the client is taken from stockNameOf. If that also finds none, the
        // request is refused.
        if (stockName.empty())
            stockName = stockNameOf(sql, code.code).value_or("");
        if (stockName.empty())
            throw ApiError::badField("stockName", "缺失");

        NewTrade row;
        row.accountId = accountId;
        row.trade.stockCode = code.code;
        row.trade.stockName = stockName;
        row.trade.type = ledger::TradeType(draft.tradeType);
        row.trade.price = draft.price;
        row.trade.quantity = draft.quantity;
        row.trade.amount = draft.amount;
        row.trade.fee = draft.fee;
        row.trade.stampDuty = draft.stampDuty;
        row.trade.tradeTime = draft.tradeTime;
        row.details = details;

        // Passing false asks for no trade details: only the booking state is needed for the check.
        // A cached replay at this version is reused when there is one.
        const auto bookings = service.ledgers.bookingsAt(sql, account, version, false);
        const LoadedLedger &loaded = *bookings;
        // The trade is checked as an addition to the current bookings. require throws on refusal
        // before anything is inserted.
        require(ledger::checkTradeChange(
            loaded.bookingState(), ledger::TradeChange{ledger::ChangeKind::Add, row.trade, 0}, ledger::Origin::Manual));
        const std::int64_t newId = insertTrade(sql, row);
        // The patch is read inside the transaction, so it carries the version after the insert and
        // the row as stored.
        patch = LedgerCache::preparePatch(sql, accountId, version, {newId}, {});
        return newId;
    });
    // The cache hears of the write only after write returns. If the transaction throws, no patch
    // is offered.
    service.ledgers.committed(std::move(patch));
    return Reply(id);
}

Reply transferInOut(RequestContext &ctx)
{
    ServiceContext &service = ctx.service();
    const JsonBody &body = ctx.body();
    const std::int64_t accountId = body.requiredInteger("accountId");
    const std::int64_t fundType = body.requiredInteger("fundType");
    if (fundType != 1 && fundType != 2)
        throw ApiError::badField("fundType", "应为1（转入）或2（转出）");
    ledger::Transfer transfer;
    transfer.type = ledger::TransferType(fundType);
    transfer.amount = requiredThousandths(body, "fundAmount");
    transfer.time = body.requiredInteger("fundDate");
    transfer.remark = trimmed(body.optionalText("fundRemark", kMaxFundRemarkChars).value_or(""));
    const ledger::Instant now = service.clock.nowMillis();
    // The transfer is validated before the transaction opens, since the check needs no account
    // data.
    require(ledger::validateTransferFields(int(fundType), transfer.amount, transfer.time, now));

    const long long userId = ctx.user().id;
    LedgerPatch patch;
    const std::int64_t id = service.db.write([&](soci::session &sql) {
        const std::int64_t version = lockAccount(service.db, sql, accountId);
        const AccountInfo account = requireWritableAccount(sql, userId, accountId);
        const auto bookings = service.ledgers.bookingsAt(sql, account, version, false);
        const LoadedLedger &loaded = *bookings;
        // The transfer is checked against the bookings at the locked version before it is
        // inserted.
        require(ledger::checkTransfer(loaded.bookingState(), transfer, ledger::Origin::Manual));
        // soci binds by reference, so the values are copied into long long and int locals.
        const long long account_ = accountId, amount = transfer.amount, time = transfer.time, createdAt = now;
        const int type = int(fundType);
        long long newId = 0;
        sql << "INSERT INTO fund_transfers (account_id, fund_type, amount, fund_time, remark, created_at) VALUES "
               "(:a, :t, :amount, :time, :remark, :c) RETURNING id",
            soci::use(account_), soci::use(type), soci::use(amount), soci::use(time), soci::use(transfer.remark),
            soci::use(createdAt), soci::into(newId);
        // The patch carries only the new transfer's id and no trades.
        patch = LedgerCache::preparePatch(sql, accountId, version, {}, {newId});
        return newId;
    });
    service.ledgers.committed(std::move(patch));
    return Reply(id);
}

} // namespace

// Both routes need a signed-in user. Account ownership is checked inside each handler.
void registerEntryRoutes(Router &router)
{
    router.post("/stock/trade/buyOrSell", Access::signedIn, buyOrSell);
    router.post("/stock/fund/transferInOut", Access::signedIn, transferInOut);
}

} // namespace brindlow::service::ledgerapi
