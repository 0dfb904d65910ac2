/*
 * Answers the stock endpoints: searching by code or name, the latest known price of a code, the
 * fee an account would pay for an amount, and the stocks an account holds. Each handler reads
 * through service.db.read, and the account-scoped ones first check ownership with
 * requireOwnedAccount, so another user's account is refused like a missing one. Holdings come from
 * the ledger snapshot held by service.ledgers rather than from a fresh load of the bookings.
 */
#include "ApiError.h"
#include "Router.h"
#include "ledger/fees.h"
#include "ledgerapi/Families.h"
#include "ledgerapi/LedgerCommon.h"
#include "ledgerapi/LedgerCache.h"
#include "ledgerapi/LedgerLoader.h"

namespace brindlow::service::ledgerapi {

namespace {

constexpr std::size_t kMaxSearchChars = 32;
constexpr int kMaxSearchHits = 20;

// Maps the exchange to 1 for Shanghai, 2 for Shenzhen and 3 for Beijing; a code that cannot be
// classified answers 0.
int marketType(const std::string &code)
{
    const auto classified = ledger::classifyStockCode(code);
    if (!classified)
        return 0;
    switch (classified->exchange) {
    case ledger::Exchange::Shanghai:
        return 1;
    case ledger::Exchange::Shenzhen:
        return 2;
    case ledger::Exchange::Beijing:
        return 3;
    }
    // Reached only for an exchange value the switch does not list.
    return 0;
}

// LIKE patterns take the user's text literally.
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

bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

Reply search(RequestContext &ctx)
{
    ServiceContext &service = ctx.service();
    const auto accountId = optionalIntegerFromQuery(ctx.request(), "accountId");
    const std::string text = trimmed(optionalQueryText(ctx.request(), "stockStr", kMaxSearchChars).value_or(""));
    return service.db.read([&](soci::session &sql) {
        // The account is optional and only checked for ownership; the search itself covers every
        // stock.
        if (accountId)
            requireOwnedAccount(sql, ctx.user().id, *accountId);
        nlohmann::json hits = nlohmann::json::array();
        // Empty or all-space text answers an empty list without querying.
        if (text.empty())
            return Reply(hits);
        // Digits are a code prefix; a full code in any spelling (SH600519, 600519.SH) finds its
        // stock; anything else is looked for in the names.
        std::string codePrefix;
        // Up to six digits match as a code prefix, so "600" finds every code starting with 600;
        // longer or spelled-out codes must parse in full.
        if (allDigits(text) && text.size() <= 6)
            codePrefix = text;
        else if (auto parsed = ledger::normalizeStockCode(text); parsed.value)
            codePrefix = parsed.value->code;
        // An empty code pattern switches the code branch off through the :cp2 <> '' test, so only
        // names are matched.
        const std::string codePattern = codePrefix.empty() ? std::string() : likeEscaped(codePrefix) + "%";
        // Names are always searched, so digits can also match inside a name.
        const std::string namePattern = "%" + likeEscaped(text) + "%";
        const int limit = kMaxSearchHits;
        std::string code, name, industry;
        soci::indicator industryInd = soci::i_null;
        // The same pattern is bound twice because each named placeholder is used once; the result
        // is at most kMaxSearchHits rows in code order.
        soci::statement st = (sql.prepare << "SELECT code, name, industry FROM stocks WHERE "
                                             "(code LIKE :cp ESCAPE '\\' AND :cp2 <> '') OR name LIKE :np ESCAPE '\\' "
                                             "ORDER BY code LIMIT :lim",
                              soci::use(codePattern), soci::use(codePattern), soci::use(namePattern), soci::use(limit),
                              soci::into(code), soci::into(name), soci::into(industry, industryInd));
        st.execute();
        while (st.fetch()) {
            const int market = marketType(code);
            const char *prefix = market == 1 ? "SH" : market == 2 ? "SZ" : market == 3 ? "BJ" : "";
            // The numeric value of the code serves as the hit's id.
            hits.push_back({{"id", std::stoll(code)},
                            {"stockCode", code},
                            {"stockSymbol", prefix + code},
                            {"stockName", name},
                            {"marketType", market},
                            {"industry", industryInd == soci::i_ok ? nlohmann::json(industry) : nlohmann::json()}});
        }
        return Reply(hits);
    });
}

Reply latestPrice(RequestContext &ctx)
{
    ServiceContext &service = ctx.service();
    const ledger::StockCode code
        = readStockCode("stockCode", optionalQueryText(ctx.request(), "stockCode", kMaxSearchChars).value_or(""));
    return service.db.read([&](soci::session &sql) {
        long long price = 0;
        soci::indicator ind = soci::i_null;
        // The newest date_key wins.
        sql << "SELECT close FROM daily_prices WHERE code = :c ORDER BY date_key DESC LIMIT 1", soci::use(code.code),
            soci::into(price, ind);
        if (sql.got_data() && ind == soci::i_ok)
            return Reply(price);
        // Without a quote, the user's own newest trade of the stock is the best price known; other
        // users' trades are not looked at.
        const long long userId = ctx.user().id;
        ind = soci::i_null;
        // Among the user's trades of the code, the latest trade_time wins, and the higher id
        // breaks ties.
        sql << "SELECT t.price FROM trades t JOIN accounts a ON a.id = t.account_id WHERE a.user_id = :u AND "
               "t.stock_code = :c ORDER BY t.trade_time DESC, t.id DESC LIMIT 1",
            soci::use(userId), soci::use(code.code), soci::into(price, ind);
        if (sql.got_data() && ind == soci::i_ok)
            return Reply(price);
        // Null when there is neither a stored quote nor a trade of the user.
        return Reply(nullptr);
    });
}

Reply calculateFee(RequestContext &ctx)
{
    ServiceContext &service = ctx.service();
    const std::int64_t accountId = accountIdFromQuery(ctx.request());
    const std::int64_t amount = integerFromQuery(ctx.request(), "tradeAmount");
    const std::int64_t type = integerFromQuery(ctx.request(), "tradeType");
    // Only 1 and 2 are valid tradeType values, so the cast to TradeType below stays in range.
    if (type != 1 && type != 2)
        throw ApiError::badField("tradeType", "应为1（买入）或2（卖出）");
    if (amount <= 0)
        throw ApiError::badField("tradeAmount", "必须大于0");
    const AccountInfo account
        = service.db.read([&](soci::session &sql) { return requireOwnedAccount(sql, ctx.user().id, accountId); });
    // The fee follows the account's own fee schedule; only the total is answered.
    const ledger::FeeBreakdown fee = ledger::calculateFee(amount, ledger::TradeType(type), account.fees);
    return Reply(fee.total());
}

Reply accountStocks(RequestContext &ctx)
{
    ServiceContext &service = ctx.service();
    const std::int64_t accountId = accountIdFromQuery(ctx.request());
    // The ownership check and the snapshot share one connection inside the read.
    const SnapshotPtr snapshot = service.db.read([&](soci::session &sql) {
        const AccountInfo account = requireOwnedAccount(sql, ctx.user().id, accountId);
        return service.ledgers.snapshot(sql, account, service.clock.nowMillis());
    });
    const ledger::LedgerReport &report = snapshot->report;
    nlohmann::json stocks = nlohmann::json::array();
    for (const ledger::Position &position : report.positions)
        stocks.push_back(
            {{"id", position.openingTradeId}, {"stockCode", position.stockCode}, {"stockName", position.stockName}});
    return Reply(stocks);
}

} // namespace

void registerStockRoutes(Router &router)
{
    // Every stock route needs a signed-in user.
    router.get("/stock/base/search", Access::signedIn, search);
    router.get("/stock/base/latestPrice", Access::signedIn, latestPrice);
    router.get("/stock/trade/calculateFee", Access::signedIn, calculateFee);
    router.get("/account/stock/list", Access::signedIn, accountStocks);
}

} // namespace brindlow::service::ledgerapi
