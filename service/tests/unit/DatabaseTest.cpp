#include "TempDatabase.h"

#include <gtest/gtest.h>

using namespace brindlow::service;

TEST(Migrations, SplitsStatementsAtLineEndSemicolons)
{
    const auto statements = splitSqlStatements("-- comment\nCREATE TABLE a (x INTEGER);\n\nCREATE TABLE b (\n  y TEXT\n);\n");
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0], "CREATE TABLE a (x INTEGER);\n");
    EXPECT_EQ(statements[1], "CREATE TABLE b (\n  y TEXT\n);\n");
}

TEST(Migrations, AppliedOnceAndVersionRecorded)
{
    TempDatabase temp;
    const int newest = embeddedMigrations_sqlite().back().version;
    EXPECT_EQ(temp.db->schemaVersion(), newest);
    temp.db->migrate(); // a second start changes nothing
    EXPECT_EQ(temp.db->schemaVersion(), newest);
    const long long rows = temp.db->read([](soci::session& sql) {
        long long n = 0;
        sql << "SELECT COUNT(*) FROM schema_migrations", soci::into(n);
        return n;
    });
    EXPECT_EQ(rows, static_cast<long long>(embeddedMigrations_sqlite().size()));
}

TEST(Migrations, NewerDatabaseIsRefused)
{
    TempDatabase temp;
    temp.db->write([](soci::session& sql) {
        sql << "INSERT INTO schema_migrations (version, name, applied_at) VALUES (999, 'future', 0)";
    });
    try {
        temp.db->migrate();
        FAIL() << "a database from a newer program was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

TEST(Migrations, FailingMigrationLeavesNoTrace)
{
    TempDatabase temp;
    const int before = temp.db->schemaVersion();
    std::vector<Migration> migrations = embeddedMigrations_sqlite();
    migrations.push_back({before + 1, "broken", "CREATE TABLE half_done (x INTEGER);\nNOT SQL AT ALL;\n"});
    EXPECT_ANY_THROW(temp.db->migrate(migrations));
    EXPECT_EQ(temp.db->schemaVersion(), before);
    const long long tables = temp.db->read([](soci::session& sql) {
        long long n = 0;
        sql << "SELECT COUNT(*) FROM sqlite_master WHERE name = 'half_done'", soci::into(n);
        return n;
    });
    EXPECT_EQ(tables, 0);
}

TEST(Database, WriteRollsBackWhenItThrows)
{
    TempDatabase temp;
    EXPECT_THROW(temp.db->write([](soci::session& sql) {
        sql << "INSERT INTO users (user_name, created_at, updated_at) VALUES ('x', 0, 0)";
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    const long long users = temp.db->read([](soci::session& sql) {
        long long n = 0;
        sql << "SELECT COUNT(*) FROM users", soci::into(n);
        return n;
    });
    EXPECT_EQ(users, 0);
}

TEST(Database, PostgresUrlBecomesKeywordPairs)
{
    EXPECT_EQ(postgresConnectionString("postgresql://postgres@127.0.0.1:5544/brindlow"),
              "host='127.0.0.1' port='5544' user='postgres' dbname='brindlow'");
    EXPECT_EQ(postgresConnectionString("postgres://u:p%40ss'x@db.example.com/j?sslmode=require"),
              "host='db.example.com' user='u' password='p@ss\\'x' dbname='j' sslmode='require'");
    EXPECT_EQ(Database::describe("postgresql://u:secret@h/db"), "postgresql://u:***@h/db");
}
