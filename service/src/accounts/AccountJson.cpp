#include "accounts/AccountJson.h"

#include <ledger/fees.h>
#include <ledger/money.h>

namespace brindlow::service {

namespace {

nlohmann::json optionalText(const std::optional<std::string>& text)
{
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

} // namespace

// An integer divided by a power of ten is the double nearest to that decimal, and the JSON
// writer prints the shortest text that reads back as the same double: the decimal itself.
nlohmann::json yuanNumber(std::int64_t thousandths)
{
    return ledger::toYuan(thousandths);
}

nlohmann::json perTenThousandNumber(std::int64_t rateUnits)
{
    return static_cast<double>(rateUnits) / static_cast<double>(ledger::kRateUnitsPerTenThousandth);
}

nlohmann::json accountJson(const AccountRow& account, const AccountFigures& figures)
{
    return nlohmann::json{
        {"id", account.id},
        {"accountName", account.accountName},
        {"brokerage", optionalText(account.brokerage)},
        {"initialFund", account.initialFund},
        {"currentFund", yuanNumber(figures.currentFund)},
        {"currentMarketValue", yuanNumber(figures.currentMarketValue)},
        {"totalAsset", yuanNumber(figures.totalAsset)},
        {"commissionRate", perTenThousandNumber(account.commissionRate)},
        {"minCommission", account.minCommission},
        {"status", account.status},
        {"createTime", account.createTime},
        {"remark", optionalText(account.remark)},
        {"accountType", account.accountType},
        {"stampDutyRate", perTenThousandNumber(account.stampDutyRate)},
    };
}

} // namespace brindlow::service
