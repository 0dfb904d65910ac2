/*
 * Exercises the ledger's validation functions. They check the fields of trade and transfer drafts,
 * lot sizes per board, and replays of a proposed add, edit, delete, transfer or imported note
 * against the stored bookings. Books are built with the testing Book helper, and every replay
 * check runs on its state() snapshot. A Verdict converts to bool and carries a message that the
 * tests match by substring. Origin matters: Imported skips cash and lot rules but keeps the
 * holding rule, while checkImport reports cash shortfalls as warnings rather than refusals.
 */
#include "booking.h"
#include "ledger/validation.h"

#include <gtest/gtest.h>

namespace ledger {
namespace {

using testing::at;
using testing::Book;

// True when the verdict's message contains the fragment anywhere; an empty fragment always
// matches.
bool mentions(const Verdict &v, const std::string &part)
{
    return v.message.find(part) != std::string::npos;
}

TEST(Validation, TradeFields)
{
    const Instant now = at(2024, 3, 8, 10);
    // Fields in order are type, price, quantity, amount, fee, stamp duty and time; amount must
    // equal price times quantity, here 10'000 x 100 = 1'000'000, that is 1000.000.
    const TradeDraft good{1, 10'000, 100, 1'000'000, 5'000, 0, at(2024, 3, 8, 9)};
    EXPECT_TRUE(validateTradeFields(good, now));
    // A time later today passes: the rule is about the trade day.
    TradeDraft laterToday = good;
    // 23:59 on the same day passes against a 10:00 now, while 00:00 the next day fails below, so
    // the comparison is by trade day.
    laterToday.tradeTime = at(2024, 3, 8, 23, 59);
    EXPECT_TRUE(validateTradeFields(laterToday, now));

    struct Case
    {
        const char *what;
        TradeDraft draft;
        const char *messagePart;
    };
    // Types 1 and 2 are the valid ones. The amount case differs by a single thousandth, and its
    // message must show the expected amount.
    const Case cases[] = {
        {"type 3", {3, 10'000, 100, 1'000'000, 0, 0, now}, "交易类型"},
        {"type 0", {0, 10'000, 100, 1'000'000, 0, 0, now}, "交易类型"},
        {"price 0", {1, 0, 100, 0, 0, 0, now}, "成交价格必须大于0"},
        {"negative quantity", {2, 10'000, -100, 1'000'000, 0, 0, now}, "成交数量必须大于0"},
        {"amount 0", {1, 10'000, 100, 0, 0, 0, now}, "成交金额必须大于0"},
        {"amount off by a thousandth", {1, 10'000, 100, 1'000'001, 0, 0, now}, "应为¥1000.000"},
        {"negative fee", {1, 10'000, 100, 1'000'000, -1, 0, now}, "手续费不能为负数"},
        {"negative stamp duty", {2, 10'000, 100, 1'000'000, 0, -1, now}, "印花税不能为负数"},
        {"tomorrow", {1, 10'000, 100, 1'000'000, 0, 0, at(2024, 3, 9, 0)}, "交易日期不能晚于今天"},
    };
    for (const Case &c : cases) {
        const Verdict v = validateTradeFields(c.draft, now);
        EXPECT_FALSE(v) << c.what;
        EXPECT_TRUE(mentions(v, c.messagePart)) << c.what << ": " << v.message;
    }
}

TEST(Validation, LotRulesByBoard)
{
    // One lot check: stock code, direction, quantity traded, quantity held beforehand, and whether
    // validateLot should accept it.
    struct Case
    {
        const char *code;
        TradeType type;
        Quantity quantity;
        Quantity held;
        bool ok;
    };
    // Buys on the main board and ChiNext need whole multiples of 100, while STAR and Beijing need
    // a minimum and then accept any count. For a holding of 250 on the main board, 50 sells the
    // odd remainder, 150 is a lot plus that remainder, and 60 fits neither.
    const Case cases[] = {
        {"600000", TradeType::Buy, 200, 0, true},
        {"600000", TradeType::Buy, 150, 0, false},
        {"000001", TradeType::Buy, 50, 0, false},
        {"300750", TradeType::Buy, 100, 0, true},
        {"300750", TradeType::Buy, 101, 0, false},
        {"688981", TradeType::Buy, 199, 0, false},
        {"688981", TradeType::Buy, 201, 0, true}, // at least 200, then single shares
        {"430047", TradeType::Buy, 99, 0, false},
        {"920819", TradeType::Buy, 101, 0, true},
        {"510300", TradeType::Buy, 1, 0, true}, // no rule checked for funds
        // Sells on the main board: whole lots, or the odd remainder in one go.
        {"600000", TradeType::Sell, 100, 250, true},
        {"600000", TradeType::Sell, 50, 250, true},
        {"600000", TradeType::Sell, 150, 250, true},
        {"600000", TradeType::Sell, 60, 250, false},
        {"600000", TradeType::Sell, 250, 250, true},
        {"300750", TradeType::Sell, 30, 200, false},
        // STAR: at least 200, unless the whole holding is below that.
        {"688981", TradeType::Sell, 150, 150, true},
        {"688981", TradeType::Sell, 100, 150, false},
        {"688981", TradeType::Sell, 200, 350, true},
        {"688981", TradeType::Sell, 150, 350, false},
        // Beijing: at least 100, unless the whole holding is below that.
        {"920819", TradeType::Sell, 50, 50, true},
        {"920819", TradeType::Sell, 50, 150, false},
        {"920819", TradeType::Sell, 101, 150, true},
    };
    for (const Case &c : cases) {
        const auto code = classifyStockCode(c.code);
        ASSERT_TRUE(code) << c.code;
        const Verdict v = validateLot(*code, c.type, c.quantity, c.held);
        EXPECT_EQ(v.ok, c.ok) << c.code << " " << static_cast<int>(c.type) << " " << c.quantity << "/" << c.held << ": "
                              << v.message;
        // The message is empty exactly when the lot is accepted.
        EXPECT_EQ(v.message.empty(), c.ok);
    }
}

// Buy 1000 on Friday 1 March, sell 1000 on Tuesday 5 March (ids 1 and 2).
Book held()
{
    Book b;
    b.initialFund = 100'000'000;
    b.buy("600000", 10'000, 1000, 5'000, at(2024, 3, 1));
    b.sell("600000", 11'000, 1000, 5'000, 5'500, at(2024, 3, 5));
    return b;
}

// A trade at a fixed price of 10.000 with amount derived from the quantity and zero fees. An id of
// 0 suits additions; edits pass the stored trade's id.
Trade tradeOf(const std::string &code, TradeType type, Quantity qty, Instant time, std::int64_t id = 0)
{
    Trade t;
    t.id = id;
    t.stockCode = code;
    t.type = type;
    t.price = 10'000;
    t.quantity = qty;
    t.amount = t.price * qty;
    t.tradeTime = time;
    return t;
}

TEST(Validation, SellsMayNotExceedTheHoldingBeforeOrAfterAChange)
{
    const Book b = held();
    struct Case
    {
        const char *what;
        TradeChange change;
        const char *messagePart; // empty: accepted
    };
    // A TradeChange holds the kind, the trade, and the id of the trade to delete. The Monday case
    // shows that a sell fitting its own instant, with 100 of 1000 held, is still refused because
    // Tuesday's 1000 would then exceed the 900 left. Deleting or shrinking the buy, or moving it
    // after the sell, likewise uncovers the stored sell.
    const Case cases[] = {
        {"a sell of 1100 where 1000 are held",
         {ChangeKind::Add, tradeOf("600000", TradeType::Sell, 1100, at(2024, 3, 3)), 0},
         "卖出数量超过持仓"},
        {"a sell before anything was bought",
         {ChangeKind::Add, tradeOf("600000", TradeType::Sell, 100, at(2024, 2, 29)), 0},
         "卖出数量超过持仓"},
        {"a sell of 100 on Monday leaves too little for Tuesday's 1000",
         {ChangeKind::Add, tradeOf("600000", TradeType::Sell, 100, at(2024, 3, 4)), 0},
         "录入后"},
        {"a sell of 100 after Tuesday's: nothing is left",
         {ChangeKind::Add, tradeOf("600000", TradeType::Sell, 100, at(2024, 3, 6)), 0},
         "卖出数量超过持仓"},
        {"a buy of 100 on Monday", {ChangeKind::Add, tradeOf("600000", TradeType::Buy, 100, at(2024, 3, 4)), 0}, ""},
        {"another stock is not affected",
         {ChangeKind::Add, tradeOf("000001", TradeType::Buy, 100, at(2024, 3, 4)), 0},
         ""},
        {"deleting the buy", {ChangeKind::Delete, {}, 1}, "删除后"},
        {"deleting the sell", {ChangeKind::Delete, {}, 2}, ""},
        {"editing the buy down to 500",
         {ChangeKind::Edit, tradeOf("600000", TradeType::Buy, 500, at(2024, 3, 1), 1), 0},
         "修改后"},
        {"moving the buy after the sell",
         {ChangeKind::Edit, tradeOf("600000", TradeType::Buy, 1000, at(2024, 3, 6), 1), 0},
         "修改后"},
        {"editing the sell down to 800",
         {ChangeKind::Edit, tradeOf("600000", TradeType::Sell, 800, at(2024, 3, 5), 2), 0},
         ""},
        {"editing the sell up to 1200",
         {ChangeKind::Edit, tradeOf("600000", TradeType::Sell, 1200, at(2024, 3, 5), 2), 0},
         "卖出数量超过持仓"},
        {"editing a trade that does not exist",
         {ChangeKind::Edit, tradeOf("600000", TradeType::Buy, 100, at(2024, 3, 5), 99), 0},
         "交易记录不存在"},
    };
    for (const Case &c : cases) {
        // Imported rows skip cash and lot checks but never the holding.
        for (Origin origin : {Origin::Manual, Origin::Imported}) {
            const Verdict v = checkTradeChange(b.state(), c.change, origin);
            // An empty fragment marks a change that must be accepted.
            if (*c.messagePart == '\0') {
                EXPECT_TRUE(v) << c.what << ": " << v.message;
            } else {
                EXPECT_FALSE(v) << c.what;
                EXPECT_TRUE(mentions(v, c.messagePart)) << c.what << ": " << v.message;
            }
        }
    }
}

TEST(Validation, HandEnteredBuysAndTransfersOutMustBeCoveredByTheCashAtTheirInstant)
{
    Book b;
    b.initialFund = 10'000'000; // 10000.000
    b.deposit(5'000'000, at(2024, 3, 5, 9)); // arrives on Tuesday

    // Builds an added buy of 600000 at 10.000 with the given quantity, fee and time, and no stamp
    // duty.
    auto buy = [](Quantity qty, Money fee, Instant time) {
        Trade t;
        t.stockCode = "600000";
        t.type = TradeType::Buy;
        t.price = 10'000;
        t.quantity = qty;
        t.amount = t.price * qty;
        t.fee = fee;
        t.tradeTime = time;
        return TradeChange{ChangeKind::Add, t, 0};
    };
    // 1000 x 10.000 = 10000.000 exactly: passes; with a 5.000 fee it does not.
    EXPECT_TRUE(checkTradeChange(b.state(), buy(1000, 0, at(2024, 3, 4)), Origin::Manual));
    const Verdict shortOfCash = checkTradeChange(b.state(), buy(1000, 5'000, at(2024, 3, 4)), Origin::Manual);
    EXPECT_FALSE(shortOfCash);
    EXPECT_TRUE(mentions(shortOfCash, "资金余额不足")) << shortOfCash.message;
    EXPECT_TRUE(mentions(shortOfCash, "¥10005.000")) << shortOfCash.message;
    EXPECT_TRUE(mentions(shortOfCash, "¥10000.000")) << shortOfCash.message;
    // Imported rows are booked as the broker printed them.
    EXPECT_TRUE(checkTradeChange(b.state(), buy(1000, 5'000, at(2024, 3, 4)), Origin::Imported));
    // Tuesday's deposit counts from its instant on, also for a buy at the same instant.
    EXPECT_TRUE(checkTradeChange(b.state(), buy(1500, 0, at(2024, 3, 5, 9)), Origin::Manual));
    EXPECT_FALSE(checkTradeChange(b.state(), buy(1500, 0, at(2024, 3, 5, 8)), Origin::Manual));
    // Lot rules apply to hand entries only.
    EXPECT_TRUE(mentions(checkTradeChange(b.state(), buy(150, 0, at(2024, 3, 5)), Origin::Manual), "100股的整数倍"));
    EXPECT_TRUE(checkTradeChange(b.state(), buy(150, 0, at(2024, 3, 5)), Origin::Imported));

    // Editing a stored buy does not pay for itself twice.
    b.buy("600000", 10'000, 1000, 0, at(2024, 3, 4)); // id 2, all of Monday's cash
    Trade edited = b.trades.back();
    edited.fee = 1;
    // The stored buy's own cost is replaced rather than counted again. So raising its fee by one
    // thousandth exceeds Monday's cash, while shrinking it to 900 shares frees 1000.000 and
    // passes.
    EXPECT_FALSE(checkTradeChange(b.state(), {ChangeKind::Edit, edited, 0}, Origin::Manual));
    edited.fee = 0;
    edited.quantity = 900;
    edited.amount = 9'000'000;
    EXPECT_TRUE(checkTradeChange(b.state(), {ChangeKind::Edit, edited, 0}, Origin::Manual));

    // Cash on Monday after the buy is 0; on Tuesday 5000.000.
    Transfer out;
    out.type = TransferType::Out;
    out.amount = 5'000'000;
    out.time = at(2024, 3, 5, 10);
    // By Tuesday 10:00 only the 5000.000 deposit is left, so withdrawing exactly that passes and
    // one thousandth more fails unless imported.
    EXPECT_TRUE(checkTransfer(b.state(), out, Origin::Manual)); // exactly the balance
    out.amount = 5'000'001;
    const Verdict tooMuch = checkTransfer(b.state(), out, Origin::Manual);
    EXPECT_FALSE(tooMuch);
    EXPECT_TRUE(mentions(tooMuch, "超过")) << tooMuch.message;
    EXPECT_TRUE(checkTransfer(b.state(), out, Origin::Imported));
    // Monday noon has zero cash after the buy, so any transfer out fails, while a transfer in of
    // the same amount passes.
    out.time = at(2024, 3, 4, 12);
    out.amount = 1;
    EXPECT_FALSE(checkTransfer(b.state(), out, Origin::Manual));
    out.type = TransferType::In;
    EXPECT_TRUE(checkTransfer(b.state(), out, Origin::Manual));
}

TEST(Validation, TransferFieldsAndCalendarQueries)
{
    const Instant now = at(2024, 3, 8, 10);
    // The arguments are type, amount, time and now; types 1 and 2 are valid, amounts must be
    // positive, and the day may not pass today.
    EXPECT_TRUE(validateTransferFields(1, 1, now, now));
    EXPECT_TRUE(mentions(validateTransferFields(3, 1, now, now), "资金类型"));
    EXPECT_TRUE(mentions(validateTransferFields(2, 0, now, now), "转账金额必须大于0"));
    EXPECT_TRUE(mentions(validateTransferFields(1, 1, at(2024, 3, 9, 0), now), "转账日期不能晚于今天"));
    // Month 0 passes when the third argument is false; month 13 and year 1800 are refused with
    // messages naming the month and the year.
    EXPECT_TRUE(validateCalendarQuery(2024, 3, true));
    EXPECT_TRUE(validateCalendarQuery(2024, 0, false));
    EXPECT_TRUE(mentions(validateCalendarQuery(2024, 13, true), "月份"));
    EXPECT_TRUE(mentions(validateCalendarQuery(1800, 1, true), "年份"));
}

} // namespace
} // namespace ledger

namespace ledger {
namespace {

// checkImport replays the stored bookings together with the note's rows and optional transfers.
// Holding breaches refuse the whole note, while negative cash only adds a warning pointing at the
// offending row.
TEST(Validation, ADeliveryNoteIsCheckedInOneReplay)
{
    Book b;
    b.initialFund = 10'000'000;
    // 500 x 10.000 = 5000.000 plus a 5.000 fee leaves 4995.000 in cash.
    b.buy("600000", 10'000, 500, 5'000, at(2024, 3, 1)); // cash 10000 - 5005 = 4995.000

    auto row = [](const std::string &code, TradeType type, Quantity qty, Instant time) {
        Trade t;
        t.stockCode = code;
        t.type = type;
        t.price = 10'000;
        t.quantity = qty;
        t.amount = t.price * qty;
        t.fee = 5'000;
        t.tradeTime = time;
        return t;
    };
    // Each row carries a 5.000 fee and no stamp duty. The 000001 sell is covered because the
    // replay already includes the note's own buy a day earlier.
    std::vector<Trade> note = {
        row("600000", TradeType::Sell, 300, at(2024, 3, 4)), // +2995.000 -> 7990.000
        row("000001", TradeType::Buy, 1000, at(2024, 3, 5)), // -10005.000 -> -2015.000
        row("000001", TradeType::Sell, 1000, at(2024, 3, 6)), // covered by the note's own buy
    };
    ImportCheck check = checkImport(b.state(), note, {});
    EXPECT_TRUE(check.verdict) << check.verdict.message;
    ASSERT_EQ(check.cashWarnings.size(), 1u);
    // The warning points at the element of the caller's vector, so the note must stay alive and
    // unmoved while the check is used.
    EXPECT_EQ(check.cashWarnings[0].trade, &note[1]);
    EXPECT_EQ(check.cashWarnings[0].balanceAfter, -2'015'000);

    // The missing deposit, imported with the note, removes the warning.
    Transfer deposit;
    deposit.type = TransferType::In;
    deposit.amount = 3'000'000;
    // 3000.000 arriving Tuesday 08:00, before the buy, turns the -2015.000 into 985.000.
    deposit.time = at(2024, 3, 5, 8);
    const Transfer deposits[] = {deposit};
    EXPECT_TRUE(checkImport(b.state(), note, deposits).cashWarnings.empty());

    // 200 are left of 600000: a further sell of 300 is refused, and so is a note that leaves too
    // little for a stored sell after it.
    note.push_back(row("600000", TradeType::Sell, 300, at(2024, 3, 7)));
    check = checkImport(b.state(), note, {});
    EXPECT_FALSE(check.verdict);
    EXPECT_TRUE(mentions(check.verdict, "2024-03-07 10:00 持有600000共200股，卖出300股")) << check.verdict.message;
    note.pop_back();
    // A stored sell of all 500 on 10 March now finds only 200 after the note's Monday sell, so the
    // note is refused with that later sell's date.
    b.sell("600000", 10'000, 500, 5'000, 2'500, at(2024, 3, 10));
    check = checkImport(b.state(), note, {});
    EXPECT_FALSE(check.verdict);
    EXPECT_TRUE(mentions(check.verdict, "2024-03-10")) << check.verdict.message;
}

} // namespace
} // namespace ledger
