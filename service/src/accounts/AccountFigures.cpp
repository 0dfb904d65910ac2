#include "accounts/AccountFigures.h"

#include "Clock.h"
#include "Database.h"
#include "ledgerapi/LedgerLoader.h"

#include "ledger/ledger.h"

namespace brindlow::service {

AccountFigures accountFigures(Database& db, const Clock& clock, const AccountRow& account)
{
    // The same replay as the dashboard's statistics, so the account list and the statistics panel
    // never disagree: cash after every booking, holdings at their newest close.
    ledgerapi::AccountInfo info;
    info.id = account.id;
    info.userId = account.userId;
    info.accountName = account.accountName;
    info.initialFund = account.initialFund;
    info.status = account.status;
    info.accountType = account.accountType;
    info.createTime = account.createTime;
    const ledgerapi::LoadedLedger loaded = db.read([&](soci::session& sql) {
        return ledgerapi::loadLedger(sql, info, ledgerapi::LoadOptions{.prices = true, .details = false});
    });
    ledger::LedgerInput input = loaded.input(clock.nowMillis());
    input.withAdjustments = false;
    input.withFundRecords = false;
    const ledger::AccountStatistics statistics = ledger::computeLedger(input).statistics;

    AccountFigures figures;
    figures.currentFund = statistics.cashBalance;
    figures.currentMarketValue = statistics.totalMarketValue;
    figures.totalAsset = statistics.totalAsset;
    return figures;
}

} // namespace brindlow::service
