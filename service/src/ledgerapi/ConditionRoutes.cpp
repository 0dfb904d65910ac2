// The user's buying conditions: a name and two lists of indicators, offered by the buy dialog.

#include "ApiError.h"
#include "Router.h"
#include "ledgerapi/Families.h"
#include "ledgerapi/LedgerCommon.h"

namespace brindlow::service::ledgerapi {

namespace {

// This caps the length of conditionName. The trimmed name must also be non-empty.
constexpr std::size_t kMaxConditionNameChars = 50;

Reply listConditions(RequestContext &ctx)
{
    // Every query here is scoped to this id, so a user only ever sees their own conditions.
    const long long userId = ctx.user().id;
    return ctx.service().db.read([&](soci::session &sql) {
        nlohmann::json list = nlohmann::json::array();
        long long id = 0;
        std::string name, market, stock;
        // Each fetch overwrites the bound variables before the row is pushed. Ordering by id lists
        // conditions in insertion order.
        soci::statement st
            = (sql.prepare << "SELECT id, condition_name, market_indicators, stock_indicators "
                              "FROM trade_conditions WHERE user_id = :u ORDER BY id",
               soci::use(userId), soci::into(id), soci::into(name), soci::into(market), soci::into(stock));
        st.execute();
        while (st.fetch())
            list.push_back({{"id", id},
                            {"userId", userId},
                            {"conditionName", name},
                            {"marketIndicators", indicatorsFromJson(market)},
                            {"stockIndicators", indicatorsFromJson(stock)}});
        return Reply(list);
    });
}

Reply addCondition(RequestContext &ctx)
{
    const JsonBody &body = ctx.body();
    // Trimming comes after the length check, so a name of only spaces passes the length limit but
    // is refused as empty.
    const std::string name = trimmed(body.requiredText("conditionName", kMaxConditionNameChars));
    if (name.empty())
        throw ApiError::badField("conditionName", "缺失");
    const std::string market = indicatorsToJson(readTextList(body, "marketIndicators"));
    const std::string stock = indicatorsToJson(readTextList(body, "stockIndicators"));
    const long long userId = ctx.user().id;
    const long long now = ctx.service().clock.nowMillis();
    const long long id = ctx.service().db.write([&](soci::session &sql) {
        long long newId = 0;
        // RETURNING id hands back the new row's id from the same statement.
        sql << "INSERT INTO trade_conditions (user_id, condition_name, market_indicators, stock_indicators, "
               "created_at) VALUES (:u, :n, :m, :s, :c) RETURNING id",
            soci::use(userId), soci::use(name), soci::use(market), soci::use(stock), soci::use(now), soci::into(newId);
        return newId;
    });
    return Reply(id, "添加成功");
}

Reply deleteCondition(RequestContext &ctx)
{
    // The route pattern allows at most 18 digits, so the value fits in a long long. The catch
    // still maps any parse failure to the missing-condition answer.
    const std::string idText = ctx.request().matches[1];
    long long id = 0;
    try {
        id = std::stoll(idText);
    } catch (const std::exception &) {
        throw ApiError(Code::badRequest, "交易条件不存在");
    }
    const long long userId = ctx.user().id;
    ctx.service().db.write([&](soci::session &sql) {
        // Another user's condition counts 0 here, so it is answered exactly like a missing one.
        long long found = 0;
        sql << "SELECT COUNT(*) FROM trade_conditions WHERE id = :id AND user_id = :u", soci::use(id),
            soci::use(userId), soci::into(found);
        if (found == 0)
            throw ApiError(Code::badRequest, "交易条件不存在");
        // Buys booked under the condition keep their ticked indicators; only the link goes.
        sql << "UPDATE trades SET condition_id = NULL WHERE condition_id = :id", soci::use(id);
        sql << "DELETE FROM trade_conditions WHERE id = :id", soci::use(id);
    });
    return Reply(nullptr, "删除成功");
}

} // namespace

void registerConditionRoutes(Router &router)
{
    router.get("/trade/condition/list", Access::signedIn, listConditions);
    router.post("/trade/condition/add", Access::signedIn, addCondition);
    // The id must be 1 to 18 digits, or the route does not match.
    router.del(R"(/trade/condition/delete/(\d{1,18}))", Access::signedIn, deleteCondition);
}

} // namespace brindlow::service::ledgerapi
