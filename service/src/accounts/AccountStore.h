#pragma once

#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brindlow::service {

// One brokerage account as stored. Money in thousandths of a yuan, rates in ledger::RateUnits
// (1e-8 of the amount), instants in milliseconds since 1970 UTC.
struct AccountRow {
    long long id = 0;
    long long userId = 0;
    std::string accountName;
    std::optional<std::string> brokerage;
    std::int64_t initialFund = 0;
    std::int64_t commissionRate = 0;
    std::int64_t minCommission = 0;
    std::int64_t stampDutyRate = 0;
    int status = 1;
    int accountType = 1;
    std::int64_t createTime = 0;
    std::optional<std::string> remark;
};

// The accounts table. Every function runs on the caller's session (and transaction) and only
// ever touches the accounts of the given owner: another user's id reads as absent.
namespace AccountStore {

std::optional<AccountRow> byId(soci::session& sql, long long userId, long long accountId);
// Locks the row until the transaction ends where the dialect can (PostgreSQL).
std::optional<AccountRow> byIdForUpdate(soci::session& sql, long long userId, long long accountId);
// Oldest first; status filters when given.
std::vector<AccountRow> list(soci::session& sql, long long userId, std::optional<int> status);

// Answers the new id; the row's id is ignored.
long long insert(soci::session& sql, const AccountRow& row, std::int64_t nowMillis);
// Writes every field but the initial fund, the owner and the id.
void update(soci::session& sql, const AccountRow& row, std::int64_t nowMillis);
void setStatus(soci::session& sql, long long userId, long long accountId, int status, std::int64_t nowMillis);
// Removes the account and everything booked on it.
void remove(soci::session& sql, long long userId, long long accountId);

} // namespace AccountStore

} // namespace brindlow::service
