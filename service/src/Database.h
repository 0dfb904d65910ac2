#pragma once

#include "Migrations.h"

#include <soci/soci.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace brindlow::service {

enum class Dialect { sqlite, postgresql };

// "postgresql://user:pw@host:port/db?k=v" as libpq keyword/value pairs.
std::string postgresConnectionString(const std::string& url);

// The one data-access layer for both SQLite and PostgreSQL: a pool of SOCI sessions, explicit
// transactions and the migrations. Statements bind every value with ":name" placeholders.
class Database {
public:
    // url: "postgresql://…" / "postgres://…", "sqlite:PATH", or a plain file path (SQLite).
    Database(const std::string& url, std::size_t poolSize);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Dialect dialect() const { return m_dialect; }

    // Applies the migrations newer than the recorded schema version, each in its own
    // transaction. Refuses a database whose version is newer than the newest migration known.
    void migrate(const std::vector<Migration>& migrations);
    void migrate();
    int schemaVersion();

    // Runs f(session) on a pooled session outside any explicit transaction.
    template <class F>
    auto read(F&& f)
    {
        Lease lease(*this);
        return f(lease.session());
    }

    // Runs f(session) inside one transaction: committed when f returns, rolled back when it throws.
    template <class F>
    auto write(F&& f)
    {
        Lease lease(*this);
        soci::session& sql = lease.session();
        begin(sql);
        try {
            if constexpr (std::is_void_v<decltype(f(sql))>) {
                f(sql);
                sql << "COMMIT";
            } else {
                auto result = f(sql);
                sql << "COMMIT";
                return result;
            }
        } catch (...) {
            rollback(sql);
            throw;
        }
    }

    // An object kept with one pooled connection for its whole life, built on first use as
    // T(session): the place for statements prepared once and run on every request. Only the
    // thread that holds the connection touches it.
    template <class T>
    T& connectionLocal(soci::session& sql)
    {
        auto& slot = m_locals.at(m_slotOf.at(&sql));
        auto& object = slot[std::type_index(typeid(T))];
        if (!object)
            object = std::make_shared<T>(sql);
        return *static_cast<T*>(object.get());
    }

    // Serialises writers of one key until the transaction ends (PostgreSQL); SQLite write
    // transactions are already serialised.
    void lockKey(soci::session& sql, const std::string& key) const;
    // " FOR UPDATE" where the dialect knows it.
    const char* forUpdate() const;

    // Statement-safe description of a database URL for logs (no password).
    static std::string describe(const std::string& url);

private:
    class Lease {
    public:
        explicit Lease(Database& db) : m_db(db), m_pos(db.m_pool->lease()) {}
        ~Lease() { m_db.m_pool->give_back(m_pos); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        soci::session& session() { return m_db.m_pool->at(m_pos); }

    private:
        Database& m_db;
        std::size_t m_pos;
    };

    void begin(soci::session& sql);
    void rollback(soci::session& sql) noexcept;
    void configureSession(soci::session& sql);

    Dialect m_dialect;
    std::unique_ptr<soci::connection_pool> m_pool;
    std::size_t m_poolSize;
    std::unordered_map<const soci::session*, std::size_t> m_slotOf;
    std::vector<std::map<std::type_index, std::shared_ptr<void>>> m_locals;
};

} // namespace brindlow::service
