#pragma once

#include "ledger/ledger.h"
#include "ledger/money.h"
#include "ledger/records.h"
#include "ledger/stock_code.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ledger {

// Success, or a message for the user (Chinese) that names the problem.
struct Verdict
{
    bool ok = true;
    std::string message;

    static Verdict pass() { return {}; }
    static Verdict fail(std::string text) { return {false, std::move(text)}; }
    explicit operator bool() const { return ok; }
};

// A trade as it arrives from outside, before it is trusted.
struct TradeDraft
{
    int tradeType = 0; // 1 buy, 2 sell
    Money price = 0;
    Quantity quantity = 0;
    Money amount = 0;
    Money fee = 0;
    Money stampDuty = 0;
    Instant tradeTime = 0;
};

// Type, positive price/quantity/amount, amount = price x quantity, fees not negative, and a
// trade day not after today (Shanghai days, so a time later today passes).
Verdict validateTradeFields(const TradeDraft &draft, Instant now);

// Buys: main board and ChiNext in multiples of 100, STAR at least 200, Beijing at least 100.
// Sells: whole lots, except that a holding's odd remainder goes in one order (STAR: at least
// 200 unless the whole holding is under 200; Beijing likewise with 100). Funds, bonds and
// B-shares carry no check here.
Verdict validateLot(const StockCode &code, TradeType type, Quantity quantity, Quantity heldBefore);

struct BookingState
{
    Money initialFund = 0;
    std::span<const Trade> trades;
    std::span<const Transfer> transfers;
};

enum class Origin { Manual, Imported };

enum class ChangeKind { Add, Edit, Delete };

// A trade to add, an edited trade (same id as the stored one), or the id of one to delete.
// An added trade whose id is 0 or below is not stored yet and sorts after every stored trade of
// its instant.
struct TradeChange
{
    ChangeKind kind = ChangeKind::Add;
    Trade trade; // Add, Edit
    std::int64_t tradeId = 0; // Delete
};

// Replays the account with the change applied: a sell may not exceed the quantity held at its
// instant, the change may not make a later sell exceed it, a hand-entered buy may not cost more
// (fees included) than the cash at its instant, and hand-entered quantities follow the lot
// rules. Imported rows skip the cash and lot checks.
Verdict checkTradeChange(const BookingState &state, const TradeChange &change, Origin origin);

struct ImportCheck
{
    Verdict verdict; // refused when a sell of the note exceeds the quantity held at its instant
    std::vector<LedgerWarning> cashWarnings; // where the cash balance would turn negative
};

// The rows of a broker's delivery note, checked against the account in one replay: the note's
// rows are the broker's record, so lot and cash rules are not applied, but a sell may not exceed
// the quantity held at its instant (counting the note's own earlier rows). Where the cash balance
// would go below zero (a deposit missing from the journal) a warning names the row. Rows with an
// id of 0 or below are new and keep their order after stored rows of the same instant.
ImportCheck checkImport(const BookingState &state, std::span<const Trade> rows, std::span<const Transfer> transferRows);

// Type 1/2, a positive amount, and a day not after today.
Verdict validateTransferFields(int fundType, Money amount, Instant time, Instant now);

// A hand-entered transfer out may not exceed the cash balance at its instant. A transfer whose id
// is 0 or below is not stored yet and sorts after the stored transfers of its instant (transfers
// come before trades of the same instant).
Verdict checkTransfer(const BookingState &state, const Transfer &transfer, Origin origin);

// A yyyy/mm query of the calendar: year 1970..9999, month 1..12 for the day view.
Verdict validateCalendarQuery(int year, int month, bool dayView);

} // namespace ledger
