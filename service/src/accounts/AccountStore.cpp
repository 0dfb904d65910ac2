/*
 * Reads and writes rows of the accounts table through soci, with every statement tied to an
 * owner's user id. Every query shares one column list and a Reader that binds each selected column
 * into a scratch row, then copies it out per fetched row, turning NULL brokerage or remark into
 * empty optionals. The single-row lookups wrap the generic select and keep its first row. Writes
 * map optionals to null indicators. Removal checks ownership, deletes booked rows from whichever
 * booked tables exist, and deletes the account last. The backend name picks between PostgreSQL and
 * SQLite for row locking and the table catalogue.
 */
#include "accounts/AccountStore.h"

#include <array>

namespace brindlow::service::AccountStore {

namespace {

// The column order must match the order of into() calls in Reader::bind one for one. The trailing
// space lets a WHERE clause be appended directly.
const char* const kColumns = "SELECT id, user_id, account_name, brokerage, initial_fund, commission_rate, "
                             "min_commission, stamp_duty_rate, status, account_type, create_time, remark "
                             "FROM accounts ";

// Everything booked on an account. The foreign keys cascade as well; the explicit deletes keep
// the promise of the confirmation text even on a database opened without foreign-key checks.
constexpr std::array<const char*, 3> kBookedTables = {"review_diaries", "fund_transfers", "trades"};

// Any backend other than "postgresql", such as SQLite, takes the non-PostgreSQL branches.
bool isPostgres(soci::session& sql)
{
    return sql.get_backend_name() == "postgresql";
}

// Reads rows into `out` with one statement bound to a scratch row.
struct Reader {
    // Non-null columns land straight in the row. Brokerage and remark go through their own strings
    // and indicators because AccountRow holds them as optionals.
    AccountRow row;
    std::string brokerage;
    std::string remark;
    soci::indicator brokerageInd = soci::i_null;
    soci::indicator remarkInd = soci::i_null;

    // Each into() matches kColumns by position, so reordering either one shifts every later field.
    void bind(soci::statement& st)
    {
        st.exchange(soci::into(row.id));
        st.exchange(soci::into(row.userId));
        st.exchange(soci::into(row.accountName));
        st.exchange(soci::into(brokerage, brokerageInd));
        st.exchange(soci::into(row.initialFund));
        st.exchange(soci::into(row.commissionRate));
        st.exchange(soci::into(row.minCommission));
        st.exchange(soci::into(row.stampDutyRate));
        st.exchange(soci::into(row.status));
        st.exchange(soci::into(row.accountType));
        st.exchange(soci::into(row.createTime));
        st.exchange(soci::into(remark, remarkInd));
    }

    // Called once per fetched row. It copies the row because the next fetch overwrites the scratch
    // fields. An indicator other than i_ok, such as NULL, yields nullopt.
    AccountRow current() const
    {
        AccountRow copy = row;
        copy.brokerage = brokerageInd == soci::i_ok ? std::optional(brokerage) : std::nullopt;
        copy.remark = remarkInd == soci::i_ok ? std::optional(remark) : std::nullopt;
        return copy;
    }
};

// `where` is appended verbatim, and :k is bound only when a key is given, so the clause must name
// :k exactly when a key is passed. Callers here pass fixed text only.
std::vector<AccountRow> select(soci::session& sql, const std::string& where, long long userId,
                               std::optional<long long> key = std::nullopt)
{
    Reader reader;
    soci::statement st(sql);
    st.alloc();
    st.prepare(kColumns + where);
    reader.bind(st);
    st.exchange(soci::use(userId, "u"));
    if (key)
        st.exchange(soci::use(*key, "k"));
    st.define_and_bind();
    std::vector<AccountRow> rows;
    // execute(true) fetches the first row and returns false when nothing matched, which leaves the
    // vector empty. fetch() then advances until the rows run out.
    if (st.execute(true)) {
        do {
            rows.push_back(reader.current());
        } while (st.fetch());
    }
    return rows;
}

// Takes the vector by value so the front row can be moved out rather than copied.
std::optional<AccountRow> first(std::vector<AccountRow> rows)
{
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

bool tableExists(soci::session& sql, const std::string& name)
{
    long long n = 0;
    // PostgreSQL is limited to the current schema, so a same-named table in another schema does
    // not count.
    if (isPostgres(sql)) {
        sql << "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema() "
               "AND table_name = :n",
            soci::use(name), soci::into(n);
    } else {
        sql << "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :n", soci::use(name),
            soci::into(n);
    }
    return n > 0;
}

} // namespace

std::optional<AccountRow> byId(soci::session& sql, long long userId, long long accountId)
{
    return first(select(sql, "WHERE user_id = :u AND id = :k", userId, accountId));
}

// Only PostgreSQL gets FOR UPDATE. Other backends read exactly as byId does, without a row lock.
std::optional<AccountRow> byIdForUpdate(soci::session& sql, long long userId, long long accountId)
{
    const std::string lock = isPostgres(sql) ? " FOR UPDATE" : "";
    return first(select(sql, "WHERE user_id = :u AND id = :k" + lock, userId, accountId));
}

// The status goes through the :k binding. ORDER BY id is ascending, so rows come out in id order.
std::vector<AccountRow> list(soci::session& sql, long long userId, std::optional<int> status)
{
    if (status)
        return select(sql, "WHERE user_id = :u AND status = :k ORDER BY id", userId, *status);
    return select(sql, "WHERE user_id = :u ORDER BY id", userId);
}

// value_or only gives use() a string to bind. With i_null the column receives NULL whatever the
// text is. RETURNING reads the generated id back in the same statement, and created_at and
// updated_at both get nowMillis.
long long insert(soci::session& sql, const AccountRow& row, std::int64_t nowMillis)
{
    const std::string brokerage = row.brokerage.value_or("");
    const std::string remark = row.remark.value_or("");
    soci::indicator brokerageInd = row.brokerage ? soci::i_ok : soci::i_null;
    soci::indicator remarkInd = row.remark ? soci::i_ok : soci::i_null;
    long long id = 0;
    sql << "INSERT INTO accounts (user_id, account_name, brokerage, initial_fund, commission_rate, min_commission, "
           "stamp_duty_rate, status, account_type, create_time, remark, created_at, updated_at) "
           "VALUES (:u, :n, :b, :f, :c, :m, :s, :st, :t, :ct, :r, :ca, :ua) RETURNING id",
        soci::use(row.userId), soci::use(row.accountName), soci::use(brokerage, brokerageInd),
        soci::use(row.initialFund), soci::use(row.commissionRate), soci::use(row.minCommission),
        soci::use(row.stampDutyRate), soci::use(row.status), soci::use(row.accountType), soci::use(row.createTime),
        soci::use(remark, remarkInd), soci::use(nowMillis), soci::use(nowMillis), soci::into(id);
    return id;
}

// initial_fund and user_id are left out of SET. The user_id in WHERE makes a row owned by someone
// else, or a missing one, update nothing without an error.
void update(soci::session& sql, const AccountRow& row, std::int64_t nowMillis)
{
    const std::string brokerage = row.brokerage.value_or("");
    const std::string remark = row.remark.value_or("");
    soci::indicator brokerageInd = row.brokerage ? soci::i_ok : soci::i_null;
    soci::indicator remarkInd = row.remark ? soci::i_ok : soci::i_null;
    sql << "UPDATE accounts SET account_name = :n, brokerage = :b, commission_rate = :c, min_commission = :m, "
           "stamp_duty_rate = :s, status = :st, account_type = :t, create_time = :ct, remark = :r, updated_at = :ua "
           "WHERE id = :id AND user_id = :u",
        soci::use(row.accountName), soci::use(brokerage, brokerageInd), soci::use(row.commissionRate),
        soci::use(row.minCommission), soci::use(row.stampDutyRate), soci::use(row.status), soci::use(row.accountType),
        soci::use(row.createTime), soci::use(remark, remarkInd), soci::use(nowMillis), soci::use(row.id),
        soci::use(row.userId);
}

// Like update, this does nothing when the id is missing or owned by someone else.
void setStatus(soci::session& sql, long long userId, long long accountId, int status, std::int64_t nowMillis)
{
    sql << "UPDATE accounts SET status = :st, updated_at = :ua WHERE id = :id AND user_id = :u", soci::use(status),
        soci::use(nowMillis), soci::use(accountId), soci::use(userId);
}

void remove(soci::session& sql, long long userId, long long accountId)
{
    // Only the owner's account: the id is checked against the owner before anything goes.
    long long owned = 0;
    sql << "SELECT COUNT(*) FROM accounts WHERE id = :id AND user_id = :u", soci::use(accountId), soci::use(userId),
        soci::into(owned);
    // A missing or foreign account returns quietly, and nothing is deleted.
    if (owned == 0)
        return;
    // Missing tables are skipped, so a database lacking one of them still removes the account. The
    // booked rows go before the account row they refer to.
    for (const char* table : kBookedTables) {
        // The names are fixed above, never taken from a request.
        if (tableExists(sql, table))
            sql << std::string("DELETE FROM ") + table + " WHERE account_id = :id", soci::use(accountId);
    }
    sql << "DELETE FROM accounts WHERE id = :id AND user_id = :u", soci::use(accountId), soci::use(userId);
}

} // namespace brindlow::service::AccountStore
