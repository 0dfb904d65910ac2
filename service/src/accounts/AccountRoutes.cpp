/*
 * Serves a signed-in user's brokerage accounts over HTTP: list, create, edit, delete, batch enable
 * or disable, and a table of fee rates. Handlers read the JSON body through small readers that
 * trim text, count UTF-8 characters, convert per-ten-thousand rates and thousandth amounts with
 * the ledger helpers, and throw ApiError on the first bad field. Each write goes through db.write
 * and looks rows up by both the user's id and the account id. Answers are built only after the
 * write returns, because accountFigures takes its own pooled connection.
 */
#include "accounts/AccountRoutes.h"

#include "Router.h"
#include "accounts/AccountFigures.h"
#include "accounts/AccountJson.h"
#include "accounts/AccountStore.h"

#include <ledger/fees.h>
#include <ledger/money.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace brindlow::service {

namespace {

constexpr std::size_t kMaxNameChars = 50;
constexpr std::size_t kMaxBrokerageChars = 50;
constexpr std::size_t kMaxRemarkChars = 500;
constexpr std::size_t kMaxBatchIds = 1000;
// The legal cap of the commission: 3 per thousand, i.e. 30 per ten thousand.
constexpr std::int64_t kMaxCommissionRate = 30 * ledger::kRateUnitsPerTenThousandth;
// One trillion yuan: far beyond any brokerage account, and far from overflowing the sums of a ledger.
constexpr std::int64_t kMaxMoney = 1'000'000'000'000'000;
// 9999-12-31T23:59:59.999Z: the latest instant a client can show as a date.
constexpr std::int64_t kMaxInstant = 253'402'300'799'999;

const char* const kNoSuchAccount = "账户不存在";

// A present key that is not a number is refused; absent and null read as no value.
std::optional<double> optionalNumber(const JsonBody& body, std::string_view key)
{
    if (!body.has(key))
        return std::nullopt;
    const nlohmann::json& value = body.json().at(std::string(key));
    // Integers and floats both pass. A string such as "5" is refused rather than converted.
    if (!value.is_number())
        throw ApiError::badField(key, "应为数值");
    return value.get<double>();
}

// Accepts only text that is wholly a base-10 integer: "12" gives 12, while "12a", " 12", "+12", an
// empty string and values outside the int64 range all throw.
std::int64_t parseInteger(std::string_view key, const std::string& text)
{
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        throw ApiError::badField(key, "应为整数");
    return value;
}

long long requiredQueryId(const httplib::Request& request)
{
    // The id comes from the query string, not from the body.
    const auto text = optionalQueryText(request, "id", 32);
    if (!text)
        throw ApiError::badField("id", "缺失");
    return parseInteger("id", *text);
}

int readStatus(std::int64_t status)
{
    if (status != 0 && status != 1)
        throw ApiError::badField("status", "应为0（禁用）或1（启用）");
    return int(status);
}

std::string readName(const JsonBody& body)
{
    // Read generously first: the limit counts the name without its surrounding spaces.
    const auto raw = body.optionalText("accountName", 4 * kMaxNameChars);
    // A missing name and a name made only of spaces both end up empty and are refused.
    const std::string name = raw ? trimmed(*raw) : std::string();
    if (name.empty())
        throw ApiError::badField("accountName", "请输入账户名称");
    if (utf8Length(name) > kMaxNameChars)
        throw ApiError::badField("accountName", "过长，最多 50 个字符");
    return name;
}

// Absent gives nullopt. Present text is trimmed and may become empty; callers decide what to do
// with that, since the remark turns empty into no value while the brokerage keeps the empty
// string.
std::optional<std::string> readTrimmed(const JsonBody& body, std::string_view key, std::size_t maxChars)
{
    const auto raw = body.optionalText(key, 4 * maxChars);
    if (!raw)
        return std::nullopt;
    std::string text = trimmed(*raw);
    if (utf8Length(text) > maxChars)
        throw ApiError::badField(key, "过长，最多 " + std::to_string(maxChars) + " 个字符");
    return text;
}

std::int64_t readCommissionRate(const JsonBody& body)
{
    const auto rate = optionalNumber(body, "commissionRate");
    if (!rate)
        throw ApiError::badField("commissionRate", "缺失");
    const auto units = ledger::rateFromPerTenThousand(*rate);
    // With kMaxCommissionRate at 30 per ten thousand, 2.5 is accepted, while 0 and 31 are refused,
    // as is any value rateFromPerTenThousand cannot convert.
    if (!units || *units <= 0 || *units > kMaxCommissionRate)
        throw ApiError::badField("commissionRate", "应大于0且不超过30（万分之，即法定上限千分之三）");
    return *units;
}

std::int64_t readMinCommission(const JsonBody& body)
{
    const auto value = optionalNumber(body, "minCommission");
    if (!value)
        throw ApiError::badField("minCommission", "缺失");
    // Thousandths of a yuan, possibly with a fraction (5000.0): rounded to the thousandth.
    const auto money = ledger::moneyFromThousandths(*value);
    // Zero is allowed. The upper bound is kMaxMoney, one trillion yuan counted in thousandths.
    if (!money || *money < 0 || *money > kMaxMoney)
        throw ApiError::badField("minCommission", "应为大于等于0的有效金额");
    return *money;
}

std::optional<std::int64_t> readStampDutyRate(const JsonBody& body)
{
    const auto rate = optionalNumber(body, "stampDutyRate");
    if (!rate)
        return std::nullopt;
    const auto units = ledger::rateFromPerTenThousand(*rate);
    // Only a failed conversion is refused here; no further range is applied, and zero passes.
    if (!units)
        throw ApiError::badField("stampDutyRate", "应为0到10000之间的数值（万分之）");
    return *units;
}

std::optional<int> readAccountType(const JsonBody& body)
{
    const auto type = body.optionalInteger("accountType");
    if (!type)
        return std::nullopt;
    if (*type != 1 && *type != 2)
        throw ApiError::badField("accountType", "应为1（沪深京A股）或2（沪深京B股）");
    return int(*type);
}

std::optional<std::int64_t> readCreateTime(const JsonBody& body)
{
    const auto time = body.optionalInteger("createTime");
    if (!time)
        return std::nullopt;
    if (*time < 0 || *time > kMaxInstant)
        throw ApiError::badField("createTime", "不是有效的时间");
    return *time;
}

std::optional<int> readOptionalStatus(const JsonBody& body)
{
    const auto status = body.optionalInteger("status");
    if (!status)
        return std::nullopt;
    return readStatus(*status);
}

// The fields create and edit share. On edit, an absent brokerage or remark clears it (the page
// sends no remark when the user emptied it); an absent type, time, stamp duty or status keeps
// the stored value.
void readEditableFields(const JsonBody& body, AccountRow& row)
{
    row.accountName = readName(body);
    row.brokerage = readTrimmed(body, "brokerage", kMaxBrokerageChars);
    row.commissionRate = readCommissionRate(body);
    row.minCommission = readMinCommission(body);
    row.remark = readTrimmed(body, "remark", kMaxRemarkChars);
    // An emptied remark is stored as no value, the same as an absent one.
    if (row.remark && row.remark->empty())
        row.remark.reset();
    // Fields not supplied keep whatever row already holds, so the caller must fill them first:
    // createAccount sets defaults, and editAccount starts from the stored row.
    if (auto type = readAccountType(body))
        row.accountType = *type;
    if (auto time = readCreateTime(body))
        row.createTime = *time;
    if (auto stamp = readStampDutyRate(body))
        row.stampDutyRate = *stamp;
    if (auto status = readOptionalStatus(body))
        row.status = *status;
}

// Each call runs accountFigures, and so one pooled read, per account.
nlohmann::json answer(ServiceContext& service, const AccountRow& row)
{
    return accountJson(row, accountFigures(service.db, service.ledgers, service.clock, row));
}

nlohmann::json answerList(ServiceContext& service, const std::vector<AccountRow>& rows)
{
    nlohmann::json list = nlohmann::json::array();
    for (const AccountRow& row : rows)
        list.push_back(answer(service, row));
    return list;
}

Reply listAccounts(RequestContext& ctx)
{
    std::optional<int> status;
    // status is optional. When given, it must parse as an integer that is 0 or 1, and it filters
    // the list.
    if (const auto text = optionalQueryText(ctx.request(), "status", 8))
        status = readStatus(parseInteger("status", *text));
    const long long userId = ctx.user().id;
    const auto rows =
        ctx.service().db.read([&](soci::session& sql) { return AccountStore::list(sql, userId, status); });
    return Reply(answerList(ctx.service(), rows));
}

Reply createAccount(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const JsonBody& body = ctx.body();
    AccountRow row;
    row.userId = ctx.user().id;
    // Defaults for a new account: now as createTime, stamp duty 0, type 1 and enabled.
    // readEditableFields overrides any of these the body supplies.
    row.createTime = service.clock.nowMillis();
    row.stampDutyRate = 0;
    row.accountType = 1;
    row.status = 1;
    readEditableFields(body, row);
    row.initialFund = body.requiredInteger("initialFund");
    if (row.initialFund <= 0 || row.initialFund > kMaxMoney)
        throw ApiError::badField("initialFund", "请输入大于0的有效金额");
    // The new id is stored into row so the answer carries it. Figures are computed only after
    // db.write has returned.
    row.id = service.db.write(
        [&](soci::session& sql) { return AccountStore::insert(sql, row, service.clock.nowMillis()); });
    return Reply(answer(service, row), "账户创建成功");
}

Reply editAccount(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const long long id = requiredQueryId(ctx.request());
    const JsonBody& body = ctx.body();
    const long long userId = ctx.user().id;
    const AccountRow row = service.db.write([&](soci::session& sql) {
        // The lookup is given both the user's id and the account id. When it finds nothing, the
        // request ends as notFound and nothing is written.
        auto stored = AccountStore::byIdForUpdate(sql, userId, id);
        if (!stored)
            throw ApiError(Code::notFound, kNoSuchAccount);
        // The initial fund is fixed at creation (the page shows it read-only); what the body
        // carries for it is not applied.
        AccountRow edited = *stored;
        // A bad field throws inside the write callback, so update never runs for a partly read
        // body.
        readEditableFields(body, edited);
        AccountStore::update(sql, edited, service.clock.nowMillis());
        return edited;
    });
    return Reply(answer(service, row), "账户编辑成功");
}

Reply deleteAccount(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const long long id = requiredQueryId(ctx.request());
    const long long userId = ctx.user().id;
    service.db.write([&](soci::session& sql) {
        // Deletes only after the same user-and-id lookup succeeds; otherwise the request ends as
        // notFound.
        if (!AccountStore::byIdForUpdate(sql, userId, id))
            throw ApiError(Code::notFound, kNoSuchAccount);
        AccountStore::remove(sql, userId, id);
    });
    return Reply(nullptr, "账户删除成功");
}

std::vector<long long> readIds(const JsonBody& body)
{
    // Duplicates are dropped while keeping first-seen order, so [3, 3, 5] becomes [3, 5]. A float
    // such as 3.0 is refused because it is not an integer value in JSON.
    if (!body.has("ids"))
        throw ApiError::badField("ids", "缺失");
    const nlohmann::json& ids = body.json().at("ids");
    if (!ids.is_array())
        throw ApiError::badField("ids", "应为账户id的数组");
    if (ids.empty())
        throw ApiError::badField("ids", "请先选择要操作的账户");
    if (ids.size() > kMaxBatchIds)
        throw ApiError::badField("ids", "一次最多操作 1000 个账户");
    std::vector<long long> out;
    for (const auto& id : ids) {
        if (!id.is_number_integer())
            throw ApiError::badField("ids", "应为账户id的数组");
        const long long value = id.get<long long>();
        if (std::find(out.begin(), out.end(), value) == out.end())
            out.push_back(value);
    }
    return out;
}

Reply batchUpdateStatus(RequestContext& ctx)
{
    ServiceContext& service = ctx.service();
    const JsonBody& body = ctx.body();
    const std::vector<long long> ids = readIds(body);
    const int status = readStatus(body.requiredInteger("status"));
    const long long userId = ctx.user().id;
    const auto rows = service.db.write([&](soci::session& sql) {
        // Every id is checked before anything changes: one foreign or unknown id refuses the batch.
        std::vector<AccountRow> owned;
        for (long long id : ids) {
            auto row = AccountStore::byIdForUpdate(sql, userId, id);
            if (!row)
                throw ApiError(Code::notFound, kNoSuchAccount);
            owned.push_back(std::move(*row));
        }
        // One timestamp serves the whole batch, so every row gets the same update time.
        const std::int64_t now = service.clock.nowMillis();
        for (AccountRow& row : owned) {
            AccountStore::setStatus(sql, userId, row.id, status, now);
            // The rows in memory are updated to match, so the answer shows the new status without
            // reading the rows again.
            row.status = status;
        }
        return owned;
    });
    // answerList runs after the write has returned, as accountFigures requires.
    return Reply(answerList(service, rows), status == 1 ? "账户批量启用成功" : "账户批量禁用成功");
}

// The tiers do not depend on the amount or the count the page names: it multiplies them itself.
Reply feeComparison(RequestContext& ctx)
{
    nlohmann::json rates = nlohmann::json::object();
    // Each tier's key maps to its rate. If two tiers share a key, the later tier's rate wins.
    for (const FeeTier& tier : ctx.service().settings.feeTiers)
        rates[tier.key] = tier.rate;
    return Reply(std::move(rates));
}

} // namespace

void registerAccountRoutes(Router& router)
{
    // Create, edit and delete share one path and differ only by HTTP method. Every route requires
    // a signed-in user.
    router.get("/account/list", Access::signedIn, listAccounts);
    router.post("/account/edit", Access::signedIn, createAccount);
    router.put("/account/edit", Access::signedIn, editAccount);
    router.del("/account/edit", Access::signedIn, deleteAccount);
    router.post("/api-account/batch/update-status", Access::signedIn, batchUpdateStatus);
    router.post("/api-account/fee-comparison", Access::signedIn, feeComparison);
}

} // namespace brindlow::service
