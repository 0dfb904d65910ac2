#pragma once

#include "accounts/AccountStore.h"

#include <cstdint>

namespace brindlow::service {

class Clock;
class Database;
namespace ledgerapi {
class LedgerCache;
}

// What an account is worth now, in thousandths of a yuan: cash, the market value of what it
// holds, and their sum.
struct AccountFigures {
    std::int64_t currentFund = 0;
    std::int64_t currentMarketValue = 0;
    std::int64_t totalAsset = 0;
};

// The one place the account list and the account answers take these figures from. Takes a
// pooled connection of its own: call it outside any open read or write.
AccountFigures accountFigures(Database& db, ledgerapi::LedgerCache& ledgers, const Clock& clock,
                              const AccountRow& account);

} // namespace brindlow::service
