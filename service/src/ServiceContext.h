#pragma once

#include "Clock.h"
#include "CodeDelivery.h"
#include "Database.h"
#include "Settings.h"
#include "Token.h"
#include "VerificationCodes.h"

namespace brindlow::service {

// What route handlers share: settings, storage, time, tokens and codes. Holds no per-user state,
// so several instances can serve one PostgreSQL database.
struct ServiceContext {
    const Settings& settings;
    Database& db;
    const Clock& clock;
    const TokenSigner& tokens;
    VerificationCodes& codes;
    CodeDelivery& delivery;
};

} // namespace brindlow::service
