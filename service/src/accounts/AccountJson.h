#pragma once

#include "accounts/AccountFigures.h"
#include "accounts/AccountStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace brindlow::service {

// Thousandths of a yuan as a JSON number in yuan whose text is the exact decimal (12345 -> 12.345).
nlohmann::json yuanNumber(std::int64_t thousandths);
// A stored rate (ledger::RateUnits) as the per-ten-thousand number the pages show (25000 -> 2.5).
nlohmann::json perTenThousandNumber(std::int64_t rateUnits);

// One account as the account pages read it: money in thousandths, except the computed figures,
// which are in yuan; rates per ten thousand; createTime in milliseconds.
nlohmann::json accountJson(const AccountRow& account, const AccountFigures& figures);

} // namespace brindlow::service
