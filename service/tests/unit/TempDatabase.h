#pragma once

#include "Database.h"

#include <filesystem>
#include <memory>
#include <string>

#include <stdlib.h>

// A migrated SQLite database in a fresh temporary directory, removed afterwards.
struct TempDatabase {
    TempDatabase()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brindlow-unit-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        db = std::make_unique<brindlow::service::Database>("sqlite:" + dir + "/test.db", 2);
        db->migrate();
    }
    ~TempDatabase()
    {
        db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
    std::unique_ptr<brindlow::service::Database> db;
};
