#pragma once

#include "ledger/fees.h"
#include "ledger/money.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ledger {

// One booked trade as the service stores it.
struct Trade
{
    std::int64_t id = 0;
    std::string stockCode; // six digits
    std::string stockName;
    TradeType type = TradeType::Buy;
    Money price = 0;
    Quantity quantity = 0;
    Money amount = 0; // price x quantity
    Money fee = 0; // commission and every fee except stamp duty
    Money stampDuty = 0;
    Instant tradeTime = 0;

    Money totalFee() const { return fee + stampDuty; }
};

enum class TransferType : int { In = 1, Out = 2 };

// One cash movement into or out of the account.
struct Transfer
{
    std::int64_t id = 0;
    TransferType type = TransferType::In;
    Money amount = 0; // positive; the type gives the direction
    Instant time = 0;
    std::string remark;
};

// One row of the daily closing price table.
struct DailyClose
{
    int dateKey = 0; // yyyymmdd, exchange calendar
    Money close = 0;
    Money prevClose = 0; // 0 when unknown
};

// Closing prices per six-digit code, each list ascending by dateKey.
using PriceTable = std::unordered_map<std::string, std::vector<DailyClose>>;

} // namespace ledger
