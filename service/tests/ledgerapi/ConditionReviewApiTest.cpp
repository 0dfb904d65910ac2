// Trading conditions and review diaries: per-user and per-account records.

#include "LedgerApiTestSupport.h"

namespace {

using Json = nlohmann::json;

class ConditionApi : public LedgerApiTest
{
};

class ReviewApi : public LedgerApiTest
{
protected:
    // A valid diary body for one account and a yyyymmdd date, with a single stock suggestion.
    // Tests change one field of it at a time.
    static Json diary(long long account, int date)
    {
        return {{"accountId", account},
                {"reviewDate", date},
                {"marketSentiment", "46-55情绪平稳"},
                {"stockSuggestions",
                 {{{"stockCode", "600519"},
                   {"stockName", "贵州茅台"},
                   {"suggestion", "继续持有"},
                   {"addDescription", ""}}}},
                {"isPublic", true},
                {"reviewRemark", "缩量震荡"}};
    }
};

} // namespace

TEST_F(ConditionApi, UsersKeepTheirOwnConditions)
{
    // The name is padded with spaces; the list below returns it trimmed.
    const Answer added = post("/trade/condition/add",
                              {{"conditionName", " 均线多头 "},
                               {"marketIndicators", {"大盘站上20日线", "成交放量"}},
                               {"stockIndicators", Json::array()}},
                              alice);
    ASSERT_ENVELOPE_OK(added);
    const long long id = added.body["data"];
    // Bob's condition exists so that alice's list holding exactly one entry shows lists are per
    // user.
    ASSERT_ENVELOPE_OK(post("/trade/condition/add", {{"conditionName", "他人条件"}}, bob));

    const Answer listed = get("/trade/condition/list", alice);
    ASSERT_ENVELOPE_OK(listed);
    ASSERT_EQ(listed.body["data"].size(), 1u);
    EXPECT_EQ(listed.body["data"][0],
              Json({{"id", id},
                    {"userId", userIdOf(alice)},
                    {"conditionName", "均线多头"},
                    {"marketIndicators", {"大盘站上20日线", "成交放量"}},
                    {"stockIndicators", Json::array()}}));

    // A buy booked under the condition keeps its indicators after the condition is deleted.
    const long long account = createAccount(alice);
    Json buy = tradeTransaction(account, "000001", 1, 10000, 100, 5000, kMarch1);
    buy["conditionId"] = id;
    buy["marketIndicators"] = {"成交放量"};
    ASSERT_ENVELOPE_OK(post("/stock/trade/buyOrSell", buy, alice));

    // Bob cannot delete alice's condition. Once alice deletes it, a second delete is refused too,
    // while bob's own condition remains.
    EXPECT_ENVELOPE(del("/trade/condition/delete/" + std::to_string(id), bob), 400);
    ASSERT_ENVELOPE_OK(del("/trade/condition/delete/" + std::to_string(id), alice));
    EXPECT_ENVELOPE(del("/trade/condition/delete/" + std::to_string(id), alice), 400);
    EXPECT_TRUE(get("/trade/condition/list", alice).body["data"].empty());
    EXPECT_EQ(get("/trade/condition/list", bob).body["data"].size(), 1u);
    // The earlier buy survives the deletion: its condition_id is now NULL, but its indicator text
    // is still stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM trades WHERE condition_id IS NULL AND market_indicators LIKE '%成交放量%'"),
              1);

    struct Case
    {
        const char *name;
        Json body;
    };
    // Every one of these bodies is refused. The final count of 1 is bob's condition alone, so no
    // refused body wrote a row.
    const Case cases[] = {
        {"no name", {{"marketIndicators", {"a"}}}},
        {"blank name", {{"conditionName", "  "}}},
        {"indicator not a text", {{"conditionName", "x"}, {"stockIndicators", {1}}}},
        {"empty indicator", {{"conditionName", "x"}, {"stockIndicators", {""}}}},
        {"indicators not a list", {{"conditionName", "x"}, {"marketIndicators", "a"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ENVELOPE(post("/trade/condition/add", c.body, alice), 400);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM trade_conditions"), 1);
}

TEST_F(ReviewApi, OneDiaryPerAccountAndDay)
{
    const long long account = createAccount(alice);
    const Answer added = post("/review/log/add", diary(account, 20240315), alice);
    ASSERT_ENVELOPE_OK(added);
    ASSERT_TRUE(added.body["data"].is_number_integer());
    const std::string id = std::to_string(added.body["data"].get<long long>());

    const Answer twice = post("/review/log/add", diary(account, 20240315), alice);
    // The same account and day a second time is a conflict, 409, rather than a validation error.
    EXPECT_ENVELOPE(twice, 409);
    // Another account of the same user may have its own diary that day.
    ASSERT_ENVELOPE_OK(post("/review/log/add", diary(createAccount(alice), 20240315), alice));

    Json changed = diary(account, 20240315);
    changed["isPublic"] = false;
    changed["reviewRemark"] = "  放量突破  ";
    changed["stockSuggestions"] = Json::array();
    // Unlike condition names and transfer remarks, a diary remark is stored with its spaces. An
    // empty suggestion list is stored as '[]'.
    ASSERT_ENVELOPE_OK(put("/review/log/update/" + id, changed, alice));
    EXPECT_EQ(count("SELECT COUNT(*) FROM review_diaries WHERE id = " + id
                    + " AND is_public = 0 AND remark = '  放量突破  ' AND stock_suggestions = '[]'"),
              1);
    const Answer otherDay = post("/review/log/add", diary(account, 20240318), alice);
    ASSERT_ENVELOPE_OK(otherDay);
    // Moving the diary to a day its account already has is a conflict too.
    EXPECT_ENVELOPE(put("/review/log/update/" + id, diary(account, 20240318), alice), 409);

    // Bob can neither write into alice's account nor change her diary.
    EXPECT_ENVELOPE(post("/review/log/add", diary(account, 20240319), bob), 400);
    // Refused even though the body names bob's own account.
    EXPECT_ENVELOPE(put("/review/log/update/" + id, diary(createAccount(bob), 20240315), bob), 400);
    // The account holds the original diary and the one for the other day.
    EXPECT_EQ(count("SELECT COUNT(*) FROM review_diaries WHERE account_id = " + std::to_string(account)), 2);

    struct Case
    {
        const char *name;
        std::function<void(Json &)> change;
    };
    // Each case changes one field of a body for a free day, so only that field can cause the
    // refusal. isPublic must be a boolean, so 1 is refused.
    const Case cases[] = {
        {"no date", [](Json &b) { b.erase("reviewDate"); }},
        {"date as text", [](Json &b) { b["reviewDate"] = "20240320"; }},
        {"not a real day", [](Json &b) { b["reviewDate"] = 20240230; }},
        {"public flag not a truth value", [](Json &b) { b["isPublic"] = 1; }},
        {"suggestion not an object", [](Json &b) { b["stockSuggestions"] = {"600519"}; }},
        {"unknown account", [](Json &b) { b["accountId"] = 999999; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json body = diary(account, 20240320);
        c.change(body);
        EXPECT_ENVELOPE(post("/review/log/add", body, alice), 400);
    }
    // Three diaries in total: two for the first account and one for alice's second account.
    EXPECT_EQ(count("SELECT COUNT(*) FROM review_diaries"), 3);
}
