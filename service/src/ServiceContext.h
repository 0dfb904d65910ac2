#pragma once

#include "Clock.h"
#include "CodeDelivery.h"
#include "Database.h"
#include "Settings.h"
#include "Token.h"
#include "VerificationCodes.h"

namespace brindlow::service::ledgerapi {
class LedgerCache;
}

namespace brindlow::service {

// What route handlers share: settings, storage, time, tokens, codes and the replayed ledgers. The
// ledger cache checks every entry against the database's versions before use, so several
// instances can serve one PostgreSQL database.
struct ServiceContext {
    const Settings& settings;
    Database& db;
    const Clock& clock;
    const TokenSigner& tokens;
    VerificationCodes& codes;
    CodeDelivery& delivery;
    ledgerapi::LedgerCache& ledgers;
};

} // namespace brindlow::service
