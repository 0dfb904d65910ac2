/*
 * Turns fields of a request's JSON body into checked ledger values, formats and parses times on
 * the exchange's clock, and reads from or writes to the stocks and trades tables. Each reader
 * either returns a usable value or throws ApiError::badField naming the field, so a handler can
 * call them one after another and stop at the first bad field. The money readers differ in the
 * unit they accept: optionalThousandths and requiredThousandths take thousandths, and requiredYuan
 * takes yuan.
 */
#include "ledgerapi/LedgerCommon.h"

#include "ApiError.h"
#include "JsonBody.h"
#include "ledger/money.h"
#include "ledger/time.h"

#include <cstdio>
#include <regex>

namespace brindlow::service::ledgerapi {

ledger::StockCode readStockCode(std::string_view field, std::string_view text)
{
    // Surrounding blanks are dropped before the emptiness check, so a field of only spaces counts
    // as missing rather than as a bad code.
    const std::string clean = trimmed(text);
    if (clean.empty())
        throw ApiError::badField(field, "缺失");
    ledger::CodeParse parsed = ledger::normalizeStockCode(clean);
    if (!parsed.value)
        throw ApiError::badField(field, parsed.message.empty() ? "不是有效的股票代码" : parsed.message);
    return *parsed.value;
}

std::vector<std::string> readTextList(const JsonBody &body, std::string_view key)
{
    std::vector<std::string> items;
    const auto it = body.json().find(key);
    // An absent key and an explicit null both give an empty list, so a client may leave the field
    // out.
    if (it == body.json().end() || it->is_null())
        return items;
    if (!it->is_array())
        throw ApiError::badField(key, "应为文本列表");
    // The item count is checked before any item, so an oversized array is refused without reading
    // its items.
    if (it->size() > kMaxIndicators)
        throw ApiError::badField(key, "最多 " + std::to_string(kMaxIndicators) + " 项");
    for (const auto &item : *it) {
        if (!item.is_string())
            throw ApiError::badField(key, "应为文本列表");
        std::string text = trimmed(item.get<std::string>());
        if (text.empty())
            throw ApiError::badField(key, "不能包含空项");
        // Text that is not valid UTF-8 is refused with the same message as text that is too long.
        if (!isValidUtf8(text) || utf8Length(text) > kMaxIndicatorChars)
            throw ApiError::badField(key, "每项最多 " + std::to_string(kMaxIndicatorChars) + " 个字符");
        items.push_back(std::move(text));
    }
    return items;
}

std::optional<ledger::Money> optionalThousandths(const JsonBody &body, std::string_view key)
{
    const auto it = body.json().find(key);
    if (it == body.json().end() || it->is_null())
        return std::nullopt;
    // Integers pass through unchanged, including negative ones and zero.
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    if (it->is_number_float()) {
        // A whole number sent as 5000.0 is the same amount; a fraction of a thousandth is not.
        const double value = it->get<double>();
        auto money = ledger::moneyFromThousandths(value);
        // The float is accepted only when its converted amount, turned back into a double, equals
        // what was sent. 5000.0 becomes 5000, while 5000.5 fails the comparison and falls through
        // to the error below.
        if (money && double(*money) == value)
            return money;
    }
    throw ApiError::badField(key, "应为整数（单位：厘）");
}

ledger::Money requiredThousandths(const JsonBody &body, std::string_view key)
{
    auto value = optionalThousandths(body, key);
    if (!value)
        throw ApiError::badField(key, "缺失");
    return *value;
}

ledger::Money requiredYuan(const JsonBody &body, std::string_view key)
{
    const auto it = body.json().find(key);
    if (it == body.json().end() || it->is_null())
        throw ApiError::badField(key, "缺失");
    std::optional<ledger::Money> money;
    if (it->is_number_integer()) {
        const auto yuan = it->get<std::int64_t>();
        // The integer must be strictly between minus and plus one trillion before it is multiplied
        // by kMoneyPerYuan. Outside that range money stays empty and the field is refused below.
        if (yuan > -1'000'000'000'000LL && yuan < 1'000'000'000'000LL)
            money = yuan * ledger::kMoneyPerYuan;
    } else if (it->is_number_float()) {
        money = ledger::moneyFromYuan(it->get<double>());
    } else if (it->is_string()) {
        // Amounts may also arrive as text, trimmed and then parsed by parseYuan.
        money = ledger::parseYuan(trimmed(it->get<std::string>()));
    }
    // Any other JSON type, such as a bool or an array, also reaches this error, because none of
    // the branches above set money.
    if (!money)
        throw ApiError::badField(key, "应为金额（元）");
    return *money;
}

void require(const ledger::Verdict &verdict)
{
    if (!verdict)
        throw ApiError(Code::badRequest, verdict.message);
}

std::string shanghaiDateTimeText(ledger::Instant t)
{
    const ledger::Day day = ledger::shanghaiDay(t);
    const ledger::CivilDate date = ledger::civilFromDay(day);
    // The time is split into a day on the exchange's clock plus milliseconds since that day began.
    // At 09:30:15, msOfDay is 34215000, which gives 34215 seconds and prints as 09:30:15.
    const std::int64_t msOfDay = t - ledger::startOfDay(day);
    const int seconds = int(msOfDay / 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day, seconds / 3600,
                  (seconds / 60) % 60, seconds % 60);
    return text;
}

std::optional<ledger::Day> parseDay(std::string_view text)
{
    static const std::regex pattern(R"(^(\d{4})-(\d{2})-(\d{2})$)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(text.begin(), text.end(), m, pattern))
        return std::nullopt;
    // The parts are packed as year*10000 + month*100 + day. The regex checks only the digit count,
    // so dayFromDateKey decides whether the month and day exist.
    const int key = std::stoi(m[1].str()) * 10000 + std::stoi(m[2].str()) * 100 + std::stoi(m[3].str());
    return ledger::dayFromDateKey(key);
}

std::optional<ledger::Instant> parseShanghaiDateTime(std::string_view text)
{
    // The date can stand alone or be followed by a space or "T" and HH:mm, with :ss optional.
    // Omitted parts count as zero.
    static const std::regex pattern(R"(^(\d{4}-\d{2}-\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(text.begin(), text.end(), m, pattern))
        return std::nullopt;
    // The date part is checked again through parseDay, using a view into the original text, so an
    // impossible date fails here.
    const auto day = parseDay(std::string_view(&*m[1].first, std::size_t(m[1].length())));
    if (!day)
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (m[2].matched) {
        hour = std::stoi(m[2].str());
        minute = std::stoi(m[3].str());
        second = m[4].matched ? std::stoi(m[4].str()) : 0;
    }
    // The regex allows any two digits, so hour 24 or minute 60 is refused here.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return ledger::startOfDay(*day) + (hour * 3600LL + minute * 60LL + second) * 1000;
}

std::optional<std::string> stockNameOf(soci::session &sql, const std::string &code)
{
    std::string name;
    // The indicator starts out null, so a name column that is NULL yields nothing, the same as a
    // code that has no row.
    soci::indicator ind = soci::i_null;
    sql << "SELECT name FROM stocks WHERE code = :c", soci::use(code), soci::into(name, ind);
    if (!sql.got_data() || ind != soci::i_ok)
        return std::nullopt;
    return name;
}

std::int64_t insertTrade(soci::session &sql, const NewTrade &row)
{
    const ledger::Trade &t = row.trade;
    const TradeDetails &d = row.details;
    const long long accountId = row.accountId;
    const int type = static_cast<int>(t.type);
    const long long price = t.price, quantity = t.quantity, amount = t.amount, fee = t.fee, stampDuty = t.stampDuty,
                    tradeTime = t.tradeTime, stopLoss = d.stopLossPrice, stopProfit = d.stopProfitPrice,
                    createdAt = d.createdAt;
    const long long conditionId = d.conditionId.value_or(0);
    // Each optional detail is bound together with an indicator. The placeholder value (0 or "") is
    // ignored when the indicator says null, so an absent value is stored as NULL.
    soci::indicator conditionInd = d.conditionId ? soci::i_ok : soci::i_null;
    const std::string remark = d.remark.value_or("");
    soci::indicator remarkInd = d.remark ? soci::i_ok : soci::i_null;
    const std::string importKey = d.importKey.value_or("");
    soci::indicator importKeyInd = d.importKey ? soci::i_ok : soci::i_null;
    // Indicator lists are stored as JSON text, and loading reads them back with
    // indicatorsFromJson.
    const std::string market = indicatorsToJson(d.marketIndicators);
    const std::string stock = indicatorsToJson(d.stockIndicators);
    long long id = 0;
    sql << "INSERT INTO trades (account_id, stock_code, stock_name, trade_type, price, quantity, amount, commission, "
           "stamp_duty, trade_time, condition_id, market_indicators, stock_indicators, stop_loss_price, "
           "stop_profit_price, remark, source, import_key, created_at) VALUES (:a, :code, :name, :type, :price, "
           ":qty, :amount, :fee, :duty, :time, :cond, :market, :stock, :loss, :profit, :remark, :source, :ikey, "
           ":created) RETURNING id",
        soci::use(accountId), soci::use(t.stockCode), soci::use(t.stockName), soci::use(type), soci::use(price),
        soci::use(quantity), soci::use(amount), soci::use(fee), soci::use(stampDuty), soci::use(tradeTime),
        soci::use(conditionId, conditionInd), soci::use(market), soci::use(stock), soci::use(stopLoss),
        soci::use(stopProfit), soci::use(remark, remarkInd), soci::use(d.source), soci::use(importKey, importKeyInd),
        soci::use(createdAt), soci::into(id);
    // The id comes from the RETURNING clause of the same statement, so no second query is needed
    // to find the new row.
    return id;
}

} // namespace brindlow::service::ledgerapi
