/*
 * Issues and checks one-time six-digit codes kept in the verification_codes table, where only an
 * HMAC of purpose, target and code is stored. issue takes per-target and per-address keys, applies
 * three send limits, prunes old rows, retires earlier live codes for the same target and purpose,
 * and stores a fresh hash. consume takes the same per-target key, picks the newest live code, and
 * either marks it consumed or counts a wrong try. Both run on the caller's session, so their
 * limits and attempt counts last only if the caller commits.
 */
#include "VerificationCodes.h"

#include "ApiError.h"
#include "Database.h"
#include "Token.h"

#include <sodium.h>

#include <cstdio>

namespace brindlow::service {

namespace {
constexpr std::int64_t kHourMillis = 60LL * 60 * 1000;
constexpr std::int64_t kDayMillis = 24 * kHourMillis;
} // namespace

VerificationCodes::VerificationCodes(Database& db, const Clock& clock, std::string hashKey, CodePolicy policy)
    : m_db(db)
    , m_clock(clock)
    , m_hashKey(std::move(hashKey))
    , m_policy(policy)
{
}

// The same key and the same three inputs always give the same hex digest, so consume can check a
// code by recomputing this digest instead of storing the clear code.
std::string VerificationCodes::hash(const std::string& target, const std::string& purpose,
                                    const std::string& code) const
{
    return toHex(hmacSha256(m_hashKey, purpose + "\n" + target + "\n" + code));
}

std::string VerificationCodes::issue(soci::session& sql, const std::string& target, const std::string& purpose,
                                     const std::string& clientAddress)
{
    // Concurrent issues for one target or one address take these keys and so run one at a time;
    // the counts read below therefore cannot interleave with another insert for the same target or
    // address.
    m_db.lockKey(sql, "code-target:" + target);
    m_db.lockKey(sql, "code-address:" + clientAddress);
    const std::int64_t now = m_clock.nowMillis();

    long long lastSent = 0;
    soci::indicator lastInd = soci::i_null;
    sql << "SELECT MAX(created_at) FROM verification_codes WHERE target = :t", soci::use(target),
        soci::into(lastSent, lastInd);
    // With no earlier code, MAX is NULL and this check is skipped. With the default interval of
    // 60000 ms, a code sent at 1000000 blocks any new one until now reaches 1060000.
    if (lastInd == soci::i_ok && now - lastSent < m_policy.resendIntervalMillis)
        throw ApiError(Code::tooManyRequests, "验证码发送过于频繁，请稍后再试");

    const long long dayAgo = now - kDayMillis;
    long long sentToday = 0;
    sql << "SELECT COUNT(*) FROM verification_codes WHERE target = :t AND created_at > :since", soci::use(target),
        soci::use(dayAgo), soci::into(sentToday);
    // Counts this target's codes from the last 24 hours. With the default cap of 20, the 21st send
    // is refused.
    if (sentToday >= m_policy.maxSendsPerTargetPerDay)
        throw ApiError(Code::tooManyRequests, "今日验证码发送次数已达上限，请明天再试");

    const long long hourAgo = now - kHourMillis;
    long long sentFromAddress = 0;
    sql << "SELECT COUNT(*) FROM verification_codes WHERE client_address = :a AND created_at > :since",
        soci::use(clientAddress), soci::use(hourAgo), soci::into(sentFromAddress);
    if (sentFromAddress >= m_policy.maxSendsPerAddressPerHour)
        throw ApiError(Code::tooManyRequests, "验证码请求过于频繁，请稍后再试");

    // Rows older than two days fall outside every counting window (one day and one hour), so
    // deleting them changes no limit. Only this target's rows are pruned.
    const long long staleBefore = now - 2 * kDayMillis;
    sql << "DELETE FROM verification_codes WHERE target = :t AND created_at < :before", soci::use(target),
        soci::use(staleBefore);
    // Retires any still-live code for this target and purpose, so only the code about to be
    // inserted can be accepted.
    sql << "UPDATE verification_codes SET consumed = 1 WHERE target = :t AND purpose = :p AND consumed = 0",
        soci::use(target), soci::use(purpose);

    char digits[8];
    // randombytes_uniform gives an unbiased value from 0 to 999999, and %06u pads it, so 42
    // becomes 000042. Eight bytes hold the six digits plus the terminator.
    std::snprintf(digits, sizeof digits, "%06u", unsigned(randombytes_uniform(1000000)));
    const std::string code(digits);
    const std::string codeHash = hash(target, purpose, code);
    const long long createdAt = now;
    const long long expiresAt = now + m_policy.lifetimeMillis;
    sql << "INSERT INTO verification_codes (target, purpose, code_hash, client_address, created_at, expires_at, "
           "attempts, consumed) VALUES (:t, :p, :h, :a, :c, :e, 0, 0)",
        soci::use(target), soci::use(purpose), soci::use(codeHash), soci::use(clientAddress), soci::use(createdAt),
        soci::use(expiresAt);
    return code;
}

CodeCheck VerificationCodes::consume(soci::session& sql, const std::string& target, const std::string& purpose,
                                     const std::string& code)
{
    m_db.lockKey(sql, "code-target:" + target);
    const long long now = m_clock.nowMillis();
    long long id = 0;
    std::string storedHash;
    int attempts = 0;
    // Only the newest code that is unconsumed and not expired is considered; id breaks ties
    // between codes with equal created_at. The text from m_db.forUpdate() is appended to the
    // query.
    sql << std::string("SELECT id, code_hash, attempts FROM verification_codes WHERE target = :t AND purpose = :p "
                       "AND consumed = 0 AND expires_at > :now ORDER BY created_at DESC, id DESC LIMIT 1")
               + m_db.forUpdate(),
        soci::use(target), soci::use(purpose), soci::use(now), soci::into(id), soci::into(storedHash),
        soci::into(attempts);
    // This also covers a target whose codes have all expired or been used.
    if (!sql.got_data())
        return CodeCheck::noValidCode;

    const std::string offered = hash(target, purpose, code);
    // The size check comes first so that sodium_memcmp, whose running time does not depend on
    // where the bytes differ, never reads past the shorter digest.
    if (offered.size() == storedHash.size() && sodium_memcmp(offered.data(), storedHash.data(), offered.size()) == 0) {
        sql << "UPDATE verification_codes SET consumed = 1 WHERE id = :id", soci::use(id);
        return CodeCheck::accepted;
    }
    // With the default of 5, the fifth wrong try sets consumed to 1. A sixth try then gets
    // noValidCode, even with the right digits.
    const int tries = attempts + 1;
    const int burnt = tries >= m_policy.maxAttempts ? 1 : 0;
    sql << "UPDATE verification_codes SET attempts = :a, consumed = :c WHERE id = :id", soci::use(tries),
        soci::use(burnt), soci::use(id);
    return CodeCheck::wrong;
}

} // namespace brindlow::service
