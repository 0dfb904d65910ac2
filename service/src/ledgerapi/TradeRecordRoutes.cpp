// The trade-record pages' family: one account's trades in yuan, page by page, single records
// created, edited and deleted by hand, and the spreadsheet export with its download.

#include "ApiError.h"
#include "Log.h"
#include "Router.h"
#include "ledger/fees.h"
#include "ledger/money.h"
#include "ledger/time.h"
#include "ledger/validation.h"
#include "ledgerapi/Families.h"
#include "ledgerapi/LedgerCache.h"
#include "ledgerapi/LedgerCommon.h"
#include "ledgerapi/LedgerLoader.h"
#include "ledgerapi/RawRoute.h"
#include "ledgerapi/TradeExport.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sodium.h>
#include <sstream>

namespace brindlow::service::ledgerapi {

namespace {

constexpr const char *kTradeNotFound = "交易记录不存在";
// Default and upper limit of the list's pageSize query parameter.
constexpr int kPageSize = 20;
constexpr int kMaxPageSize = 100;
// Bounds far outside any stored trade_time, so an unset date lets every row pass both the >= and
// the < test.
constexpr long long kFarPast = -(1LL << 62);
constexpr long long kFarFuture = 1LL << 62;
const char *const kBuyText = "买入";
const char *const kSellText = "卖出";

// Builds the JSON of one trade for the list, create and edit answers: money goes through toYuan,
// tradeType is sent as its text, and a missing remark becomes JSON null rather than an empty
// string.
nlohmann::json tradeModel(std::int64_t accountId, const ledger::Trade &t, const std::optional<std::string> &remark)
{
    const ledger::Money cash = ledger::tradeCashFlow(t);
    return {{"id", t.id},
            {"accountId", accountId},
            {"stockCode", t.stockCode},
            {"stockName", t.stockName},
            {"tradeType", t.type == ledger::TradeType::Buy ? kBuyText : kSellText},
            {"price", ledger::toYuan(t.price)},
            {"quantity", t.quantity},
            {"amount", ledger::toYuan(t.amount)},
            {"fee", ledger::toYuan(t.fee)},
            {"stampDuty", ledger::toYuan(t.stampDuty)},
            // What the trade cost (a buy, fees included) or brought in (a sell, fees deducted).
            {"totalCost", ledger::toYuan(cash < 0 ? -cash : cash)},
            {"tradeDate", shanghaiDateTimeText(t.tradeTime)},
            {"remark", remark ? nlohmann::json(*remark) : nlohmann::json()}};
}

// Accepts tradeType as the buy or sell text, trimmed, or as the integer 1 or 2, which is cast
// straight to TradeType. A missing field, any other value and any other JSON type all end in the
// same badField error.
ledger::TradeType readTradeTypeText(const JsonBody &body)
{
    const auto &json = body.json();
    const auto it = json.find("tradeType");
    if (it != json.end() && it->is_string()) {
        const std::string text = trimmed(it->get<std::string>());
        if (text == kBuyText)
            return ledger::TradeType::Buy;
        if (text == kSellText)
            return ledger::TradeType::Sell;
    } else if (it != json.end() && it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value == 1 || value == 2)
            return ledger::TradeType(value);
    }
    throw ApiError::badField("tradeType", "应为“买入”或“卖出”");
}

ledger::Instant readTradeDate(const JsonBody &body)
{
    // The text is capped at 32 characters and read as Shanghai local time; anything
    // parseShanghaiDateTime rejects becomes a badField error.
    const std::string text = trimmed(body.requiredText("tradeDate", 32));
    const auto instant = parseShanghaiDateTime(text);
    if (!instant)
        throw ApiError::badField("tradeDate", "应为 yyyy-MM-dd HH:mm 格式的日期时间");
    return *instant;
}

// The owner's trade and its account; another user's trade reads as missing.
std::int64_t accountOfTrade(soci::session &sql, std::int64_t userId, std::int64_t tradeId)
{
    long long accountId = 0;
    const long long id = tradeId, user = userId;
    soci::indicator ind = soci::i_null;
    sql << "SELECT t.account_id FROM trades t JOIN accounts a ON a.id = t.account_id "
           "WHERE t.id = :id AND a.user_id = :u",
        soci::use(id), soci::use(user), soci::into(accountId, ind);
    // got_data is false when the join finds no row, and the indicator check also turns a null
    // account_id into the same not-found error.
    if (!sql.got_data() || ind != soci::i_ok)
        throw ApiError(Code::badRequest, kTradeNotFound);
    return accountId;
}

// A linear search by id. The position is returned rather than the trade because editTrade reads
// the details at the same index through detailsAt.
std::size_t indexOfTrade(const LoadedLedger &loaded, std::int64_t tradeId)
{
    for (std::size_t i = 0; i < loaded.trades.size(); ++i)
        if (loaded.trades[i].id == tradeId)
            return i;
    throw ApiError(Code::badRequest, kTradeNotFound);
}

void checkAmountFits(ledger::Money price, ledger::Quantity quantity)
{
    // Rejects a price and quantity whose product would exceed the Money maximum divided by 1000.
    // Dividing the maximum first keeps the test itself from overflowing. For example, with
    // quantity 1000 the price may be at most max / 1,000,000. A zero or negative value skips the
    // test, which also avoids dividing by zero; this check does not reject such values.
    if (price > 0 && quantity > 0 && price > std::numeric_limits<ledger::Money>::max() / 1000 / quantity)
        throw ApiError::badField("quantity", "金额过大");
}

// Filters of the list and the export, as bound values of one fixed statement.
struct TradeFilter
{
    long long accountId = 0;
    std::string exactCode; // empty: any
    std::string namePattern; // empty: any
    long long from = kFarPast;
    long long to = kFarFuture; // exclusive
    int type = 0; // 0: both

    // Each placeholder occurs once, so a value tested twice gets two names (c1/c2, p1 to p3,
    // y1/y2). soci binds the use() arguments in placeholder order, so every caller must pass
    // accountId, exactCode twice, namePattern three times, from, to and type twice in exactly that
    // order. The empty-string and zero tests switch a filter off inside SQL, so the statement text
    // never changes.
    static constexpr const char *where = " WHERE account_id = :a AND (:c1 = '' OR stock_code = :c2) "
                                         "AND (:p1 = '' OR stock_code LIKE :p2 ESCAPE '\\' OR stock_name LIKE :p3 "
                                         "ESCAPE '\\') AND trade_time >= :f AND trade_time < :t "
                                         "AND (:y1 = 0 OR trade_type = :y2)";
};

// Puts a backslash before each %, _ and backslash, so the LIKE clauses declared with that escape
// character match them literally; for example 60_1 becomes 60\_1.
std::string likeEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Turns optional yyyy-MM-dd days into the filter's half-open range. The start day's midnight is
// included, and the end day is moved to the start of the following day, so trades on the end day
// itself are kept. Blank or absent values leave the far bounds in place. An end before the start
// yields no rows.
void readDateRange(TradeFilter &filter, const std::optional<std::string> &start, const std::optional<std::string> &end)
{
    const std::string startText = trimmed(start.value_or(""));
    const std::string endText = trimmed(end.value_or(""));
    if (!startText.empty()) {
        const auto day = parseDay(startText);
        if (!day)
            throw ApiError::badField("startDate", "应为 yyyy-MM-dd 格式的日期");
        filter.from = ledger::startOfDay(*day);
    }
    if (!endText.empty()) {
        const auto day = parseDay(endText);
        if (!day)
            throw ApiError::badField("endDate", "应为 yyyy-MM-dd 格式的日期");
        filter.to = ledger::startOfDay(*day + 1);
    }
}

struct TradeRow
{
    ledger::Trade trade;
    std::optional<std::string> remark;
};

// Runs the filtered SELECT with the caller's ORDER BY text and paging. order is spliced into the
// SQL text, so it must be a literal from code, as both callers pass. The into() variables are
// refilled on each fetch and copied into a fresh TradeRow. A stored trade_type of 2 reads as Sell
// and any other value reads as Buy.
std::vector<TradeRow> selectTrades(soci::session &sql, const TradeFilter &filter, const char *order, int limit,
                                   long long offset)
{
    std::vector<TradeRow> rows;
    long long id = 0, price = 0, quantity = 0, amount = 0, commission = 0, stampDuty = 0, tradeTime = 0;
    int type = 0;
    std::string code, name, remark;
    soci::indicator remarkInd = soci::i_null;
    soci::statement st
        = (sql.prepare << std::string("SELECT id, stock_code, stock_name, trade_type, price, quantity, amount, "
                                      "commission, stamp_duty, trade_time, remark FROM trades")
                   + TradeFilter::where + order + " LIMIT :lim OFFSET :off",
           soci::use(filter.accountId), soci::use(filter.exactCode), soci::use(filter.exactCode),
           soci::use(filter.namePattern), soci::use(filter.namePattern), soci::use(filter.namePattern),
           soci::use(filter.from), soci::use(filter.to), soci::use(filter.type), soci::use(filter.type),
           soci::use(limit), soci::use(offset), soci::into(id), soci::into(code), soci::into(name), soci::into(type),
           soci::into(price), soci::into(quantity), soci::into(amount), soci::into(commission), soci::into(stampDuty),
           soci::into(tradeTime), soci::into(remark, remarkInd));
    st.execute();
    while (st.fetch()) {
        TradeRow row;
        row.trade.id = id;
        row.trade.stockCode = code;
        row.trade.stockName = name;
        row.trade.type = type == 2 ? ledger::TradeType::Sell : ledger::TradeType::Buy;
        row.trade.price = price;
        row.trade.quantity = quantity;
        row.trade.amount = amount;
        row.trade.fee = commission;
        row.trade.stampDuty = stampDuty;
        row.trade.tradeTime = tradeTime;
        // The indicator is updated on each fetch, so a null remark leaves the optional empty even
        // when an earlier row had a remark.
        if (remarkInd == soci::i_ok)
            row.remark = remark;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Uses the same WHERE text and binding order as selectTrades but has no LIMIT, so the list's total
// counts every matching row, not only the current page.
long long countTrades(soci::session &sql, const TradeFilter &filter)
{
    long long total = 0;
    sql << std::string("SELECT COUNT(*) FROM trades") + TradeFilter::where, soci::use(filter.accountId),
        soci::use(filter.exactCode), soci::use(filter.exactCode), soci::use(filter.namePattern),
        soci::use(filter.namePattern), soci::use(filter.namePattern), soci::use(filter.from), soci::use(filter.to),
        soci::use(filter.type), soci::use(filter.type), soci::into(total);
    return total;
}

// Answers the list through a raw route. The query is parsed and validated before any database
// work; the ownership check, the page of rows and the total then run in one read.
void listTrades(ServiceContext &service, const httplib::Request &request, httplib::Response &response,
                const UserRow &user)
{
    TradeFilter filter;
    filter.accountId = accountIdFromQuery(request);
    const std::string code = trimmed(optionalQueryText(request, "stockCode", 32).value_or(""));
    if (!code.empty()) {
        // A full code in any spelling matches exactly; anything else is a code prefix or part of
        // the name.
        if (auto parsed = ledger::normalizeStockCode(code); parsed.value && code.size() >= 6)
            filter.exactCode = parsed.value->code;
        else
            filter.namePattern = likeEscaped(code);
    }
    // The start and end dates follow the same rules as the export.
    readDateRange(filter, optionalQueryText(request, "startDate", 32), optionalQueryText(request, "endDate", 32));
    const std::string type = trimmed(optionalQueryText(request, "tradeType", 8).value_or(""));
    // tradeType accepts the text or "1"/"2"; an empty value means both types.
    if (type == kBuyText || type == "1")
        filter.type = 1;
    else if (type == kSellText || type == "2")
        filter.type = 2;
    else if (!type.empty())
        throw ApiError::badField("tradeType", "应为“买入”或“卖出”");
    // page and pageSize default to 1 and kPageSize. Page 3 with pageSize 20 gives offset 40, so
    // rows 40 to 59 are read.
    const long long page = optionalIntegerFromQuery(request, "page").value_or(1);
    const long long pageSize = optionalIntegerFromQuery(request, "pageSize").value_or(kPageSize);
    // The page ceiling keeps the offset (page - 1) * pageSize at most 99,999,900 when pageSize is
    // 100.
    if (page < 1 || page > 1'000'000)
        throw ApiError::badField("page", "应为不小于1的整数");
    if (pageSize < 1 || pageSize > kMaxPageSize)
        throw ApiError::badField("pageSize", "应为1到" + std::to_string(kMaxPageSize) + "之间的整数");

    nlohmann::json answer = service.db.read([&](soci::session &sql) {
        // Ownership is checked before any trade is selected, so another user's account id fails
        // before rows are read.
        requireOwnedAccount(sql, user.id, filter.accountId);
        // Part of a code or of a name, as the user typed it.
        TradeFilter bound = filter;
        // The wildcards are added to a copy after escaping, so these % signs stay wildcards while
        // any the user typed match literally.
        if (!bound.namePattern.empty())
            bound.namePattern = "%" + bound.namePattern + "%";
        const auto rows
            = selectTrades(sql, bound, " ORDER BY trade_time DESC, id DESC", int(pageSize), (page - 1) * pageSize);
        nlohmann::json data = nlohmann::json::array();
        for (const TradeRow &row : rows)
            data.push_back(tradeModel(filter.accountId, row.trade, row.remark));
        nlohmann::json env = envelope(Code::ok, Msg::ok, std::move(data));
        // The count uses the same bound filter as the page, so total and rows agree. total sits
        // beside the data array in the envelope.
        env["total"] = countTrades(sql, bound);
        return env;
    });
    answerEnvelope(response, answer);
}

// Creates one manual trade. Every field is read and checked before the write transaction. Inside
// it the account is locked, the account's fee settings fix commission and stamp duty, and the
// change is checked against the current bookings before the insert.
Reply createTrade(RequestContext &ctx)
{
    ServiceContext &service = ctx.service();
    const JsonBody &body = ctx.body();
    const std::int64_t accountId = body.requiredInteger("accountId");
    const ledger::StockCode code = readStockCode("stockCode", body.requiredText("stockCode", 32));
    std::string stockName = trimmed(body.optionalText("stockName", kMaxStockNameChars).value_or(""));
    const ledger::TradeType type = readTradeTypeText(body);
    const ledger::Money price = requiredYuan(body, "price");
    const ledger::Quantity quantity = body.requiredInteger("quantity");
    // This check runs before price * quantity is computed inside the transaction.
    checkAmountFits(price, quantity);
    const ledger::Instant tradeTime = readTradeDate(body);
    const auto remark = body.optionalText("remark", kMaxRemarkChars);
    const ledger::Instant now = service.clock.nowMillis();
    const long long userId = ctx.user().id;

    LedgerPatch patch;
    const nlohmann::json created = service.db.write([&](soci::session &sql) {
        // The account is locked first, and the version it returns is the one the bookings and the
        // cache patch below are taken at.
        const std::int64_t version = lockAccount(service.db, sql, accountId);
        const AccountInfo account = requireWritableAccount(sql, userId, accountId);
        // A blank stockName falls back to the stored name of the normalized code; if neither
        // exists, the field is reported as missing.
        if (stockName.empty())
            stockName = stockNameOf(sql, code.code).value_or("");
        if (stockName.empty())
            throw ApiError::badField("stockName", "缺失");
        NewTrade row;
        row.accountId = accountId;
        row.trade.stockCode = code.code;
        row.trade.stockName = stockName;
        row.trade.type = type;
        row.trade.price = price;
        row.trade.quantity = quantity;
        // amount is always price * quantity here; checkAmountFits has already bounded this product
        // for positive inputs.
        row.trade.amount = price * quantity;
        const ledger::FeeBreakdown fees = ledger::calculateFee(row.trade.amount, type, account.fees);
        row.trade.fee = fees.commission;
        row.trade.stampDuty = fees.stampDuty;
        row.trade.tradeTime = tradeTime;
        require(ledger::validateTradeFields(ledger::TradeDraft{int(type), price, quantity, row.trade.amount,
                                                               row.trade.fee, row.trade.stampDuty, tradeTime},
                                            now));
        row.details.remark = remark;
        row.details.source = "record";
        row.details.createdAt = now;
        const auto bookings = service.ledgers.bookingsAt(sql, account, version, false);
        const LoadedLedger &loaded = *bookings;
        // The new trade is checked against the booking state loaded before the insert, with
        // tradeId 0 because no id exists yet; the result goes through require.
        require(ledger::checkTradeChange(
            loaded.bookingState(), ledger::TradeChange{ledger::ChangeKind::Add, row.trade, 0}, ledger::Origin::Manual));
        // The id comes from the insert, so the returned model and the cache patch both carry the
        // stored id.
        row.trade.id = insertTrade(sql, row);
        patch = LedgerCache::preparePatch(sql, accountId, version, {row.trade.id}, {});
        return tradeModel(accountId, row.trade, remark);
    });
    // The patch is prepared inside the transaction but handed to the cache only after write
    // returns. If anything in the lambda throws, committed is never reached and the cache stays as
    // it was.
    service.ledgers.committed(std::move(patch));
    return Reply(created);
}

// Changes only price, quantity, trade time and remark of one trade; code, name and type stay as
// stored. The same order as create follows, apart from the account lookup below.
Reply editTrade(RequestContext &ctx)
{
    ServiceContext &service = ctx.service();
    const std::int64_t tradeId = integerFromQuery(ctx.request(), "id");
    const JsonBody &body = ctx.body();
    const ledger::Money price = requiredYuan(body, "price");
    const ledger::Quantity quantity = body.requiredInteger("quantity");
    checkAmountFits(price, quantity);
    const ledger::Instant tradeTime = readTradeDate(body);
    const auto remark = body.optionalText("remark", kMaxRemarkChars);
    const ledger::Instant now = service.clock.nowMillis();
    const long long userId = ctx.user().id;

    LedgerPatch patch;
    const nlohmann::json edited = service.db.write([&](soci::session &sql) {
        // The account is found from the trade before locking, because lockAccount needs the
        // account id.
        const std::int64_t accountId = accountOfTrade(sql, userId, tradeId);
        const std::int64_t version = lockAccount(service.db, sql, accountId);
        const AccountInfo account = requireWritableAccount(sql, userId, accountId);
        const auto bookings = service.ledgers.bookingsAt(sql, account, version, true);
        const LoadedLedger &loaded = *bookings;
        const std::size_t index = indexOfTrade(loaded, tradeId);
        ledger::Trade trade = loaded.trades[index];
        // The stored price and quantity are compared before they are overwritten just below.
        const bool amountChanged = trade.price != price || trade.quantity != quantity;
        trade.price = price;
        trade.quantity = quantity;
        trade.amount = price * quantity;
        trade.tradeTime = tradeTime;
        // Fees follow a changed amount; an edit of the date or the remark keeps the fees that
        // were booked (they may have been typed from the broker's note).
        if (amountChanged) {
            const ledger::FeeBreakdown fees = ledger::calculateFee(trade.amount, trade.type, account.fees);
            trade.fee = fees.commission;
            trade.stampDuty = fees.stampDuty;
        }
        require(
            ledger::validateTradeFields(ledger::TradeDraft{int(trade.type), trade.price, trade.quantity, trade.amount,
                                                           trade.fee, trade.stampDuty, trade.tradeTime},
                                        now));
        // A trade whose details record the import source is checked as Imported, and every other
        // trade as Manual.
        const ledger::Origin origin
            = loaded.detailsAt(index).source == "import" ? ledger::Origin::Imported : ledger::Origin::Manual;
        require(ledger::checkTradeChange(loaded.bookingState(), ledger::TradeChange{ledger::ChangeKind::Edit, trade, 0},
                                         origin));
        const long long p = trade.price, q = trade.quantity, a = trade.amount, f = trade.fee, d = trade.stampDuty,
                        t = trade.tradeTime, id = trade.id;
        const std::string remarkText = remark.value_or("");
        // An absent remark is bound as NULL, so an edit that omits remark clears the stored one
        // rather than keeping it.
        soci::indicator remarkInd = remark ? soci::i_ok : soci::i_null;
        sql << "UPDATE trades SET price = :p, quantity = :q, amount = :a, commission = :f, stamp_duty = :d, "
               "trade_time = :t, remark = :r WHERE id = :id",
            soci::use(p), soci::use(q), soci::use(a), soci::use(f), soci::use(d), soci::use(t),
            soci::use(remarkText, remarkInd), soci::use(id);
        patch = LedgerCache::preparePatch(sql, accountId, version, {trade.id}, {});
        return tradeModel(accountId, trade, remark);
    });
    service.ledgers.committed(std::move(patch));
    return Reply(edited);
}

// Deletes one trade by the id in the query string, under the same lock, check and cache-patch
// order as create and edit.
Reply deleteTrade(RequestContext &ctx)
{
    ServiceContext &service = ctx.service();
    const std::int64_t tradeId = integerFromQuery(ctx.request(), "id");
    const long long userId = ctx.user().id;
    LedgerPatch patch;
    service.db.write([&](soci::session &sql) {
        const std::int64_t accountId = accountOfTrade(sql, userId, tradeId);
        const std::int64_t version = lockAccount(service.db, sql, accountId);
        const AccountInfo account = requireWritableAccount(sql, userId, accountId);
        const auto bookings = service.ledgers.bookingsAt(sql, account, version, false);
        const LoadedLedger &loaded = *bookings;
        // Called only for its not-found error, which confirms the trade is in the loaded ledger
        // before the change check.
        indexOfTrade(loaded, tradeId);
        ledger::TradeChange change;
        change.kind = ledger::ChangeKind::Delete;
        change.tradeId = tradeId;
        require(ledger::checkTradeChange(loaded.bookingState(), change, ledger::Origin::Manual));
        const long long id = tradeId;
        sql << "DELETE FROM trades WHERE id = :id", soci::use(id);
        // The deleted id goes into the same list that create and edit use for their changed trade.
        patch = LedgerCache::preparePatch(sql, accountId, version, {tradeId}, {});
    });
    service.ledgers.committed(std::move(patch));
    return Reply(nullptr, "删除成功");
}

// Returns 32 lowercase hex digits from 16 random bytes, high nibble first; a byte 0xa7 gives "a7".
// This is exactly the shape the download route's pattern accepts.
std::string randomFileStem()
{
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Exports are kept for a day; older ones of the user go when the next one is written.
void removeOldExports(const std::filesystem::path &dir)
{
    std::error_code ec;
    const auto cutoff = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    // Errors from listing the directory and from the per-file checks land in error codes instead
    // of being thrown. Only regular files whose last write is more than 24 hours old are removed.
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && entry.last_write_time(ignored) < cutoff)
            std::filesystem::remove(entry.path(), ignored);
    }
}

// Exports every trade of an owned account within the optional date range, oldest first, to a new
// xlsx file under the user's own directory. The answer is its download path. Only accountId and
// the dates filter the rows here; the list's code, name and type filters are not read.
Reply exportTrades(RequestContext &ctx, const std::string &dataDir)
{
    ServiceContext &service = ctx.service();
    const JsonBody &body = ctx.body();
    TradeFilter filter;
    filter.accountId = body.requiredInteger("accountId");
    readDateRange(filter, body.optionalText("startDate", 32), body.optionalText("endDate", 32));
    const long long userId = ctx.user().id;
    std::string accountName;
    const std::vector<TradeRow> rows = service.db.read([&](soci::session &sql) {
        accountName = requireOwnedAccount(sql, userId, filter.accountId).accountName;
        // INT_MAX as the limit with offset 0 takes every matching row.
        return selectTrades(sql, filter, " ORDER BY trade_time, id", std::numeric_limits<int>::max(), 0);
    });
    std::vector<ExportRow> exportRows;
    exportRows.reserve(rows.size());
    for (const TradeRow &row : rows)
        exportRows.push_back(ExportRow{row.trade, row.remark.value_or("")});

    // The file name is ours alone; nothing of the request goes into the path.
    const std::filesystem::path dir = std::filesystem::path(dataDir) / "exports" / std::to_string(userId);
    // This overload of create_directories throws when the directory cannot be made, failing the
    // request before any file is written.
    std::filesystem::create_directories(dir);
    // Cleanup runs before the write, so the new file is never among the files removed.
    removeOldExports(dir);
    const std::string name = randomFileStem() + ".xlsx";
    if (!writeTradesXlsx((dir / name).string(), accountName, exportRows))
        throw std::runtime_error("cannot write the export " + (dir / name).string());
    return Reply("/api-trade/exports/" + name, "导出成功");
}

void downloadExport(const std::string &dataDir, const httplib::Request &request, httplib::Response &response,
                    const UserRow &user)
{
    // matches[1] is the capture of the route pattern, so name is always 32 hex digits plus .xlsx
    // and cannot leave the directory. The directory is the signed-in user's own, so another user's
    // file name finds nothing.
    const std::string name = request.matches[1];
    const std::filesystem::path path = std::filesystem::path(dataDir) / "exports" / std::to_string(user.id) / name;
    std::ifstream in(path, std::ios::binary);
    // A missing file, whether expired or never written, is answered with the not-found envelope
    // and status 404.
    if (!in) {
        answerEnvelope(response, envelope(Code::notFound, "导出文件不存在或已过期"));
        response.status = 404;
        return;
    }
    std::ostringstream content;
    content << in.rdbuf();
    response.status = 200;
    // The download is always offered as trades.xlsx, whatever random name the file has on disk.
    response.set_header("Content-Disposition", "attachment; filename=\"trades.xlsx\"");
    response.set_content(content.str(), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    currentEnvelopeCode() = Code::ok;
}

} // namespace

// Listing and downloading are raw httplib GET routes wrapped by signedInRawRoute; create, edit,
// delete and export go through the router with signed-in access. dataDir is captured by copy but
// service by reference, so service must outlive the server.
void registerTradeRecordRoutes(Router &router, httplib::Server &http, ServiceContext &service,
                               const std::string &dataDir)
{
    http.Get("/api-trade/stock/trade/list",
             signedInRawRoute(service,
                              [&service](const httplib::Request &request, httplib::Response &response,
                                         const UserRow &user) { listTrades(service, request, response, user); }));
    router.post("/stock/trade/create", Access::signedIn, createTrade);
    router.put("/stock/trade/edit", Access::signedIn, editTrade);
    router.del("/stock/trade/delete", Access::signedIn, deleteTrade);
    router.post("/stock/trade/export", Access::signedIn,
                [dataDir](RequestContext &ctx) { return exportTrades(ctx, dataDir); });
    http.Get(R"(/api-trade/exports/([0-9a-f]{32}\.xlsx))",
             signedInRawRoute(service,
                              [dataDir](const httplib::Request &request, httplib::Response &response,
                                        const UserRow &user) { downloadExport(dataDir, request, response, user); }));
}

} // namespace brindlow::service::ledgerapi
