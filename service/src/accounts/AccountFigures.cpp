#include "accounts/AccountFigures.h"

#include "Clock.h"
#include "Database.h"
#include "ledgerapi/LedgerCache.h"
#include "ledgerapi/LedgerLoader.h"

#include "ledger/ledger.h"

namespace brindlow::service {

AccountFigures accountFigures(Database& db, ledgerapi::LedgerCache& ledgers, const Clock& clock,
                              const AccountRow& account)
{
    // The same replay as the dashboard's statistics, so the account list and the statistics panel
    // never disagree: cash after every booking, holdings at their newest close.
    const ledgerapi::SnapshotPtr snapshot = db.read([&](soci::session& sql) {
        const ledgerapi::AccountInfo info = ledgerapi::requireOwnedAccount(sql, account.userId, account.id);
        return ledgers.snapshot(sql, info, clock.nowMillis());
    });
    const ledger::AccountStatistics& statistics = snapshot->report.statistics;

    AccountFigures figures;
    figures.currentFund = statistics.cashBalance;
    figures.currentMarketValue = statistics.totalMarketValue;
    figures.totalAsset = statistics.totalAsset;
    return figures;
}

} // namespace brindlow::service
