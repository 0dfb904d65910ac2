/*
 * Streams the rows of a query to a callback and picks the read path by backend. On SQLite, the
 * statement is prepared, bound and stepped through the C interface on the session's own
 * connection, and one SqliteRow wrapping the statement is handed to the callback for each row.
 * Other backends iterate a soci rowset and wrap each row in a SociRow. The callback reads columns
 * by position through BulkRow. Failures to prepare, bind or step throw std::runtime_error carrying
 * SQLite's message.
 */
#include "ledgerapi/BulkRead.h"

#include <soci/sqlite3/soci-sqlite3.h>

#include <stdexcept>

namespace brindlow::service::ledgerapi {

namespace {

using namespace ::sqlite_api;

class SqliteRow final : public BulkRow
{
public:
    explicit SqliteRow(sqlite3_stmt *statement) : m_statement(statement) {}
    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::int64_t integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    std::string_view text(int column) const override
    {
        // sqlite3_column_text is read before sqlite3_column_bytes, so the byte count matches the
        // converted text. A NULL column gives an empty view.
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return bytes ? std::string_view(bytes, std::size_t(sqlite3_column_bytes(m_statement, column)))
                     : std::string_view();
    }

private:
    sqlite3_stmt *m_statement;
};

void sqliteRead(sqlite3 *connection, const std::string &query, const BulkParam &param,
                const std::function<void(const BulkRow &)> &onRow)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection, query.c_str(), int(query.size()), &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(connection));
    // The statement is finalized on every exit, including the throws below and an exception thrown
    // from onRow.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> owner(statement, sqlite3_finalize);
    // The index is 0 when the query has no :p, and then nothing is bound.
    const int index = sqlite3_bind_parameter_index(statement, ":p");
    if (index > 0) {
        const int bound = std::holds_alternative<std::int64_t>(param)
                              ? sqlite3_bind_int64(statement, index, std::get<std::int64_t>(param))
                              : sqlite3_bind_text(statement, index, std::get<std::string>(param).data(),
                                                  int(std::get<std::string>(param).size()), SQLITE_STATIC);
        if (bound != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite bind: ") + sqlite3_errmsg(connection));
    }
    // One row object serves every step, because each of its reads goes to the statement's current
    // row.
    const SqliteRow row(statement);
    for (;;) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE)
            return;
        if (step != SQLITE_ROW)
            throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(connection));
        onRow(row);
    }
}

class SociRow final : public BulkRow
{
public:
    explicit SociRow(const soci::row &row) : m_row(row) {}
    bool isNull(int column) const override { return m_row.get_indicator(std::size_t(column)) == soci::i_null; }
    std::int64_t integer(int column) const override
    {
        const auto at = std::size_t(column);
        // Only the three integer kinds soci may report are accepted.
        switch (m_row.get_properties(at).get_data_type()) {
        case soci::dt_integer:
            return m_row.get<int>(at);
        case soci::dt_long_long:
            return m_row.get<long long>(at);
        case soci::dt_unsigned_long_long:
            return std::int64_t(m_row.get<unsigned long long>(at));
        default:
            // A double or text column throws here instead of being converted, which is why the
            // header asks for BIGINT casts.
            throw std::runtime_error("bulk read: column " + std::to_string(column) + " is not an integer");
        }
    }
    std::string_view text(int column) const override
    {
        // soci hands back a string copy. It is kept in m_text so the returned view stays valid
        // until the next text call, and the member is mutable because the interface is const.
        m_text = m_row.get<std::string>(std::size_t(column));
        return m_text;
    }

private:
    const soci::row &m_row;
    mutable std::string m_text;
};

} // namespace

void bulkRead(soci::session &sql, const std::string &query, const BulkParam &param,
              const std::function<void(const BulkRow &)> &onRow)
{
    // The backend is recognised by name, and the raw connection is then taken from soci's sqlite3
    // backend.
    if (sql.get_backend_name() == "sqlite3") {
        auto *backend = static_cast<soci::sqlite3_session_backend *>(sql.get_backend());
        sqliteRead(backend->conn_, query, param, onRow);
        return;
    }
    // The lambda takes the use binding, so one body serves both parameter kinds.
    auto read = [&](auto &&use) {
        soci::rowset<soci::row> rows = (sql.prepare << query, use);
        for (const soci::row &r : rows)
            onRow(SociRow(r));
    };
    if (std::holds_alternative<std::int64_t>(param)) {
        // soci binds by reference, so the value is copied into a local that lives for the whole
        // read.
        const long long value = std::get<std::int64_t>(param);
        read(soci::use(value, "p"));
    } else {
        read(soci::use(std::get<std::string>(param), "p"));
    }
}

} // namespace brindlow::service::ledgerapi
