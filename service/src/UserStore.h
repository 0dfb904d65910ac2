#pragma once

#include <soci/soci.h>

#include <optional>
#include <string>

namespace brindlow::service {

class Database;

struct UserRow {
    long long id = 0;
    std::string userName;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> passwordHash;
    long long gold = 0;
    long long points = 0;
    long long lockedUntil = 0;
};

struct NewUser {
    std::string userName;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> passwordHash;
};

// The users table. Every function runs on the caller's session (and transaction).
namespace UserStore {

std::optional<UserRow> byId(soci::session& sql, long long id);
// The same through a statement prepared once per connection: the lookup behind every signed-in
// request.
std::optional<UserRow> byIdPrepared(Database& db, soci::session& sql, long long id);
std::optional<UserRow> byPhone(soci::session& sql, const std::string& phone);
std::optional<UserRow> byEmail(soci::session& sql, const std::string& email);
long long insert(soci::session& sql, const NewUser& user, long long nowMillis);
void setPasswordHash(soci::session& sql, long long id, const std::string& hash, long long nowMillis);

// Failed password sign-ins: records one and answers how many fell within the window.
long long recordLoginFailure(soci::session& sql, long long userId, long long nowMillis, long long windowMillis);
void clearLoginFailures(soci::session& sql, long long userId);
void lockUntil(soci::session& sql, long long userId, long long untilMillis);

} // namespace UserStore

} // namespace brindlow::service
