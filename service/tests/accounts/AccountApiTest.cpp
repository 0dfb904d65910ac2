/*
 * Exercises the account routes end to end through the ApiTest harness. It covers creating,
 * listing, editing, deleting and batch-switching a user's accounts, the fee comparison, and the
 * rule that every route needs the signed-in owner. Each test starts with a freshly registered
 * owner token from SetUp and sends requests with the post, get, put and del helpers. It checks
 * both the JSON envelope and, through stored(), the raw row. Money is sent and stored in
 * thousandths of a yuan, and rates are sent per ten-thousand and stored in 1e-8 of the amount, so
 * tests compare both forms.
 */
#include "ApiTestSupport.h"

#include <chrono>

using brindlow::testing::TestServerOptions;
using nlohmann::json;

namespace {

// Both numbers pass isPhone; the second registers a separate user for the empty-list and ownership
// tests.
const std::string kOwnerPhone = "13800000001";
const std::string kOtherPhone = "13800000002";

// Wall-clock milliseconds, used to bracket the createTime the server assigns when none is sent.
long long nowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// What the account edit page sends on create, with every optional key.
json fullBody()
{
    // initialFund 12345678 is 12345.678 yuan in thousandths; commissionRate 2.5 and stampDutyRate
    // 5.0 are per ten-thousand and are stored as 25000 and 50000.
    return {{"accountName", "中信建投-主账户"}, {"initialFund", 12345678}, {"brokerage", "中信建投"},
            {"commissionRate", 2.5},            {"minCommission", 5000.0}, {"status", 1},
            {"remark", "用于A股交易"},          {"accountType", 2},        {"createTime", 1700000000123LL},
            {"stampDutyRate", 5.0}};
}

// The keys the page always sends.
json minimalBody(const std::string& name = "主账户")
{
    // brokerage is sent as an empty string, and remark, accountType, status, createTime and
    // stampDutyRate are left out, so create falls back on the server's defaults.
    return {{"accountName", name}, {"initialFund", 10000000}, {"brokerage", ""}, {"commissionRate", 3.0},
            {"minCommission", 5000.0}};
}

// Builds over-long strings for the length limits, for example 51 copies of a three-byte character.
std::string repeat(const std::string& unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Mirrors one accounts row in stored units, for checks that bypass the API's conversion to yuan.
struct StoredAccount {
    long long userId = 0;
    std::string name;
    long long initialFund = 0, commissionRate = 0, minCommission = 0, stampDutyRate = 0;
    long long status = 0, accountType = 0, createTime = 0;
};

class AccountApi : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // Every test gets a registered owner; an empty token stops the test before any request is
        // made.
        owner = registerPhone(kOwnerPhone);
        ASSERT_FALSE(owner.empty());
    }

    // Posts a create and returns the new id, or 0 when the answer carries none; a failed envelope
    // is already recorded by then.
    long long create(const json& body, const std::string& token)
    {
        const Answer answer = post("/account/edit", body, token);
        EXPECT_ENVELOPE(answer, 200);
        return answer.body["data"].value("id", 0LL);
    }
    long long accounts() { return count("SELECT COUNT(*) FROM accounts"); }
    // Reads the row straight from the database, so values are checked without the route's unit
    // conversion.
    StoredAccount stored(long long id)
    {
        return db().read([&](soci::session& sql) {
            StoredAccount s;
            sql << "SELECT user_id, account_name, initial_fund, commission_rate, min_commission, stamp_duty_rate, "
                   "status, account_type, create_time FROM accounts WHERE id = :id",
                soci::use(id), soci::into(s.userId), soci::into(s.name), soci::into(s.initialFund),
                soci::into(s.commissionRate), soci::into(s.minCommission), soci::into(s.stampDutyRate),
                soci::into(s.status), soci::into(s.accountType), soci::into(s.createTime);
            return s;
        });
    }
    std::string path(const char* base, long long id) { return std::string(base) + "?id=" + std::to_string(id); }

    std::string owner;
};

} // namespace

TEST_F(AccountApi, CreateAnswersEveryKeyAndStoresExactUnits)
{
    const Answer answer = post("/account/edit", fullBody(), owner);
    EXPECT_ENVELOPE(answer, 200);
    EXPECT_EQ(answer.msg(), "账户创建成功");
    const json& data = answer.body["data"];
    ASSERT_TRUE(data["id"].is_number_integer()) << answer.body.dump();
    // Until something is booked, the cash is the initial fund and nothing is held; in yuan.
    EXPECT_EQ(data, json({{"id", data["id"]},
                          {"accountName", "中信建投-主账户"},
                          {"brokerage", "中信建投"},
                          {"initialFund", 12345678},
                          {"currentFund", 12345.678},
                          {"currentMarketValue", 0.0},
                          {"totalAsset", 12345.678},
                          {"commissionRate", 2.5},
                          {"minCommission", 5000},
                          {"status", 1},
                          {"createTime", 1700000000123LL},
                          {"remark", "用于A股交易"},
                          {"accountType", 2},
                          {"stampDutyRate", 5.0}}));
    // The integer JSON types are checked on their own, because equality above would also accept a
    // double such as 12345678.0.
    EXPECT_TRUE(data["initialFund"].is_number_integer());
    EXPECT_TRUE(data["createTime"].is_number_integer());

    // The row keeps the amounts in thousandths as sent and the rates times 10000, so 2.5 becomes
    // 25000 and 5.0 becomes 50000.
    const StoredAccount row = stored(data["id"]);
    EXPECT_EQ(row.userId, payload(owner)["id"].get<long long>());
    EXPECT_EQ(row.initialFund, 12345678);
    EXPECT_EQ(row.commissionRate, 25000); // 1e-8 of the amount
    EXPECT_EQ(row.minCommission, 5000);
    EXPECT_EQ(row.stampDutyRate, 50000);
    EXPECT_EQ(row.createTime, 1700000000123LL);
}

TEST_F(AccountApi, CreateDefaultsTypeTimeStampDutyAndRoundsTheMinimum)
{
    // The spaces around the name are trimmed before the name is stored and answered.
    json body = minimalBody("  主账户  ");
    body["minCommission"] = 4999.5; // thousandths with a fraction: rounded half away from zero
    // 0.854 per ten-thousand is stored exactly as 8540, which the last check reads back.
    body["commissionRate"] = 0.854;
    const long long before = nowMillis();
    const Answer answer = post("/account/edit", body, owner);
    const long long after = nowMillis();
    EXPECT_ENVELOPE(answer, 200);
    const json& data = answer.body["data"];
    EXPECT_EQ(data["accountName"], "主账户");
    EXPECT_EQ(data["brokerage"], "");
    EXPECT_TRUE(data["remark"].is_null());
    EXPECT_EQ(data["accountType"], 1);
    EXPECT_EQ(data["status"], 1);
    EXPECT_EQ(data["stampDutyRate"], 0.0);
    EXPECT_EQ(data["commissionRate"], 0.854);
    EXPECT_EQ(data["minCommission"], 5000);
    // With no createTime sent, the server uses its clock at the request, so the value falls
    // between the two readings.
    EXPECT_GE(data["createTime"].get<long long>(), before);
    EXPECT_LE(data["createTime"].get<long long>(), after);
    EXPECT_EQ(stored(data["id"]).commissionRate, 8540);
}

TEST_F(AccountApi, CreateRefusalsNameTheFieldAndStoreNothing)
{
    struct Case {
        const char* key;
        json value; // null: the key is left out
        const char* field;
    };
    // Each case changes one key of the full body and expects a 400 whose message contains the
    // field name. Among the bounds: 51 characters are too many for a name or brokerage, and the
    // fund must be a positive integer below 1000000000000000001. The commission rate must be a
    // number above 0.00004 and no higher than 30, not a string.
    const Case cases[] = {
        {"accountName", nullptr, "accountName"},
        {"accountName", "   ", "accountName"},
        {"accountName", repeat("账", 51), "accountName"},
        {"accountName", 5, "accountName"},
        {"initialFund", nullptr, "initialFund"},
        {"initialFund", 0, "initialFund"},
        {"initialFund", -1000, "initialFund"},
        {"initialFund", 10000.5, "initialFund"},
        {"initialFund", "10000000", "initialFund"},
        {"initialFund", 1000000000000000001LL, "initialFund"},
        {"commissionRate", nullptr, "commissionRate"},
        {"commissionRate", 0, "commissionRate"},
        {"commissionRate", 0.00004, "commissionRate"},
        {"commissionRate", -2.5, "commissionRate"},
        {"commissionRate", 30.01, "commissionRate"},
        {"commissionRate", "3.0", "commissionRate"},
        {"minCommission", nullptr, "minCommission"},
        {"minCommission", -1, "minCommission"},
        {"minCommission", "5000", "minCommission"},
        {"stampDutyRate", -0.5, "stampDutyRate"},
        {"stampDutyRate", 10001, "stampDutyRate"},
        {"accountType", 0, "accountType"},
        {"accountType", 3, "accountType"},
        {"accountType", 1.5, "accountType"},
        {"status", 2, "status"},
        {"createTime", -1, "createTime"},
        {"createTime", "2024-01-01", "createTime"},
        {"brokerage", repeat("券", 51), "brokerage"},
        {"remark", 12, "remark"},
    };
    for (const Case& c : cases) {
        json body = fullBody();
        if (c.value.is_null())
            body.erase(c.key);
        else
            body[c.key] = c.value;
        const Answer answer = post("/account/edit", body, owner);
        EXPECT_ENVELOPE(answer, 400) << c.key << " = " << c.value.dump();
        EXPECT_NE(answer.msg().find(c.field), std::string::npos) << c.key << " = " << c.value.dump() << ": "
                                                                  << answer.msg();
    }
    // After the loop no row exists; the two raw bodies show that unparsable JSON and a non-object
    // are refused the same way.
    EXPECT_EQ(accounts(), 0);

    EXPECT_ENVELOPE(postRaw("/account/edit", "{not json", owner), 400);
    EXPECT_ENVELOPE(postRaw("/account/edit", "[1]", owner), 400);
    EXPECT_EQ(accounts(), 0);
}

TEST_F(AccountApi, CreateAcceptsTheLimits)
{
    // Fifty three-byte characters are accepted, so the name limit counts characters, not bytes;
    // the other values sit on the accepted edges next to the refusal cases.
    json body = minimalBody(repeat("账", 50));
    body["initialFund"] = 1;
    body["commissionRate"] = 30;
    body["minCommission"] = 0;
    body["stampDutyRate"] = 0;
    const Answer answer = post("/account/edit", body, owner);
    EXPECT_ENVELOPE(answer, 200);
    EXPECT_EQ(answer.body["data"]["commissionRate"], 30.0);
    EXPECT_EQ(answer.body["data"]["minCommission"], 0);
    EXPECT_EQ(answer.body["data"]["initialFund"], 1);
    // An initialFund of 1 thousandth answers a totalAsset of 0.001 yuan.
    EXPECT_EQ(answer.body["data"]["totalAsset"], 0.001);
}

TEST_F(AccountApi, ListAnswersTheOwnersAccountsOldestFirstWithTheStatusFilter)
{
    // The second account is created disabled, so the status filter has something to split.
    const long long first = create(minimalBody("甲"), owner);
    json disabled = minimalBody("乙");
    disabled["status"] = 0;
    const long long second = create(disabled, owner);
    const long long third = create(minimalBody("丙"), owner);

    const Answer all = get("/account/list", owner);
    EXPECT_ENVELOPE(all, 200);
    ASSERT_TRUE(all.body["data"].is_array());
    ASSERT_EQ(all.body["data"].size(), 3u);
    EXPECT_EQ(all.body["data"][0]["id"], first);
    EXPECT_EQ(all.body["data"][1]["id"], second);
    EXPECT_EQ(all.body["data"][2]["id"], third);
    EXPECT_EQ(all.body["data"][1]["status"], 0);
    // Each listed account carries the same 14 keys as the create answer.
    EXPECT_EQ(all.body["data"][0].size(), 14u) << all.body["data"][0].dump();

    const Answer enabled = get("/account/list?status=1", owner);
    EXPECT_ENVELOPE(enabled, 200);
    ASSERT_EQ(enabled.body["data"].size(), 2u);
    EXPECT_EQ(enabled.body["data"][0]["id"], first);
    EXPECT_EQ(enabled.body["data"][1]["id"], third);

    const Answer off = get("/account/list?status=0", owner);
    ASSERT_EQ(off.body["data"].size(), 1u);
    EXPECT_EQ(off.body["data"][0]["id"], second);

    // Only the exact texts 0 and 1 pass; an empty value is refused rather than treated as absent.
    for (const char* bad : {"2", "-1", "x", "1.0", ""}) {
        const Answer refused = get(std::string("/account/list?status=") + bad, owner);
        EXPECT_ENVELOPE(refused, 400) << bad;
        EXPECT_NE(refused.msg().find("status"), std::string::npos) << refused.msg();
    }

    // A user with no accounts gets an empty array, not null.
    const std::string newcomer = registerPhone(kOtherPhone);
    const Answer empty = get("/account/list", newcomer);
    EXPECT_ENVELOPE(empty, 200);
    EXPECT_EQ(empty.body["data"], json::array());
}

TEST_F(AccountApi, EditChangesTheEditableFieldsAndKeepsTheInitialFund)
{
    const long long id = create(fullBody(), owner);
    // What the edit page sends: the name, brokerage, the read-only initial fund (changed here to
    // show it is not applied), rates, and no remark because the user emptied it.
    const json edit = {{"accountName", "华泰-副账户"}, {"brokerage", "华泰证券"},  {"initialFund", 99},
                       {"commissionRate", 1.2},        {"minCommission", 0.0},     {"accountType", 1},
                       {"createTime", 1600000000000LL}, {"stampDutyRate", 2.5}};
    // The id travels in the query string; the body has no status, so it stays 1.
    const Answer answer = put(path("/account/edit", id), edit, owner);
    EXPECT_ENVELOPE(answer, 200);
    EXPECT_EQ(answer.msg(), "账户编辑成功");
    const json& data = answer.body["data"];
    EXPECT_EQ(data["id"], id);
    EXPECT_EQ(data["accountName"], "华泰-副账户");
    EXPECT_EQ(data["brokerage"], "华泰证券");
    // initialFund and the totalAsset derived from it keep the created values although 99 was sent.
    EXPECT_EQ(data["initialFund"], 12345678);
    EXPECT_EQ(data["totalAsset"], 12345.678);
    EXPECT_EQ(data["commissionRate"], 1.2);
    EXPECT_EQ(data["minCommission"], 0);
    EXPECT_TRUE(data["remark"].is_null());
    EXPECT_EQ(data["accountType"], 1);
    EXPECT_EQ(data["createTime"], 1600000000000LL);
    EXPECT_EQ(data["stampDutyRate"], 2.5);
    EXPECT_EQ(data["status"], 1);

    // Keys left out keep what is stored.
    const Answer again = put(path("/account/edit", id), minimalBody("华泰-副账户"), owner);
    EXPECT_ENVELOPE(again, 200);
    EXPECT_EQ(again.body["data"]["accountType"], 1);
    EXPECT_EQ(again.body["data"]["createTime"], 1600000000000LL);
    EXPECT_EQ(again.body["data"]["stampDutyRate"], 2.5);

    const Answer listed = get("/account/list", owner);
    ASSERT_EQ(listed.body["data"].size(), 1u);
    // The list entry equals the edit answer key for key, and the stored initialFund is still the
    // created one.
    EXPECT_EQ(listed.body["data"][0], again.body["data"]);
    EXPECT_EQ(stored(id).initialFund, 12345678);
}

TEST_F(AccountApi, EditRefusalsChangeNothing)
{
    const long long id = create(fullBody(), owner);
    const StoredAccount before = stored(id);

    struct Case {
        std::string path;
        json body;
        int code;
        const char* inMessage;
    };
    json badRate = minimalBody();
    badRate["commissionRate"] = 0;
    json blank = minimalBody("  ");
    // A missing or non-numeric id is a 400 naming id, an id the owner has no account for is a 404,
    // and body errors match those on create.
    const Case cases[] = {
        {"/account/edit", minimalBody(), 400, "id"},
        {"/account/edit?id=abc", minimalBody(), 400, "id"},
        {path("/account/edit", id + 1000), minimalBody(), 404, "账户不存在"},
        {path("/account/edit", id), badRate, 400, "commissionRate"},
        {path("/account/edit", id), blank, 400, "accountName"},
    };
    for (const Case& c : cases) {
        const Answer answer = put(c.path, c.body, owner);
        EXPECT_ENVELOPE(answer, c.code) << c.path << " " << c.body.dump();
        EXPECT_NE(answer.msg().find(c.inMessage), std::string::npos) << answer.msg();
    }
    // Only the name and commission rate are compared, the two fields the refused bodies would have
    // changed.
    const StoredAccount after = stored(id);
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.commissionRate, before.commissionRate);
}

TEST_F(AccountApi, DeleteRemovesTheAccountAndEverythingBookedOnIt)
{
    const long long doomed = create(fullBody(), owner);
    const long long kept = create(minimalBody("留下"), owner);

    // Rows booked on both accounts, written straight into the ledger's tables.
    db().write([&](soci::session& sql) {
        // One row per table is written straight into each account with SQL, so the delete can be
        // shown to remove only the doomed account's rows.
        for (long long account : {doomed, kept}) {
            sql << "INSERT INTO trades (account_id, stock_code, stock_name, trade_type, price, quantity, amount, "
                   "commission, stamp_duty, trade_time, source, created_at) VALUES (:a, '600519', '贵州茅台', 1, "
                   "1000, 100, 100000, 5000, 0, 1700000000000, 'entry', 0)",
                soci::use(account);
            sql << "INSERT INTO fund_transfers (account_id, fund_type, amount, fund_time, remark, created_at) "
                   "VALUES (:a, 1, 1000, 1700000000000, '', 0)",
                soci::use(account);
            sql << "INSERT INTO review_diaries (account_id, review_date, market_sentiment, stock_suggestions, "
                   "is_public, remark, created_at, updated_at) VALUES (:a, 20240102, '', '[]', 0, '', 0, 0)",
                soci::use(account);
        }
    });

    const Answer answer = del(path("/account/edit", doomed), owner);
    EXPECT_ENVELOPE(answer, 200);
    EXPECT_EQ(answer.msg(), "账户删除成功");
    EXPECT_TRUE(answer.body["data"].is_null());

    // The accounts table is keyed by id and the booked tables by account_id; each table must drop
    // to 0 rows for the doomed id and keep exactly 1 for the kept one.
    for (const char* table : {"accounts", "trades", "fund_transfers", "review_diaries"}) {
        const std::string column = std::string(table) == "accounts" ? "id" : "account_id";
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + column + " = "
                        + std::to_string(doomed)),
                  0)
            << table;
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + column + " = "
                        + std::to_string(kept)),
                  1)
            << table;
    }

    // Gone means gone: a second delete and an edit find nothing.
    EXPECT_ENVELOPE(del(path("/account/edit", doomed), owner), 404);
    EXPECT_ENVELOPE(put(path("/account/edit", doomed), minimalBody(), owner), 404);
    // A delete with no id is a 400, not a 404.
    EXPECT_ENVELOPE(del("/account/edit", owner), 400);
}

TEST_F(AccountApi, BatchStatusChangeIsAllOrNothing)
{
    const long long a = create(minimalBody("甲"), owner);
    const long long b = create(minimalBody("乙"), owner);
    const long long c = create(minimalBody("丙"), owner);

    // Duplicate ids are answered once, in order of first appearance, so {b, a, b} gives b then a.
    const Answer disabled = post("/api-account/batch/update-status", {{"ids", {b, a, b}}, {"status", 0}}, owner);
    EXPECT_ENVELOPE(disabled, 200);
    // The message depends on the status: 0 gives the disable message checked here and 1 the enable
    // message at the end.
    EXPECT_EQ(disabled.msg(), "账户批量禁用成功");
    ASSERT_EQ(disabled.body["data"].size(), 2u) << disabled.body.dump();
    EXPECT_EQ(disabled.body["data"][0]["id"], b);
    EXPECT_EQ(disabled.body["data"][0]["status"], 0);
    EXPECT_EQ(disabled.body["data"][1]["id"], a);
    EXPECT_EQ(disabled.body["data"][0].size(), 14u);
    EXPECT_EQ(stored(a).status, 0);
    EXPECT_EQ(stored(b).status, 0);
    EXPECT_EQ(stored(c).status, 1);

    // One unknown id refuses the whole batch.
    const Answer refused = post("/api-account/batch/update-status", {{"ids", {a, c + 1000}}, {"status", 1}}, owner);
    EXPECT_ENVELOPE(refused, 404);
    EXPECT_EQ(refused.msg(), "账户不存在");
    // a is still disabled, so no part of the refused batch was applied.
    EXPECT_EQ(stored(a).status, 0);

    struct Case {
        json body;
        const char* field;
    };
    // An empty array, a missing key, a scalar, or a string element are refused on ids; a status
    // other than 0 or 1, or no status at all, is refused on status.
    const Case cases[] = {
        {{{"ids", json::array()}, {"status", 1}}, "ids"},
        {{{"status", 1}}, "ids"},
        {{{"ids", a}, {"status", 1}}, "ids"},
        {{{"ids", {"1"}}, {"status", 1}}, "ids"},
        {{{"ids", {a}}, {"status", 2}}, "status"},
        {{{"ids", {a}}}, "status"},
    };
    for (const Case& k : cases) {
        const Answer answer = post("/api-account/batch/update-status", k.body, owner);
        EXPECT_ENVELOPE(answer, 400) << k.body.dump();
        EXPECT_NE(answer.msg().find(k.field), std::string::npos) << answer.msg();
    }
    EXPECT_EQ(stored(a).status, 0);

    const Answer enabled = post("/api-account/batch/update-status", {{"ids", {a, b, c}}, {"status", 1}}, owner);
    EXPECT_ENVELOPE(enabled, 200);
    EXPECT_EQ(enabled.msg(), "账户批量启用成功");
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts WHERE status = 1"), 3);
}

TEST_F(AccountApi, FeeComparisonAnswersTheDefaultTiers)
{
    // With no tiers configured the answer holds the three default tiers; these numbers are fixed
    // only for an amount of 1000000.0 over 100 trades.
    const Answer answer = post("/api-account/fee-comparison?tradeAmount=1000000.0&tradeCount=100", json::object(), owner);
    EXPECT_ENVELOPE(answer, 200);
    EXPECT_EQ(answer.body["data"], json({{"normal", 5.5}, {"vip25", 2.5}, {"vip085", 0.85}}));
}

TEST_F(AccountApi, EveryRouteNeedsASignedInUser)
{
    const long long id = create(minimalBody(), owner);
    const std::string edit = path("/account/edit", id);
    // Both an empty token and a malformed one are refused on every route, and the checks after the
    // loop show that none of the requests changed the account.
    for (const std::string& token : {std::string(), std::string("not-a-token")}) {
        EXPECT_ENVELOPE(get("/account/list", token), 401);
        EXPECT_ENVELOPE(post("/account/edit", minimalBody(), token), 401);
        EXPECT_ENVELOPE(put(edit, minimalBody("改"), token), 401);
        EXPECT_ENVELOPE(del(edit, token), 401);
        EXPECT_ENVELOPE(post("/api-account/batch/update-status", {{"ids", {id}}, {"status", 0}}, token), 401);
        EXPECT_ENVELOPE(post("/api-account/fee-comparison?tradeAmount=1000000.0&tradeCount=100", json::object(), token),
                        401);
    }
    EXPECT_EQ(accounts(), 1);
    EXPECT_EQ(stored(id).name, "主账户");
    EXPECT_EQ(stored(id).status, 1);
}

TEST_F(AccountApi, AnotherUserCannotReadEditDeleteOrSwitchTheAccount)
{
    const long long mine = create(fullBody(), owner);
    const std::string intruder = registerPhone(kOtherPhone);
    const long long theirs = create(minimalBody("别人的"), intruder);

    const Answer list = get("/account/list", intruder);
    ASSERT_EQ(list.body["data"].size(), 1u);
    EXPECT_EQ(list.body["data"][0]["id"], theirs);

    // Another user's account answers 404 with the not-found message, the same as an id that does
    // not exist.
    const Answer edit = put(path("/account/edit", mine), minimalBody("抢走"), intruder);
    EXPECT_ENVELOPE(edit, 404);
    EXPECT_EQ(edit.msg(), "账户不存在");
    EXPECT_ENVELOPE(del(path("/account/edit", mine), intruder), 404);
    EXPECT_ENVELOPE(post("/api-account/batch/update-status", {{"ids", {mine}}, {"status", 0}}, intruder), 404);
    // Mixed with the intruder's own account, the batch is refused as a whole.
    EXPECT_ENVELOPE(post("/api-account/batch/update-status", {{"ids", {theirs, mine}}, {"status", 0}}, intruder), 404);

    // The owner's row keeps its name, status and user id, and the intruder's own account was not
    // switched off either, because the mixed batch was refused whole.
    const StoredAccount after = stored(mine);
    EXPECT_EQ(after.name, "中信建投-主账户");
    EXPECT_EQ(after.status, 1);
    EXPECT_EQ(after.userId, payload(owner)["id"].get<long long>());
    EXPECT_EQ(stored(theirs).status, 1);

    const Answer ownerList = get("/account/list", owner);
    ASSERT_EQ(ownerList.body["data"].size(), 1u);
    EXPECT_EQ(ownerList.body["data"][0]["id"], mine);
}

namespace {

// Runs the same fixture on a server started with a --fee-tiers argument holding two tiers.
class AccountFeeTiers : public AccountApi {
protected:
    TestServerOptions options() const override
    {
        TestServerOptions o;
        o.extraArgs = {"--fee-tiers", R"({"normal": 5, "vip25": 2.5})"};
        return o;
    }
};

} // namespace

TEST_F(AccountFeeTiers, FeeComparisonAnswersTheConfiguredTiers)
{
    const Answer answer = post("/api-account/fee-comparison?tradeAmount=1000000.0&tradeCount=100", json::object(), owner);
    EXPECT_ENVELOPE(answer, 200);
    // The configured tiers replace the defaults completely, so vip085 is absent rather than kept
    // from the built-in set.
    EXPECT_EQ(answer.body["data"], json({{"normal", 5.0}, {"vip25", 2.5}}));
}
