#pragma once

#include <string>
#include <vector>

namespace brindlow::service {

struct Migration {
    int version;
    std::string name;
    std::string sql;
};

// Compiled in from service/migrations/<dialect>/NNN_name.sql, ordered by version.
const std::vector<Migration>& embeddedMigrations_sqlite();
const std::vector<Migration>& embeddedMigrations_postgresql();

// Splits a migration script into statements: each ends with ";" at the end of a line.
std::vector<std::string> splitSqlStatements(const std::string& script);

} // namespace brindlow::service
