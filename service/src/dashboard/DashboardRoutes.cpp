#include "dashboard/DashboardRoutes.h"

#include "ApiError.h"
#include "Database.h"
#include "Router.h"
#include "ServiceContext.h"
#include "dashboard/DashboardJson.h"
#include "dashboard/JsonWriter.h"
#include "Log.h"
#include "ledgerapi/LedgerLoader.h"

#include "ledger/series.h"
#include "ledger/stock_code.h"
#include "ledger/validation.h"

#include <httplib.h>

#include <unordered_map>

namespace brindlow::service::dashboard {

namespace {

using ledgerapi::LoadedLedger;
using ledgerapi::LoadOptions;

// Which trades' details (indicators, remark) a list shows. The loader can read them for every
// trade, but parsing the indicator lists of a large account costs more than the whole replay,
// so each list reads only what it shows, after the replay has said which trades those are.
enum class Details { none, openingOfPositions, openingOfClosed, remarks };

// What one list needs loaded and computed; everything else is left out to keep large accounts
// fast (prices only where a figure is valued, the per-trade lists only where they are answered).
struct Need {
    bool prices = false;
    Details details = Details::none;
    bool adjustments = false;
    bool fundRecords = false;
    std::string stockCode{}; // remarks of this stock only, when set
};

struct Computed {
    LoadedLedger loaded;
    ledger::LedgerReport report;
};

// Fills loaded.details (parallel to the trades) for the trades at the given indices; the others
// stay empty. Few trades are read one by one through the primary key, many in one pass.
void readDetails(soci::session& sql, LoadedLedger& loaded, const std::vector<std::size_t>& indices, bool indicators)
{
    loaded.details.assign(loaded.trades.size(), ledgerapi::TradeDetails{});
    if (indices.empty())
        return;
    const long long accountId = loaded.account.id;
    long long id = 0;
    std::string market, stock, remark;
    soci::indicator remarkInd = soci::i_null;
    auto store = [&](std::size_t index) {
        auto& d = loaded.details[index];
        if (indicators) {
            d.marketIndicators = ledgerapi::indicatorsFromJson(market);
            d.stockIndicators = ledgerapi::indicatorsFromJson(stock);
        }
        if (remarkInd == soci::i_ok)
            d.remark = remark;
        remarkInd = soci::i_null;
    };
    if (indices.size() <= 200) {
        soci::statement st = (sql.prepare << "SELECT market_indicators, stock_indicators, remark FROM trades "
                                             "WHERE id = :id AND account_id = :a",
                              soci::use(id), soci::use(accountId), soci::into(market), soci::into(stock),
                              soci::into(remark, remarkInd));
        for (std::size_t index : indices) {
            id = loaded.trades[index].id;
            if (st.execute(true))
                store(index);
        }
        return;
    }
    std::unordered_map<long long, std::size_t> wanted;
    wanted.reserve(indices.size());
    for (std::size_t index : indices)
        wanted.emplace(loaded.trades[index].id, index);
    soci::statement st = (sql.prepare << "SELECT id, market_indicators, stock_indicators, remark FROM trades "
                                         "WHERE account_id = :a",
                          soci::use(accountId), soci::into(id), soci::into(market), soci::into(stock),
                          soci::into(remark, remarkInd));
    st.execute();
    while (st.fetch()) {
        const auto it = wanted.find(id);
        if (it != wanted.end())
            store(it->second);
        remarkInd = soci::i_null;
    }
}

Computed compute(ServiceContext& service, std::int64_t userId, std::int64_t accountId, const Need& need)
{
    Computed c;
    service.db.read([&](soci::session& sql) {
        // One connection for the bookings and their details, so both see the same rows.
        const ledgerapi::AccountInfo account = ledgerapi::requireOwnedAccount(sql, userId, accountId);
        c.loaded = ledgerapi::loadLedger(sql, account, LoadOptions{need.prices, false});
        ledger::LedgerInput input = c.loaded.input(service.clock.nowMillis());
        input.withAdjustments = need.adjustments;
        input.withFundRecords = need.fundRecords;
        c.report = ledger::computeLedger(input);

        std::vector<std::size_t> indices;
        if (need.details == Details::openingOfPositions) {
            for (const auto& p : c.report.positions)
                indices.push_back(p.openingTradeIndex);
        } else if (need.details == Details::openingOfClosed) {
            for (const auto& closed : c.report.closedPositions)
                indices.push_back(closed.openingTradeIndex);
        } else if (need.details == Details::remarks) {
            for (std::size_t i = 0; i < c.loaded.trades.size(); ++i)
                if (need.stockCode.empty() || c.loaded.trades[i].stockCode == need.stockCode)
                    indices.push_back(i);
        }
        if (need.details != Details::none)
            readDetails(sql, c.loaded, indices, need.details != Details::remarks);
    });
    return c;
}

// The success envelope around list JSON that is already written.
void answerList(httplib::Response& response, const std::string& data)
{
    JsonWriter out(data.size() + 64);
    out.beginObject().field("code", Code::ok).field("msg", Msg::ok).key("data").raw(data).endObject();
    currentEnvelopeCode() = Code::ok;
    response.status = 200;
    response.body = out.take();
    response.set_header("Content-Type", "application/json; charset=utf-8");
}

void answerRefusal(httplib::Response& response, int code, std::string_view msg)
{
    currentEnvelopeCode() = code;
    response.status = 200;
    response.set_content(envelope(code, msg).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

// The bearer token checked exactly as the Router checks it.
UserRow signedInUser(ServiceContext& service, const httplib::Request& request)
{
    const std::string header = request.get_header_value("Authorization");
    static constexpr std::string_view bearer = "Bearer ";
    if (header.size() <= bearer.size() || header.compare(0, bearer.size(), bearer) != 0)
        throw ApiError(Code::unauthorized, Msg::notSignedIn);
    const VerifiedToken token =
        service.tokens.verify(std::string_view(header).substr(bearer.size()), service.clock.nowSeconds());
    if (token.check != TokenCheck::valid)
        throw ApiError(Code::unauthorized, Msg::sessionExpired);
    auto user =
        service.db.read([&](soci::session& sql) { return UserStore::byIdPrepared(service.db, sql, token.userId); });
    if (!user)
        throw ApiError(Code::unauthorized, Msg::sessionExpired);
    return *user;
}

using ListWriter = std::string (*)(ServiceContext&, const httplib::Request&, const UserRow&);

void postList(httplib::Server& http, ServiceContext& service, const std::string& path, ListWriter writer)
{
    http.Post("/api-trade" + path, [&service, writer](const httplib::Request& request, httplib::Response& response) {
        try {
            const UserRow user = signedInUser(service, request);
            answerList(response, writer(service, request, user));
        } catch (const ApiError& e) {
            answerRefusal(response, e.code(), e.what());
        } catch (const std::exception& e) {
            log::line(std::string("error in ") + request.method + " " + request.path + ": " + e.what());
            answerRefusal(response, Code::internal, Msg::internal);
        }
    });
}

void require(const ledger::Verdict& verdict)
{
    if (!verdict.ok)
        throw ApiError(Code::badRequest, verdict.message);
}

std::string positions(ServiceContext& service, const httplib::Request& request, const UserRow& user)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const Computed c = compute(service, user.id, accountId, Need{.prices = true, .details = Details::openingOfPositions});
    return positionsJson(c.report, c.loaded, Owner{user.id, accountId});
}

std::string tradeRecords(ServiceContext& service, const httplib::Request& request, const UserRow& user)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    if (!request.has_param("stockCode") || request.get_param_value("stockCode").empty())
        throw ApiError::badField("stockCode", "缺失");
    const ledger::CodeParse code = ledger::normalizeStockCode(request.get_param_value("stockCode"));
    if (!code.value)
        throw ApiError::badField("stockCode", code.message);
    const Computed c = compute(service, user.id, accountId,
                               Need{.details = Details::remarks, .adjustments = true, .stockCode = code.value->code});
    return tradeRecordsJson(c.report, c.loaded, code.value->code);
}

std::string closedPositions(ServiceContext& service, const httplib::Request& request, const UserRow& user)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const Computed c = compute(service, user.id, accountId, Need{.prices = true, .details = Details::openingOfClosed});
    return closedPositionsJson(c.report, c.loaded, Owner{user.id, accountId});
}

std::string fundRecords(ServiceContext& service, const httplib::Request& request, const UserRow& user)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const Computed c = compute(service, user.id, accountId, Need{.fundRecords = true});
    return fundRecordsJson(c.report, c.loaded, Owner{user.id, accountId});
}

std::string adjustments(ServiceContext& service, const httplib::Request& request, const UserRow& user)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const Computed c = compute(service, user.id, accountId, Need{.details = Details::remarks, .adjustments = true});
    return adjustmentsJson(c.report, c.loaded, Owner{user.id, accountId});
}

Reply accountAnalysis(RequestContext& context)
{
    const auto& request = context.request();
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const std::string word = request.get_param_value("dateRange");
    const auto range = ledger::parseAnalysisRange(word);
    if (!range)
        throw ApiError::badField("dateRange", "应为 7day、1mon、6mon 或 1year");
    const Computed c = compute(context.service(), context.user().id, accountId, Need{.prices = true});
    return analysisJson(ledger::analysisSeries(c.report.series, *range, c.report.today));
}

Reply accountStatistics(RequestContext& context)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(context.request());
    const Computed c = compute(context.service(), context.user().id, accountId, Need{.prices = true});
    return statisticsJson(c.report.statistics);
}

Reply profitCalendar(RequestContext& context)
{
    const auto& request = context.request();
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const auto view = ledger::parseCalendarView(request.get_param_value("type"));
    if (!view)
        throw ApiError::badField("type", "应为 day 或 month");
    const std::int64_t year = ledgerapi::integerFromQuery(request, "year");
    const std::int64_t month = ledgerapi::optionalIntegerFromQuery(request, "month").value_or(0);
    const bool dayView = *view == ledger::CalendarView::Day;
    if (year < 0 || year > 9999 || month < 0 || month > 12)
        throw ApiError(Code::badRequest, "年份或月份无效");
    require(ledger::validateCalendarQuery(int(year), int(month), dayView));
    const Computed c = compute(context.service(), context.user().id, accountId, Need{.prices = true});
    return calendarJson(ledger::profitCalendar(c.report.series, int(year), int(month), *view, c.report.today));
}

Reply reviewDiaries(RequestContext& context)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(context.request());
    const std::int64_t userId = context.user().id;
    return context.service().db.read([&](soci::session& sql) {
        ledgerapi::requireOwnedAccount(sql, userId, accountId);
        nlohmann::json list = nlohmann::json::array();
        long long id = 0, createdAt = 0, updatedAt = 0;
        int reviewDate = 0, isPublic = 0;
        std::string sentiment, suggestions, remark;
        const long long key = accountId;
        soci::statement st =
            (sql.prepare << "SELECT id, review_date, market_sentiment, stock_suggestions, is_public, remark, "
                            "created_at, updated_at FROM review_diaries WHERE account_id = :a "
                            "ORDER BY review_date DESC, id DESC",
             soci::use(key), soci::into(id), soci::into(reviewDate), soci::into(sentiment), soci::into(suggestions),
             soci::into(isPublic), soci::into(remark), soci::into(createdAt), soci::into(updatedAt));
        st.execute();
        while (st.fetch()) {
            list.push_back({{"id", id},
                            {"partitionKey", accountId},
                            {"userId", userId},
                            {"accountId", accountId},
                            {"reviewDate", reviewDate},
                            {"marketSentiment", sentiment},
                            {"isPublic", isPublic != 0},
                            {"stockSuggestions", storedSuggestions(suggestions)},
                            {"reviewRemark", remark},
                            {"createTime", createdAt},
                            {"updateTime", updatedAt},
                            {"isDeleted", 0}});
        }
        return Reply(std::move(list));
    });
}

} // namespace

void registerDashboardRoutes(Router& router, httplib::Server& http, ServiceContext& service)
{
    postList(http, service, "/dashboard/positions", positions);
    postList(http, service, "/dashboard/positions/tradeRecord", tradeRecords);
    postList(http, service, "/dashboard/closedPositions", closedPositions);
    postList(http, service, "/dashboard/fundRecords", fundRecords);
    postList(http, service, "/dashboard/adjustments", adjustments);
    router.post("/dashboard/accountAnalysis", Access::signedIn, accountAnalysis);
    router.post("/dashboard/reviewDiaries", Access::signedIn, reviewDiaries);
    router.post("/dashboard/accountStatistics", Access::signedIn, accountStatistics);
    router.get("/dashboard/profitCalendar", Access::signedIn, profitCalendar);
}

} // namespace brindlow::service::dashboard
