#pragma once

#include <cstdint>
#include <functional>
#include <soci/soci.h>
#include <string>
#include <string_view>
#include <variant>

namespace brindlow::service::ledgerapi {

// One row of a bulk read, its columns by position.
class BulkRow
{
public:
    virtual bool isNull(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual std::string_view text(int column) const = 0; // valid until the next row

protected:
    ~BulkRow() = default;
};

using BulkParam = std::variant<std::int64_t, std::string>;

// Runs `query`, whose one placeholder is ":p", and calls `onRow` for every row of the answer.
// Replaying a large account reads hundreds of thousands of rows; on SQLite they are read through
// its C interface, because the access layer's batch fetch converts every 64-bit value through
// text and allocates per value (about ten times slower). Other databases go through the access
// layer. Columns holding 64-bit integers should be cast to BIGINT in the query, so that both
// paths see them as 64-bit.
void bulkRead(soci::session &sql, const std::string &query, const BulkParam &param,
              const std::function<void(const BulkRow &)> &onRow);

} // namespace brindlow::service::ledgerapi
