/*
 * Reads and writes user rows and failed sign-in records through SOCI, always on the session the
 * caller passes in. Every lookup shares one column list and one fetch step, which turns the three
 * nullable text columns (phone, email, password hash) into optionals using their indicators. byId,
 * byPhone and byEmail prepare a statement on each call, while byIdPrepared reuses a statement kept
 * per connection by Database. Failure tracking works as a pair: recordLoginFailure adds a row and
 * counts the window, and lockUntil sets the lock and empties that user's failures.
 */
#include "UserStore.h"

#include "Database.h"

namespace brindlow::service::UserStore {

namespace {

// The trailing space lets a WHERE clause be appended directly. The column order here must match
// the order of the into() bindings in selectBy and UserByIdQuery, or values land in the wrong
// fields.
const char* const kColumns = "SELECT id, user_name, phone, email, password_hash, gold, points, locked_until FROM users ";

// The indicator and buffer arrays map by position: 0 is phone, 1 is email and 2 is the password
// hash. No row gives nullopt, and a NULL column becomes nullopt rather than an empty string.
std::optional<UserRow> fetch(soci::statement& st, UserRow& row, soci::indicator (&ind)[3],
                             std::string (&nullable)[3])
{
    // Passing true both runs the statement and fetches the first row into the bound variables.
    st.execute(true);
    if (!st.got_data())
        return std::nullopt;
    row.phone = ind[0] == soci::i_ok ? std::optional(nullable[0]) : std::nullopt;
    row.email = ind[1] == soci::i_ok ? std::optional(nullable[1]) : std::nullopt;
    row.passwordHash = ind[2] == soci::i_ok ? std::optional(nullable[2]) : std::nullopt;
    return row;
}

// Key may be a number or a string. It fills the single :k placeholder that where must contain.
template <class Key>
std::optional<UserRow> selectBy(soci::session& sql, const char* where, const Key& key)
{
    UserRow row;
    soci::indicator ind[3] = {soci::i_null, soci::i_null, soci::i_null};
    std::string nullable[3];
    soci::statement st = (sql.prepare << std::string(kColumns) + where, soci::use(key), soci::into(row.id),
                          soci::into(row.userName), soci::into(nullable[0], ind[0]), soci::into(nullable[1], ind[1]),
                          soci::into(nullable[2], ind[2]), soci::into(row.gold), soci::into(row.points),
                          soci::into(row.lockedUntil));
    return fetch(st, row, ind, nullable);
}

// The prepared statement binds to the addresses of these members, so the object has to stay at the
// address where it was built. statement is declared last so that every member it binds is
// constructed before it is prepared.
struct UserByIdQuery {
    explicit UserByIdQuery(soci::session& sql)
        : statement((sql.prepare << std::string(kColumns) + "WHERE id = :k", soci::use(key), soci::into(row.id),
                     soci::into(row.userName), soci::into(nullable[0], ind[0]), soci::into(nullable[1], ind[1]),
                     soci::into(nullable[2], ind[2]), soci::into(row.gold), soci::into(row.points),
                     soci::into(row.lockedUntil)))
    {
    }
    long long key = 0;
    UserRow row;
    soci::indicator ind[3] = {soci::i_null, soci::i_null, soci::i_null};
    std::string nullable[3];
    soci::statement statement;
};

} // namespace

std::optional<UserRow> byIdPrepared(Database& db, soci::session& sql, long long id)
{
    auto& query = db.connectionLocal<UserByIdQuery>(sql);
    // The statement reads key when it executes, so key must be set before fetch.
    query.key = id;
    // Cleared so that no field from the previous lookup on this connection survives into this
    // result.
    query.row = UserRow{};
    auto result = fetch(query.statement, query.row, query.ind, query.nullable);
    // Step to the end so that SQLite closes the statement's read snapshot.
    while (query.statement.fetch()) {
    }
    return result;
}

std::optional<UserRow> byId(soci::session& sql, long long id)
{
    return selectBy(sql, "WHERE id = :k", id);
}

std::optional<UserRow> byPhone(soci::session& sql, const std::string& phone)
{
    return selectBy(sql, "WHERE phone = :k", phone);
}

std::optional<UserRow> byEmail(soci::session& sql, const std::string& email)
{
    return selectBy(sql, "WHERE email = :k", email);
}

// phone, email and hash are written as NULL when their optional is empty; in that case the bound
// string is ignored.
long long insert(soci::session& sql, const NewUser& user, long long nowMillis)
{
    const std::string phone = user.phone.value_or("");
    const std::string email = user.email.value_or("");
    const std::string hash = user.passwordHash.value_or("");
    soci::indicator phoneInd = user.phone ? soci::i_ok : soci::i_null;
    soci::indicator emailInd = user.email ? soci::i_ok : soci::i_null;
    soci::indicator hashInd = user.passwordHash ? soci::i_ok : soci::i_null;
    long long id = 0;
    // gold, points and locked_until start at 0, and created_at and updated_at both take nowMillis.
    // RETURNING id hands back the new row's id.
    sql << "INSERT INTO users (user_name, phone, email, password_hash, gold, points, locked_until, created_at, "
           "updated_at) VALUES (:n, :p, :e, :h, 0, 0, 0, :c, :u) RETURNING id",
        soci::use(user.userName), soci::use(phone, phoneInd), soci::use(email, emailInd), soci::use(hash, hashInd),
        soci::use(nowMillis), soci::use(nowMillis), soci::into(id);
    return id;
}

void setPasswordHash(soci::session& sql, long long id, const std::string& hash, long long nowMillis)
{
    sql << "UPDATE users SET password_hash = :h, updated_at = :u WHERE id = :id", soci::use(hash),
        soci::use(nowMillis), soci::use(id);
}

// The insert runs before the count, so the returned count includes this failure. For example, with
// now 1000000 and window 900000, since is 100000, and a failure at exactly 100000 no longer counts
// because the comparison is strict.
long long recordLoginFailure(soci::session& sql, long long userId, long long nowMillis, long long windowMillis)
{
    sql << "INSERT INTO login_failures (user_id, failed_at) VALUES (:u, :t)", soci::use(userId), soci::use(nowMillis);
    const long long since = nowMillis - windowMillis;
    long long count = 0;
    sql << "SELECT COUNT(*) FROM login_failures WHERE user_id = :u AND failed_at > :since", soci::use(userId),
        soci::use(since), soci::into(count);
    return count;
}

void clearLoginFailures(soci::session& sql, long long userId)
{
    sql << "DELETE FROM login_failures WHERE user_id = :u", soci::use(userId);
}

// Deleting the failures together with the lock means the first failure after the lock counts as 1
// again.
void lockUntil(soci::session& sql, long long userId, long long untilMillis)
{
    sql << "UPDATE users SET locked_until = :t WHERE id = :u", soci::use(untilMillis), soci::use(userId);
    sql << "DELETE FROM login_failures WHERE user_id = :u", soci::use(userId);
}

} // namespace brindlow::service::UserStore
