/*
 * Registers the dashboard endpoints. Five long lists are mounted directly on the httplib server
 * under /api-trade, outside the Router, so their ready-made JSON can be streamed inside the
 * success envelope without copying. For that reason they repeat the bearer-token check and the
 * mapping of errors to envelopes themselves. The other panels go through the Router with signed-in
 * access and return Reply values. Every handler parses the account id from the query and gets a
 * replay from compute, which checks ownership. Four lists hand their rendering to the ledger
 * cache's keptAnswer under a list name, while trade records depend on the stock code and are
 * rendered on each request.
 */
#include "dashboard/DashboardRoutes.h"

#include "ApiError.h"
#include "Database.h"
#include "Router.h"
#include "ServiceContext.h"
#include "dashboard/DashboardJson.h"
#include "dashboard/JsonWriter.h"
#include "Log.h"
#include "ledgerapi/LedgerCache.h"
#include "ledgerapi/LedgerLoader.h"

#include "ledger/series.h"
#include "ledger/stock_code.h"
#include "ledger/validation.h"

#include <httplib.h>

namespace brindlow::service::dashboard {

namespace {

using ledgerapi::SnapshotPtr;

// The account replayed as of now, from the ledger cache when nothing changed since the last
// request: every list of the dashboard reads the same full replay.
SnapshotPtr compute(ServiceContext& service, std::int64_t userId, std::int64_t accountId)
{
    // requireOwnedAccount runs first, so an account the user does not own is refused before any
    // replay.
    return service.db.read([&](soci::session& sql) {
        // One connection for the account row and the bookings, so the version read with the row
        // is no newer than the bookings read after it.
        const ledgerapi::AccountInfo account = ledgerapi::requireOwnedAccount(sql, userId, accountId);
        return service.ledgers.snapshot(sql, account, service.clock.nowMillis());
    });
}

// Sends list JSON that is already written inside the success envelope, without copying it: the
// long lists of a large account run to hundreds of megabytes.
void answerList(httplib::Response& response, std::shared_ptr<const std::string> data)
{
    // The envelope is split into a prefix {"code":…,"msg":…,"data": and a closing brace, with the
    // list text in between and never copied.
    JsonWriter head(64);
    head.beginObject().field("code", Code::ok).field("msg", Msg::ok).key("data");
    auto prefix = std::make_shared<const std::string>(head.take());
    static const std::string suffix = "}";
    // Recorded before answering, just as answerRefusal records its own code.
    currentEnvelopeCode() = Code::ok;
    // The HTTP status is 200 for every answer here; the envelope's code carries the outcome.
    response.status = 200;
    const std::size_t size = prefix->size() + data->size() + suffix.size();
    // The captured shared_ptrs keep the prefix and data alive until streaming ends. The suffix is
    // static.
    response.set_content_provider(
        size, "application/json; charset=utf-8",
        [prefix = std::move(prefix), data = std::move(data)](std::size_t offset, std::size_t length,
                                                             httplib::DataSink& sink) {
            // The offset is absolute within the concatenation, so parts before it are skipped by
            // subtracting their sizes. For example, with a 30-byte prefix, offset 500 writes from
            // data[470]. One write never spans two parts; httplib asks again for the rest.
            for (const std::string* part : {prefix.get(), data.get(), &suffix}) {
                if (offset >= part->size()) {
                    offset -= part->size();
                    continue;
                }
                return sink.write(part->data() + offset, std::min(length, part->size() - offset));
            }
            // Reached only when the offset lies past the end of all three parts.
            return false;
        });
}

void answerRefusal(httplib::Response& response, int code, std::string_view msg)
{
    currentEnvelopeCode() = code;
    response.status = 200;
    // With the replace error handler, invalid UTF-8 in the message is written as replacement
    // characters instead of throwing.
    response.set_content(envelope(code, msg).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

// The bearer token checked exactly as the Router checks it.
UserRow signedInUser(ServiceContext& service, const httplib::Request& request)
{
    const std::string header = request.get_header_value("Authorization");
    static constexpr std::string_view bearer = "Bearer ";
    // A header that is exactly "Bearer " with no token is refused too, because the size must
    // exceed the prefix.
    if (header.size() <= bearer.size() || header.compare(0, bearer.size(), bearer) != 0)
        throw ApiError(Code::unauthorized, Msg::notSignedIn);
    const VerifiedToken token =
        service.tokens.verify(std::string_view(header).substr(bearer.size()), service.clock.nowSeconds());
    if (token.check != TokenCheck::valid)
        throw ApiError(Code::unauthorized, Msg::sessionExpired);
    // A valid token whose user no longer exists is treated as an expired session.
    auto user =
        service.db.read([&](soci::session& sql) { return UserStore::byIdPrepared(service.db, sql, token.userId); });
    if (!user)
        throw ApiError(Code::unauthorized, Msg::sessionExpired);
    return *user;
}

using ListWriter = std::shared_ptr<const std::string> (*)(ServiceContext&, const httplib::Request&, const UserRow&);

// `service` is captured by reference, so it must outlive the server.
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

std::shared_ptr<const std::string> positions(ServiceContext& service, const httplib::Request& request,
                                         const UserRow& user)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const SnapshotPtr c = compute(service, user.id, accountId);
    // The lambda renders from this snapshot and is handed to keptAnswer together with the
    // snapshot, the account and the list name.
    return service.ledgers.keptAnswer(c, accountId, "positions", [&] {
        return positionsJson(c->report, c->loaded, Owner{user.id, accountId});
    });
}

std::shared_ptr<const std::string> tradeRecords(ServiceContext& service, const httplib::Request& request,
                                                const UserRow& user)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    // A missing parameter and an empty one are refused alike.
    if (!request.has_param("stockCode") || request.get_param_value("stockCode").empty())
        throw ApiError::badField("stockCode", "缺失");
    const ledger::CodeParse code = ledger::normalizeStockCode(request.get_param_value("stockCode"));
    if (!code.value)
        throw ApiError::badField("stockCode", code.message);
    const SnapshotPtr c = compute(service, user.id, accountId);
    // The normalised code is what the filter compares against. This answer is built fresh each
    // time because it varies by stock.
    return std::make_shared<const std::string>(tradeRecordsJson(c->report, c->loaded, code.value->code));
}

std::shared_ptr<const std::string> closedPositions(ServiceContext& service, const httplib::Request& request,
                                         const UserRow& user)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const SnapshotPtr c = compute(service, user.id, accountId);
    return service.ledgers.keptAnswer(c, accountId, "closedPositions", [&] {
        return closedPositionsJson(c->report, c->loaded, Owner{user.id, accountId});
    });
}

std::shared_ptr<const std::string> fundRecords(ServiceContext& service, const httplib::Request& request,
                                         const UserRow& user)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const SnapshotPtr c = compute(service, user.id, accountId);
    return service.ledgers.keptAnswer(c, accountId, "fundRecords", [&] {
        return fundRecordsJson(c->report, c->loaded, Owner{user.id, accountId});
    });
}

std::shared_ptr<const std::string> adjustments(ServiceContext& service, const httplib::Request& request,
                                         const UserRow& user)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const SnapshotPtr c = compute(service, user.id, accountId);
    return service.ledgers.keptAnswer(c, accountId, "adjustments", [&] {
        return adjustmentsJson(c->report, c->loaded, Owner{user.id, accountId});
    });
}

Reply accountAnalysis(RequestContext& context)
{
    const auto& request = context.request();
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const std::string word = request.get_param_value("dateRange");
    // The range is checked before compute, so a bad word fails without a replay.
    const auto range = ledger::parseAnalysisRange(word);
    if (!range)
        throw ApiError::badField("dateRange", "应为 7day、1mon、6mon 或 1year");
    const SnapshotPtr c = compute(context.service(), context.user().id, accountId);
    return analysisJson(ledger::analysisSeries(c->report.series, *range, c->report.today));
}

Reply accountStatistics(RequestContext& context)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(context.request());
    const SnapshotPtr c = compute(context.service(), context.user().id, accountId);
    return statisticsJson(c->report.statistics);
}

Reply profitCalendar(RequestContext& context)
{
    const auto& request = context.request();
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(request);
    const auto view = ledger::parseCalendarView(request.get_param_value("type"));
    if (!view)
        throw ApiError::badField("type", "应为 day 或 month");
    const std::int64_t year = ledgerapi::integerFromQuery(request, "year");
    // A missing month defaults to 0.
    const std::int64_t month = ledgerapi::optionalIntegerFromQuery(request, "month").value_or(0);
    const bool dayView = *view == ledger::CalendarView::Day;
    // The bounds are checked on 64-bit values before narrowing to int, so huge inputs cannot wrap.
    // validateCalendarQuery then applies the rules specific to the view.
    if (year < 0 || year > 9999 || month < 0 || month > 12)
        throw ApiError(Code::badRequest, "年份或月份无效");
    require(ledger::validateCalendarQuery(int(year), int(month), dayView));
    const SnapshotPtr c = compute(context.service(), context.user().id, accountId);
    return calendarJson(ledger::profitCalendar(c->report.series, int(year), int(month), *view, c->report.today));
}

Reply reviewDiaries(RequestContext& context)
{
    const std::int64_t accountId = ledgerapi::accountIdFromQuery(context.request());
    const std::int64_t userId = context.user().id;
    // Diaries are read straight from the database, not from the replay.
    return context.service().db.read([&](soci::session& sql) {
        // The query below filters only by account_id, so ownership must be checked first.
        ledgerapi::requireOwnedAccount(sql, userId, accountId);
        nlohmann::json list = nlohmann::json::array();
        long long id = 0, createdAt = 0, updatedAt = 0;
        int reviewDate = 0, isPublic = 0;
        std::string sentiment, suggestions, remark;
        const long long key = accountId;
        // Newest review date first, with the higher id first among diaries of the same date.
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
    // These five go through postList rather than the Router, so their paths get the /api-trade
    // prefix there.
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
