#pragma once

#include "ledger/records.h"

#include <string>
#include <vector>

namespace brindlow::service::ledgerapi {

struct ExportRow
{
    ledger::Trade trade;
    std::string remark;
};

// One sheet "交易记录" with a header row and one row per trade, amounts in yuan with three
// decimals. False when the file cannot be written.
bool writeTradesXlsx(const std::string &path, const std::string &accountName, const std::vector<ExportRow> &rows);

} // namespace brindlow::service::ledgerapi
