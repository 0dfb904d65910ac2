#pragma once

#include "Clock.h"

#include <soci/soci.h>

#include <cstdint>
#include <string>

namespace brindlow::service {

class Database;

struct CodePolicy {
    std::int64_t lifetimeMillis = 5 * 60 * 1000;
    int maxAttempts = 5;
    std::int64_t resendIntervalMillis = 60 * 1000;
    int maxSendsPerTargetPerDay = 20;
    int maxSendsPerAddressPerHour = 30;
};

enum class CodeCheck { accepted, wrong, noValidCode };

namespace CodePurpose {
inline constexpr const char* login = "login";
inline constexpr const char* registration = "register";
} // namespace CodePurpose

// Six-digit verification codes: stored as keyed hashes, valid for a while, burnt after too many
// wrong tries, and limited in how often they are sent. All counters live in the database, so
// several service instances share them.
class VerificationCodes {
public:
    VerificationCodes(Database& db, const Clock& clock, std::string hashKey, CodePolicy policy = {});

    // Runs inside the caller's transaction. Returns the clear code for delivery; throws
    // ApiError 429 when a send limit is reached. Earlier codes of the target and purpose die.
    std::string issue(soci::session& sql, const std::string& target, const std::string& purpose,
                      const std::string& clientAddress);

    // Runs inside the caller's transaction, which must be committed even when the code is wrong
    // so that the attempt counts. An accepted code is used up.
    CodeCheck consume(soci::session& sql, const std::string& target, const std::string& purpose,
                      const std::string& code);

    const CodePolicy& policy() const { return m_policy; }

private:
    std::string hash(const std::string& target, const std::string& purpose, const std::string& code) const;

    Database& m_db;
    const Clock& m_clock;
    std::string m_hashKey;
    CodePolicy m_policy;
};

} // namespace brindlow::service
