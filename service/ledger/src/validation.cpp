/*
 * Validates trade and transfer input, then checks each change against the stored BookingState by
 * replaying it in time order. Field checks come first and need no state. checkTradeChange and
 * checkTransfer recompute holdings and cash as they would stand with the change applied.
 * checkImport replays stored and imported rows together and reports negative cash as warnings
 * instead of failures. replayKey sets the order used throughout: by instant, then id, with unsaved
 * rows last; each result is a Verdict carrying a Chinese message.
 */
#include "ledger/validation.h"

#include "ledger/time.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ledger {

namespace {

std::string yuan(Money m)
{
    return "¥" + yuanText(m);
}
std::string shares(Quantity q)
{
    return std::to_string(q) + "股";
}

// A trade not stored yet (id 0 or below) comes after the stored ones of its instant.
std::pair<Instant, std::int64_t> replayKey(Instant time, std::int64_t id)
{
    return {time, id > 0 ? id : std::numeric_limits<std::int64_t>::max()};
}

} // namespace

// Amount must equal price times quantity exactly. The product is formed in 128 bits so that large
// inputs compare without wrapping, and the expected figure is quoted only when it fits in Money.
Verdict validateTradeFields(const TradeDraft &d, Instant now)
{
    if (d.tradeType != 1 && d.tradeType != 2)
        return Verdict::fail("交易类型必须是1（买入）或2（卖出）");
    if (d.price <= 0)
        return Verdict::fail("成交价格必须大于0");
    if (d.quantity <= 0)
        return Verdict::fail("成交数量必须大于0");
    if (d.amount <= 0)
        return Verdict::fail("成交金额必须大于0");
    const __int128 expected = static_cast<__int128>(d.price) * d.quantity;
    if (expected != d.amount) {
        std::string text = "成交金额必须等于成交价格×成交数量";
        if (expected <= std::numeric_limits<Money>::max())
            text += "（应为" + yuan(static_cast<Money>(expected)) + "）";
        return Verdict::fail(text);
    }
    if (d.fee < 0)
        return Verdict::fail("手续费不能为负数");
    if (d.stampDuty < 0)
        return Verdict::fail("印花税不能为负数");
    // Compared by Shanghai calendar day, so a trade later today is still accepted.
    if (shanghaiDay(d.tradeTime) > shanghaiDay(now))
        return Verdict::fail("交易日期不能晚于今天");
    return Verdict::pass();
}

// Buys are checked only against board minimums. A sell may also be the odd remainder, judged
// against heldBefore, the holding just before this trade. Boards without a case, such as funds and
// bonds, have no lot rule.
Verdict validateLot(const StockCode &code, TradeType type, Quantity quantity, Quantity heldBefore)
{
    const std::string board = boardName(code.board);
    if (type == TradeType::Buy) {
        switch (code.board) {
        case Board::MainBoard:
        case Board::ChiNext:
            if (quantity % 100 != 0)
                return Verdict::fail(board + "买入数量必须是100股的整数倍");
            break;
        case Board::Star:
            if (quantity < 200)
                return Verdict::fail("科创板买入数量不能少于200股");
            break;
        case Board::Beijing:
            if (quantity < 100)
                return Verdict::fail("北交所买入数量不能少于100股");
            break;
        default:
            break;
        }
        return Verdict::pass();
    }
    // Example for the main board and ChiNext: with 250 held, selling 150 leaves remainder 50,
    // which equals 50, so it passes; selling 30 fails.
    switch (code.board) {
    case Board::MainBoard:
    case Board::ChiNext:
        // Whole lots, or a sale that takes the holding's whole odd remainder with it.
        if (quantity % 100 != 0 && quantity % 100 != heldBefore % 100)
            return Verdict::fail(board + "卖出数量必须是100股的整数倍，不足100股的零股须一次性卖出");
        break;
    case Board::Star:
        if (quantity < 200 && quantity != heldBefore)
            return Verdict::fail("科创板卖出数量不能少于200股，不足200股的余股须一次性卖出");
        break;
    case Board::Beijing:
        if (quantity < 100 && quantity != heldBefore)
            return Verdict::fail("北交所卖出数量不能少于100股，不足100股的余股须一次性卖出");
        break;
    default:
        break;
    }
    return Verdict::pass();
}

Verdict checkTradeChange(const BookingState &state, const TradeChange &change, Origin origin)
{
    const Trade *stored = nullptr;
    // Edit finds the stored row by the draft's id and Delete by tradeId; if the row is missing,
    // the check fails before anything is replayed.
    if (change.kind != ChangeKind::Add) {
        const std::int64_t id = change.kind == ChangeKind::Edit ? change.trade.id : change.tradeId;
        const auto it
            = std::find_if(state.trades.begin(), state.trades.end(), [id](const Trade &t) { return t.id == id; });
        if (it == state.trades.end())
            return Verdict::fail("交易记录不存在");
        stored = &*it;
    }
    const Trade *changed = change.kind == ChangeKind::Delete ? nullptr : &change.trade;

    // Replay the quantities of every stock the change touches, with the change applied.
    std::vector<std::string> codes;
    if (stored)
        codes.push_back(stored->stockCode);
    // An edit that changes the stock code touches two stocks, and both must still replay without
    // overselling.
    if (changed && (codes.empty() || codes.front() != changed->stockCode))
        codes.push_back(changed->stockCode);
    for (const std::string &code : codes) {
        std::vector<const Trade *> sequence;
        for (const Trade &t : state.trades) {
            // The stored version is left out and the changed one added, so the replay sees the
            // ledger as it would be after the change.
            if (t.stockCode == code && &t != stored)
                sequence.push_back(&t);
        }
        if (changed && changed->stockCode == code)
            sequence.push_back(changed);
        // stable_sort keeps rows with equal keys in their vector order.
        std::stable_sort(sequence.begin(), sequence.end(), [](const Trade *a, const Trade *b) {
            return replayKey(a->tradeTime, a->id) < replayKey(b->tradeTime, b->id);
        });
        Quantity held = 0;
        for (const Trade *t : sequence) {
            const Quantity before = held;
            if (t->type == TradeType::Buy) {
                held += t->quantity;
            } else {
                if (t->quantity > held) {
                    const std::string when = shanghaiMinuteText(t->tradeTime);
                    // An oversell at the changed trade itself is reported directly; an oversell at
                    // a later sell is reported as a result of the delete, edit or entry.
                    if (t == changed)
                        return Verdict::fail("卖出数量超过持仓：" + when + " 持有" + t->stockCode + "共" + shares(held)
                                             + "，卖出" + shares(t->quantity));
                    const std::string lead = change.kind == ChangeKind::Delete ? "删除后，"
                        : change.kind == ChangeKind::Edit                      ? "修改后，"
                                                                               : "录入后，";
                    return Verdict::fail(lead + when + " 卖出" + t->stockCode + "的" + shares(t->quantity)
                                         + "将超过当时持仓（" + shares(held) + "）");
                }
                held -= t->quantity;
            }
            // Lot rules apply only to the changed trade, only when it was entered by hand and only
            // when its code classifies. They use the holding just before that trade.
            if (t == changed && origin == Origin::Manual) {
                if (const auto code = classifyStockCode(t->stockCode)) {
                    if (Verdict lot = validateLot(*code, t->type, t->quantity, before); !lot)
                        return lot;
                }
            }
        }
    }

    // A buy entered by hand must be paid from the cash there is at its instant.
    if (changed && changed->type == TradeType::Buy && origin == Origin::Manual) {
        const auto key = replayKey(changed->tradeTime, changed->id);
        Money cash = state.initialFund;
        for (const Transfer &t : state.transfers) {
            // Transfers at the trade's own instant count, which matches the rule that transfers
            // come first. Trades count only if they replay earlier, and the stored version of an
            // edited trade is excluded.
            if (t.time <= changed->tradeTime)
                cash += t.type == TransferType::In ? t.amount : -t.amount;
        }
        for (const Trade &t : state.trades) {
            if (&t != stored && replayKey(t.tradeTime, t.id) < key)
                cash += tradeCashFlow(t);
        }
        // The cost includes fees, so a buy whose amount alone would fit can still fail here.
        const Money needed = changed->amount + changed->totalFee();
        if (needed > cash)
            return Verdict::fail("资金余额不足：买入需要" + yuan(needed) + "（含手续费），"
                                 + shanghaiMinuteText(changed->tradeTime) + " 时可用资金为" + yuan(cash));
    }
    return Verdict::pass();
}

ImportCheck checkImport(const BookingState &state, std::span<const Trade> rows, std::span<const Transfer> transferRows)
{
    // One entry in the merged timeline; exactly one of trade and transfer is set.
    struct Step
    {
        Instant time;
        int kind; // 0 transfer, 1 trade: transfers first at the same instant
        std::int64_t id;
        // Insertion order is the last tie-breaker, so stored rows come before imported ones when
        // time, kind and id all match.
        std::size_t sequence;
        const Trade *trade;
        const Transfer *transfer;
    };
    std::vector<Step> steps;
    steps.reserve(state.trades.size() + rows.size() + state.transfers.size() + transferRows.size());
    std::size_t sequence = 0;
    for (const Transfer &t : state.transfers)
        steps.push_back({t.time, 0, replayKey(t.time, t.id).second, sequence++, nullptr, &t});
    for (const Transfer &t : transferRows)
        steps.push_back({t.time, 0, replayKey(t.time, t.id).second, sequence++, nullptr, &t});
    for (const Trade &t : state.trades)
        steps.push_back({t.tradeTime, 1, replayKey(t.tradeTime, t.id).second, sequence++, &t, nullptr});
    for (const Trade &t : rows)
        steps.push_back({t.tradeTime, 1, replayKey(t.tradeTime, t.id).second, sequence++, &t, nullptr});
    std::sort(steps.begin(), steps.end(), [](const Step &a, const Step &b) {
        return std::tie(a.time, a.kind, a.id, a.sequence) < std::tie(b.time, b.kind, b.id, b.sequence);
    });

    ImportCheck result;
    // Keyed by views into the stock codes of the trades themselves, which outlive this loop.
    std::unordered_map<std::string_view, Quantity> held;
    Money cash = state.initialFund;
    for (const Step &step : steps) {
        const Money before = cash;
        if (step.transfer) {
            cash += step.transfer->type == TransferType::In ? step.transfer->amount : -step.transfer->amount;
        } else {
            const Trade &t = *step.trade;
            Quantity &q = held[t.stockCode];
            if (t.type == TradeType::Buy) {
                q += t.quantity;
            } else if (t.quantity > q) {
                result.verdict = Verdict::fail("卖出数量超过持仓：" + shanghaiMinuteText(t.tradeTime) + " 持有"
                                               + t.stockCode + "共" + shares(q) + "，卖出" + shares(t.quantity));
                // An oversell stops the check at once, and the warnings gathered so far are
                // returned with the failure.
                return result;
            } else {
                q -= t.quantity;
            }
            // Buys and sells both move cash through tradeCashFlow. Lot rules and cash sufficiency
            // are not enforced on imports.
            cash += tradeCashFlow(t);
        }
        // Warns only when the balance crosses from zero or above to below zero, so a run of
        // negative steps gives a single warning until cash recovers.
        if (before >= 0 && cash < 0) {
            LedgerWarning w;
            w.kind = WarningKind::NegativeCash;
            w.fromTrade = step.trade != nullptr;
            w.sourceId = step.trade ? step.trade->id : step.transfer->id;
            w.trade = step.trade;
            w.transfer = step.transfer;
            w.time = step.time;
            w.balanceAfter = cash;
            result.cashWarnings.push_back(w);
        }
    }
    return result;
}

Verdict validateTransferFields(int fundType, Money amount, Instant time, Instant now)
{
    if (fundType != 1 && fundType != 2)
        return Verdict::fail("资金类型必须是1（转入）或2（转出）");
    if (amount <= 0)
        return Verdict::fail("转账金额必须大于0");
    if (shanghaiDay(time) > shanghaiDay(now))
        return Verdict::fail("转账日期不能晚于今天");
    return Verdict::pass();
}

Verdict checkTransfer(const BookingState &state, const Transfer &transfer, Origin origin)
{
    // Only manual transfers out can overdraw, so every other transfer passes here.
    if (transfer.type != TransferType::Out || origin != Origin::Manual)
        return Verdict::pass();
    // Transfers come before trades of the same instant.
    const auto key = replayKey(transfer.time, transfer.id);
    Money cash = state.initialFund;
    for (const Transfer &t : state.transfers) {
        // Excluding by id drops the stored copy when an existing transfer is checked again.
        if (t.id != transfer.id && replayKey(t.time, t.id) < key)
            cash += t.type == TransferType::In ? t.amount : -t.amount;
    }
    for (const Trade &t : state.trades) {
        // Only strictly earlier trades count, because trades at the same instant replay after the
        // transfer.
        if (t.tradeTime < transfer.time)
            cash += tradeCashFlow(t);
    }
    if (transfer.amount > cash)
        return Verdict::fail("转出金额" + yuan(transfer.amount) + "超过" + shanghaiMinuteText(transfer.time)
                             + " 时的资金余额" + yuan(cash));
    return Verdict::pass();
}

Verdict validateCalendarQuery(int year, int month, bool dayView)
{
    // The month is checked only for the day view, because the month view covers the whole year.
    if (year < 1970 || year > 9999)
        return Verdict::fail("年份无效：" + std::to_string(year));
    if (dayView && (month < 1 || month > 12))
        return Verdict::fail("月份必须在1到12之间");
    return Verdict::pass();
}

} // namespace ledger
