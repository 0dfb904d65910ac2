/*
 * Builds hand-computed ledger cases. A Book gathers trades, transfers and daily closes, then
 * either passes them to computeLedger or packs them as a BookingState. Every row takes the next
 * value of one shared counter, so trade and transfer ids never collide and follow the order in
 * which the rows were added.
 */
#pragma once

// Small builders for hand-computed ledger cases.

#include "ledger/ledger.h"
#include "ledger/time.h"
#include "ledger/validation.h"

#include <string>
#include <vector>

namespace ledger::testing {

// Shanghai wall-clock time.
inline Instant at(int year, int month, int day, int hour = 10, int minute = 0)
{
    // Offsets are in milliseconds from the start of the day, so at(2024, 3, 1) adds 10 × 3,600,000
    // = 36,000,000 ms.
    return startOfDay(dayFromCivil(year, month, day)) + hour * 3'600'000LL + minute * 60'000LL;
}

struct Book
{
    Money initialFund = 0;
    std::vector<Trade> trades;
    std::vector<Transfer> transfers;
    PriceTable prices;
    // Trades and transfers share this counter. In roundTrip the three trades get ids 1, 2 and 3,
    // and the next row added gets 4.
    std::int64_t nextId = 1;

    Trade &buy(const std::string &code, Money price, Quantity qty, Money fee, Instant time)
    {
        return add(code, TradeType::Buy, price, qty, fee, 0, time);
    }
    Trade &sell(const std::string &code, Money price, Quantity qty, Money fee, Money stamp, Instant time)
    {
        return add(code, TradeType::Sell, price, qty, fee, stamp, time);
    }
    Trade &add(const std::string &code, TradeType type, Money price, Quantity qty, Money fee, Money stamp, Instant time)
    {
        Trade t;
        t.id = nextId++;
        t.stockCode = code;
        t.stockName = "股票" + code;
        t.type = type;
        t.price = price;
        t.quantity = qty;
        // Money is in thousandths of a yuan, so price 10,000 × 1000 shares gives 10,000,000, which
        // is 10000.000.
        t.amount = price * qty;
        t.fee = fee;
        t.stampDuty = stamp;
        t.tradeTime = time;
        trades.push_back(t);
        return trades.back();
    }
    Transfer &deposit(Money amount, Instant time) { return move(TransferType::In, amount, time); }
    Transfer &withdraw(Money amount, Instant time) { return move(TransferType::Out, amount, time); }
    Transfer &move(TransferType type, Money amount, Instant time)
    {
        Transfer t;
        t.id = nextId++;
        t.type = type;
        t.amount = amount;
        t.time = time;
        transfers.push_back(t);
        return transfers.back();
    }
    void close(const std::string &code, int key, Money close, Money prevClose = 0)
    {
        // Rows are appended under the stock code in call order; key is a yyyymmdd date such as
        // 20240304.
        prices[code].push_back({key, close, prevClose});
    }

    LedgerReport run(Instant now) const
    {
        LedgerInput in;
        in.initialFund = initialFund;
        in.trades = trades;
        in.transfers = transfers;
        in.prices = &prices;
        in.now = now;
        return computeLedger(in);
    }
    BookingState state() const { return {initialFund, trades, transfers}; }
};

} // namespace ledger::testing
