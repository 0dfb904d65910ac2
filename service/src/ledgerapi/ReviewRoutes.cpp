// The daily review diary of an account: written by the review dialog, listed by the dashboard.

#include "ApiError.h"
#include "Router.h"
#include "ledger/time.h"
#include "ledgerapi/Families.h"
#include "ledgerapi/LedgerCommon.h"
#include "ledgerapi/LedgerLoader.h"

namespace brindlow::service::ledgerapi {

namespace {

// Limits count UTF-8 characters, not bytes, as checked by utf8Length.
constexpr std::size_t kMaxSentimentChars = 32;
constexpr std::size_t kMaxSuggestionChars = 32;
constexpr std::size_t kMaxDescriptionChars = 200;
// Caps the number of stock suggestions in one diary; a longer list is refused as a whole.
constexpr std::size_t kMaxSuggestions = 200;
constexpr const char *kDiaryNotFound = "复盘日记不存在";
constexpr const char *kDiaryExists = "该账户当天已有复盘日记";

// One diary as read from a request body, ready to bind to the review_diaries columns.
struct Diary
{
    std::int64_t accountId = 0;
    int reviewDate = 0;
    std::string marketSentiment;
    // The normalised suggestion list, serialised as a JSON array of objects with four text keys.
    std::string suggestions; // JSON
    // Public unless the body sends isPublic false.
    int isPublic = 1;
    std::string remark;
};

// Answers "" for a missing or null key, so every stored suggestion has all four keys; a non-text
// value or text over maxChars is refused, naming the field under stockSuggestions.
std::string suggestionField(const nlohmann::json &item, const char *key, std::size_t maxChars)
{
    const auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return "";
    if (!it->is_string())
        throw ApiError::badField(std::string("stockSuggestions.") + key, "应为文本");
    const std::string text = it->get<std::string>();
    // Invalid UTF-8 is refused with the same length message as overlong text.
    if (!isValidUtf8(text) || utf8Length(text) > maxChars)
        throw ApiError::badField(std::string("stockSuggestions.") + key,
                                 "过长，最多 " + std::to_string(maxChars) + " 个字符");
    return text;
}

// Validates the whole body before any database work, so a bad field never opens a transaction.
Diary readDiary(const JsonBody &body)
{
    Diary diary;
    diary.accountId = body.requiredInteger("accountId");
    const std::int64_t date = body.requiredInteger("reviewDate");
    // The range check runs before the narrowing to int, so a huge value cannot wrap into a
    // valid-looking key; dayFromDateKey then refuses impossible days such as month 13.
    if (date < 19700101 || date > 99991231 || !ledger::dayFromDateKey(int(date)))
        throw ApiError::badField("reviewDate", "应为 yyyyMMdd 格式的日期");
    diary.reviewDate = int(date);
    diary.marketSentiment = body.optionalText("marketSentiment", kMaxSentimentChars).value_or("");
    diary.remark = body.optionalText("reviewRemark", kMaxRemarkChars).value_or("");
    const auto &json = body.json();
    const auto isPublic = json.find("isPublic");
    if (isPublic != json.end() && !isPublic->is_null()) {
        if (!isPublic->is_boolean())
            throw ApiError::badField("isPublic", "应为 true 或 false");
        diary.isPublic = isPublic->get<bool>() ? 1 : 0;
    }
    // An absent or null list is stored as an empty array, not as null.
    nlohmann::json suggestions = nlohmann::json::array();
    const auto list = json.find("stockSuggestions");
    if (list != json.end() && !list->is_null()) {
        // An over-long list fails with the same message as a list of the wrong type.
        if (!list->is_array() || list->size() > kMaxSuggestions)
            throw ApiError::badField("stockSuggestions", "应为个股建议列表");
        for (const auto &item : *list) {
            if (!item.is_object())
                throw ApiError::badField("stockSuggestions", "应为个股建议列表");
            // Unknown keys of an item are dropped; only these four are kept.
            suggestions.push_back({{"stockCode", suggestionField(item, "stockCode", 32)},
                                   {"stockName", suggestionField(item, "stockName", kMaxStockNameChars)},
                                   {"suggestion", suggestionField(item, "suggestion", kMaxSuggestionChars)},
                                   {"addDescription", suggestionField(item, "addDescription", kMaxDescriptionChars)}});
        }
    }
    // The replace handler keeps dump from throwing on malformed UTF-8.
    diary.suggestions = suggestions.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return diary;
}

// Counts other diaries of the account on that day; exceptId leaves out the diary being updated so
// it does not collide with itself, and addDiary passes 0.
bool dateTaken(soci::session &sql, std::int64_t accountId, int reviewDate, long long exceptId)
{
    long long found = 0;
    const long long account = accountId;
    sql << "SELECT COUNT(*) FROM review_diaries WHERE account_id = :a AND review_date = :d AND id <> :x",
        soci::use(account), soci::use(reviewDate), soci::use(exceptId), soci::into(found);
    return found > 0;
}

Reply addDiary(RequestContext &ctx)
{
    const Diary diary = readDiary(ctx.body());
    const long long userId = ctx.user().id;
    const long long now = ctx.service().clock.nowMillis();
    Database &db = ctx.service().db;
    const long long id = db.write([&](soci::session &sql) {
        // Taking the account lock first serialises writers of this account, so two adds for the
        // same day cannot both pass dateTaken before either inserts. The version it answers is
        // ignored; requireOwnedAccount then refuses a missing or foreign account.
        lockAccount(db, sql, diary.accountId);
        requireOwnedAccount(sql, userId, diary.accountId);
        if (dateTaken(sql, diary.accountId, diary.reviewDate, 0))
            throw ApiError(Code::conflict, kDiaryExists);
        const long long account = diary.accountId;
        long long newId = 0;
        // RETURNING id hands back the new row's key in the same statement.
        sql << "INSERT INTO review_diaries (account_id, review_date, market_sentiment, stock_suggestions, is_public, "
               "remark, created_at, updated_at) VALUES (:a, :d, :m, :s, :p, :r, :c, :u) RETURNING id",
            soci::use(account), soci::use(diary.reviewDate), soci::use(diary.marketSentiment),
            soci::use(diary.suggestions), soci::use(diary.isPublic), soci::use(diary.remark), soci::use(now),
            soci::use(now), soci::into(newId);
        return newId;
    });
    return Reply(id, "保存成功");
}

Reply updateDiary(RequestContext &ctx)
{
    // The route pattern allows only 1 to 18 digits, which always fit a long long; any failure of
    // stoll is still answered as a missing diary.
    const std::string idText = ctx.request().matches[1];
    long long id = 0;
    try {
        id = std::stoll(idText);
    } catch (const std::exception &) {
        throw ApiError(Code::badRequest, kDiaryNotFound);
    }
    const Diary diary = readDiary(ctx.body());
    const long long userId = ctx.user().id;
    const long long now = ctx.service().clock.nowMillis();
    Database &db = ctx.service().db;
    db.write([&](soci::session &sql) {
        long long currentAccount = 0;
        soci::indicator ind = soci::i_null;
        // Joining on accounts by user makes another user's diary look exactly like a missing one.
        sql << "SELECT d.account_id FROM review_diaries d JOIN accounts a ON a.id = d.account_id "
               "WHERE d.id = :id AND a.user_id = :u",
            soci::use(id), soci::use(userId), soci::into(currentAccount, ind);
        // No row, or a null account id, means not found.
        if (!sql.got_data() || ind != soci::i_ok)
            throw ApiError(Code::badRequest, kDiaryNotFound);
        // A diary stays with its account; moving it would be a new diary of another account.
        if (currentAccount != diary.accountId)
            throw ApiError::badField("accountId", "与复盘日记所属账户不一致");
        // The lock is taken only after ownership is confirmed, then dateTaken excludes this
        // diary's own id.
        lockAccount(db, sql, diary.accountId);
        if (dateTaken(sql, diary.accountId, diary.reviewDate, id))
            throw ApiError(Code::conflict, kDiaryExists);
        // account_id and created_at are not changed by an update.
        sql << "UPDATE review_diaries SET review_date = :d, market_sentiment = :m, stock_suggestions = :s, "
               "is_public = :p, remark = :r, updated_at = :u WHERE id = :id",
            soci::use(diary.reviewDate), soci::use(diary.marketSentiment), soci::use(diary.suggestions),
            soci::use(diary.isPublic), soci::use(diary.remark), soci::use(now), soci::use(id);
    });
    return Reply(nullptr, "修改成功");
}

} // namespace

void registerReviewRoutes(Router &router)
{
    // The update path carries the diary id as the first capture group, read by updateDiary.
    router.post("/review/log/add", Access::signedIn, addDiary);
    router.put(R"(/review/log/update/(\d{1,18}))", Access::signedIn, updateDiary);
}

} // namespace brindlow::service::ledgerapi
