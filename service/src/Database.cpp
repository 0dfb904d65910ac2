#include "Database.h"

#include "Log.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace brindlow::service {

namespace {

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::int64_t nowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string quoteConnValue(const std::string& value)
{
    std::string out = "'";
    for (char c : value) {
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out + "'";
}

std::string percentDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// SOCI appends its own options to the connection string, which breaks a libpq URI; so the URI
// becomes keyword/value pairs first.
std::string postgresConnectionString(const std::string& url)
{
    std::string rest = url.substr(url.find("://") + 3);
    std::string query;
    if (const auto q = rest.find('?'); q != std::string::npos) {
        query = rest.substr(q + 1);
        rest.resize(q);
    }
    std::string dbname;
    if (const auto slash = rest.find('/'); slash != std::string::npos) {
        dbname = rest.substr(slash + 1);
        rest.resize(slash);
    }
    std::string user, password;
    if (const auto at = rest.rfind('@'); at != std::string::npos) {
        std::string credentials = rest.substr(0, at);
        rest = rest.substr(at + 1);
        if (const auto colon = credentials.find(':'); colon != std::string::npos) {
            password = credentials.substr(colon + 1);
            credentials.resize(colon);
        }
        user = credentials;
    }
    std::string host = rest, port;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        port = close != std::string::npos && close + 1 < host.size() && host[close + 1] == ':' ? host.substr(close + 2) : "";
        host = host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host.resize(colon);
    }
    std::string out;
    const auto add = [&out](const std::string& key, const std::string& value) {
        if (value.empty())
            return;
        if (!out.empty())
            out += ' ';
        out += key + "=" + quoteConnValue(percentDecode(value));
    };
    add("host", host);
    add("port", port);
    add("user", user);
    add("password", password);
    add("dbname", dbname);
    std::size_t pos = 0;
    while (pos < query.size()) {
        auto amp = query.find('&', pos);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string pair = query.substr(pos, amp - pos);
        if (const auto eq = pair.find('='); eq != std::string::npos)
            add(percentDecode(pair.substr(0, eq)), pair.substr(eq + 1));
        pos = amp + 1;
    }
    return out;
}

std::vector<std::string> splitSqlStatements(const std::string& script)
{
    std::vector<std::string> statements;
    std::string current;
    std::size_t pos = 0;
    while (pos <= script.size()) {
        std::size_t end = script.find('\n', pos);
        if (end == std::string::npos)
            end = script.size();
        std::string line = script.substr(pos, end - pos);
        pos = end + 1;
        const auto firstNonSpace = line.find_first_not_of(" \t\r");
        if (firstNonSpace == std::string::npos || line.compare(firstNonSpace, 2, "--") == 0)
            continue;
        current += line;
        current += '\n';
        const auto lastNonSpace = line.find_last_not_of(" \t\r");
        if (line[lastNonSpace] == ';') {
            statements.push_back(current);
            current.clear();
        }
    }
    if (current.find_first_not_of(" \t\r\n") != std::string::npos)
        statements.push_back(current);
    return statements;
}

Database::Database(const std::string& url, std::size_t poolSize)
    : m_poolSize(std::max<std::size_t>(poolSize, 1))
{
    std::string connect;
    if (startsWith(url, "postgresql://") || startsWith(url, "postgres://")) {
        m_dialect = Dialect::postgresql;
        connect = postgresConnectionString(url);
    } else {
        m_dialect = Dialect::sqlite;
        if (startsWith(url, "sqlite://"))
            connect = url.substr(9);
        else if (startsWith(url, "sqlite:"))
            connect = url.substr(7);
        else
            connect = url;
        if (connect.empty())
            throw std::runtime_error("the SQLite database path is empty");
        if (connect.find('=') != std::string::npos)
            throw std::runtime_error("the SQLite database path must not contain '='");
    }
    m_pool = std::make_unique<soci::connection_pool>(m_poolSize);
    for (std::size_t i = 0; i < m_poolSize; ++i) {
        soci::session& sql = m_pool->at(i);
        if (m_dialect == Dialect::postgresql)
            sql.open(soci::postgresql, connect);
        else
            sql.open(soci::sqlite3, connect);
        configureSession(sql);
        m_slotOf[&sql] = i;
    }
    m_locals.resize(m_poolSize);
}

Database::~Database()
{
    // Prepared statements go before their connections.
    m_locals.clear();
}

void Database::configureSession(soci::session& sql)
{
    if (m_dialect == Dialect::sqlite) {
        sql << "PRAGMA busy_timeout = 10000";
        sql << "PRAGMA journal_mode = WAL";
        sql << "PRAGMA synchronous = NORMAL";
        sql << "PRAGMA foreign_keys = ON";
    } else {
        sql << "SET client_min_messages TO WARNING";
    }
}

void Database::begin(soci::session& sql)
{
    // IMMEDIATE takes the write lock up front, so two SQLite writers never deadlock on upgrade.
    if (m_dialect == Dialect::sqlite)
        sql << "BEGIN IMMEDIATE";
    else
        sql << "BEGIN";
}

void Database::rollback(soci::session& sql) noexcept
{
    try {
        sql << "ROLLBACK";
    } catch (const std::exception& e) {
        log::line(std::string("rollback failed: ") + e.what());
    }
}

void Database::lockKey(soci::session& sql, const std::string& key) const
{
    if (m_dialect == Dialect::postgresql) {
        int ignored = 0;
        sql << "SELECT 1 FROM (SELECT pg_advisory_xact_lock(hashtext(:k))) AS l", soci::use(key),
            soci::into(ignored);
    }
}

const char* Database::forUpdate() const
{
    return m_dialect == Dialect::postgresql ? " FOR UPDATE" : "";
}

int Database::schemaVersion()
{
    return read([](soci::session& sql) {
        int version = 0;
        soci::indicator ind = soci::i_null;
        sql << "SELECT MAX(version) FROM schema_migrations", soci::into(version, ind);
        return ind == soci::i_ok ? version : 0;
    });
}

void Database::migrate()
{
    migrate(m_dialect == Dialect::postgresql ? embeddedMigrations_postgresql() : embeddedMigrations_sqlite());
}

void Database::migrate(const std::vector<Migration>& migrations)
{
    write([&](soci::session& sql) {
        // Several instances may start together on one PostgreSQL database.
        if (m_dialect == Dialect::postgresql) {
            int ignored = 0;
            sql << "SELECT 1 FROM (SELECT pg_advisory_xact_lock(4242001)) AS l", soci::into(ignored);
        }
        sql << "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
               "name TEXT NOT NULL, applied_at BIGINT NOT NULL)";
    });
    const int newestKnown = migrations.empty() ? 0 : migrations.back().version;
    for (const Migration& migration : migrations) {
        write([&](soci::session& sql) {
            if (m_dialect == Dialect::postgresql) {
                int ignored = 0;
                sql << "SELECT 1 FROM (SELECT pg_advisory_xact_lock(4242001)) AS l", soci::into(ignored);
            }
            int current = 0;
            soci::indicator ind = soci::i_null;
            sql << "SELECT MAX(version) FROM schema_migrations", soci::into(current, ind);
            if (ind != soci::i_ok)
                current = 0;
            if (current > newestKnown) {
                throw std::runtime_error("the database has schema version " + std::to_string(current)
                                         + ", newer than this program knows (" + std::to_string(newestKnown)
                                         + "); use a newer brindlow-server");
            }
            if (migration.version <= current)
                return;
            for (const std::string& statement : splitSqlStatements(migration.sql))
                sql << statement;
            const long long now = nowMillis();
            sql << "INSERT INTO schema_migrations (version, name, applied_at) VALUES (:v, :n, :t)",
                soci::use(migration.version), soci::use(migration.name), soci::use(now);
            log::line("applied migration " + std::to_string(migration.version) + "_" + migration.name);
        });
    }
    const int version = schemaVersion();
    if (version > newestKnown) {
        throw std::runtime_error("the database has schema version " + std::to_string(version)
                                 + ", newer than this program knows (" + std::to_string(newestKnown)
                                 + "); use a newer brindlow-server");
    }
}

std::string Database::describe(const std::string& url)
{
    if (!startsWith(url, "postgresql://") && !startsWith(url, "postgres://"))
        return url;
    // postgresql://user:secret@host/db -> postgresql://user:***@host/db
    const auto scheme = url.find("://") + 3;
    const auto at = url.find('@', scheme);
    if (at == std::string::npos)
        return url;
    const auto colon = url.find(':', scheme);
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

} // namespace brindlow::service
