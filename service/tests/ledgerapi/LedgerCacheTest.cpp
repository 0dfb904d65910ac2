#include "ledgerapi/LedgerCache.h"

#include "TempDatabase.h"

#include "ledger/time.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace brindlow::service;
using namespace brindlow::service::ledgerapi;

namespace {

constexpr ledger::Instant kNoon20240311 = 1710129600000; // 2024-03-11 12:00 Shanghai

class LedgerCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        temp.db->write([](soci::session &sql) {
            sql << "INSERT INTO users (id, user_name, created_at, updated_at) VALUES (1, 'a', 0, 0)";
            for (int id : {10, 11, 12})
                sql << "INSERT INTO accounts (id, user_id, account_name, initial_fund, commission_rate, "
                       "min_commission, stamp_duty_rate, status, create_time, created_at, updated_at) VALUES "
                       "(:id, 1, '账户', 100000000, 25000, 5000, 50000, 1, 1704067200000, 0, 0)",
                    soci::use(id);
        });
    }

    // Buys of 100 shares at 1.000 yuan (commission 5.000) `count` days apart from 2024-01-02
    // onwards, each a millisecond apart, so the ledger order is the id order.
    void addBuys(int account, int count)
    {
        temp.db->write([&](soci::session &sql) {
            long long time = 0;
            soci::statement st = (sql.prepare << "INSERT INTO trades (account_id, stock_code, stock_name, trade_type, "
                                                 "price, quantity, amount, commission, stamp_duty, trade_time, source, "
                                                 "created_at) VALUES (:a, '600000', '浦发银行', 1, 1000, 100, 100000, "
                                                 "5000, 0, :t, 'entry', 0)",
                                  soci::use(account), soci::use(time));
            for (int i = 0; i < count; ++i) {
                time = 1704171600000LL + i;
                st.execute(true);
            }
        });
    }

    SnapshotPtr snapshot(LedgerCache &cache, int account, ledger::Instant now = kNoon20240311)
    {
        return temp.db->read([&](soci::session &sql) {
            return cache.snapshot(sql, requireOwnedAccount(sql, 1, account), now);
        });
    }

    TempDatabase temp;
};

} // namespace

TEST_F(LedgerCacheTest, LoadsEveryTradeAcrossFetchBatchesInLedgerOrderWith64BitValues)
{
    // More rows than one fetch batch (4096) holds, with instants beyond 32 bits.
    addBuys(10, 9000);
    LedgerCache cache(std::size_t(1) << 30);
    const SnapshotPtr s = snapshot(cache, 10);
    ASSERT_EQ(s->loaded.trades.size(), 9000u);
    ASSERT_EQ(s->loaded.details.size(), 9000u);
    for (std::size_t i = 0; i < s->loaded.trades.size(); ++i) {
        ASSERT_EQ(s->loaded.trades[i].tradeTime, 1704171600000LL + std::int64_t(i)) << i;
        ASSERT_EQ(s->loaded.details[i]->source, "entry") << i;
    }
    // 100000.000 - 9000 x (100.000 + 5.000)
    EXPECT_EQ(s->report.statistics.cashBalance, 100'000'000 - 9000LL * 105'000);
}

TEST_F(LedgerCacheTest, ReusesAReplayUntilTheBookingsPricesOrDayChange)
{
    addBuys(10, 3);
    LedgerCache cache(std::size_t(1) << 30);
    const SnapshotPtr first = snapshot(cache, 10);
    EXPECT_EQ(snapshot(cache, 10), first) << "nothing changed";
    EXPECT_EQ(snapshot(cache, 10, kNoon20240311 + 3'600'000), first) << "later the same day";

    const SnapshotPtr nextDay = snapshot(cache, 10, kNoon20240311 + ledger::kMsPerDay);
    EXPECT_NE(nextDay, first);
    EXPECT_EQ(nextDay->report.today, first->report.today + 1);

    addBuys(10, 1);
    const SnapshotPtr booked = snapshot(cache, 10, kNoon20240311 + ledger::kMsPerDay);
    EXPECT_EQ(booked->loaded.trades.size(), 4u);

    // The close of 2024-03-08 values the 400 shares at 1.500.
    temp.db->write([](soci::session &sql) {
        sql << "INSERT INTO daily_prices (code, date_key, close, prev_close) VALUES ('600000', 20240308, 1500, 1000)";
        sql << "UPDATE price_state SET version = version + 1 WHERE id = 1";
    });
    const SnapshotPtr priced = snapshot(cache, 10, kNoon20240311 + ledger::kMsPerDay);
    EXPECT_NE(priced, booked);
    EXPECT_EQ(priced->report.statistics.totalMarketValue, 400 * 1'500);
}

TEST_F(LedgerCacheTest, DropsTheLeastRecentlyUsedAccountsOverTheBudget)
{
    addBuys(10, 40);
    addBuys(11, 40);
    addBuys(12, 40);
    // Room for two accounts of 40 trades.
    const std::size_t weight = 40 * LedgerCache::kBytesPerTrade + 1024;
    LedgerCache cache(2 * weight + 100);
    const SnapshotPtr a = snapshot(cache, 10);
    const SnapshotPtr b = snapshot(cache, 11);
    EXPECT_EQ(snapshot(cache, 10), a); // 10 is now the most recently used
    snapshot(cache, 12);               // drops 11
    EXPECT_EQ(cache.heldBytes(), 2 * weight);
    EXPECT_EQ(snapshot(cache, 10), a);
    EXPECT_NE(snapshot(cache, 11), b);

    LedgerCache none(0);
    EXPECT_NE(snapshot(none, 10), snapshot(none, 10)) << "a budget of 0 keeps nothing";
    EXPECT_EQ(none.heldBytes(), 0u);
}

TEST_F(LedgerCacheTest, KeepsWrittenAnswersWithinTheBudgetAndOnlyForTheHeldReplay)
{
    addBuys(10, 40);
    addBuys(11, 40);
    const std::size_t weight = 40 * LedgerCache::kBytesPerTrade + 1024;
    LedgerCache cache(2 * weight + 1000);
    int writes = 0;
    auto answer = [&](std::size_t bytes) {
        return [&writes, bytes] {
            ++writes;
            return std::string(bytes, 'x');
        };
    };
    const SnapshotPtr a = snapshot(cache, 10);
    EXPECT_EQ(cache.keptAnswer(a, 10, "list", answer(500))->size(), 500u);
    EXPECT_EQ(cache.keptAnswer(a, 10, "list", answer(500))->size(), 500u);
    EXPECT_EQ(writes, 1) << "the second request reads the kept answer";
    EXPECT_EQ(cache.heldBytes(), weight + 500);

    // An answer that does not fit even alone is answered but not kept, and drops nothing.
    const SnapshotPtr b = snapshot(cache, 11);
    cache.keptAnswer(b, 11, "huge", answer(3 * weight));
    cache.keptAnswer(b, 11, "huge", answer(3 * weight));
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(cache.heldBytes(), 2 * weight + 500);

    // One that fits after dropping the other account drops it.
    cache.keptAnswer(b, 11, "big", answer(weight));
    EXPECT_EQ(cache.heldBytes(), 2 * weight);
    EXPECT_NE(snapshot(cache, 10), a);

    // A replay the cache no longer holds keeps nothing.
    addBuys(11, 1);
    snapshot(cache, 11);
    cache.keptAnswer(b, 11, "late", answer(10));
    EXPECT_EQ(b->answers.count("late"), 0u);
}

namespace {

// Everything a replay is made of and the figures it gives, compared field by field.
void expectSameReplay(const LedgerSnapshot &patched, const LedgerSnapshot &fresh)
{
    const LoadedLedger &a = patched.loaded, &b = fresh.loaded;
    ASSERT_EQ(a.trades.size(), b.trades.size());
    ASSERT_EQ(a.details.size(), b.details.size());
    for (std::size_t i = 0; i < a.trades.size(); ++i) {
        SCOPED_TRACE("trade " + std::to_string(i));
        const ledger::Trade &x = a.trades[i], &y = b.trades[i];
        EXPECT_EQ(std::tie(x.id, x.stockCode, x.stockName, x.type, x.price, x.quantity, x.amount, x.fee, x.stampDuty,
                           x.tradeTime),
                  std::tie(y.id, y.stockCode, y.stockName, y.type, y.price, y.quantity, y.amount, y.fee, y.stampDuty,
                           y.tradeTime));
        const TradeDetails &p = *a.details[i], &q = *b.details[i];
        EXPECT_EQ(std::tie(p.conditionId, p.marketIndicators, p.stockIndicators, p.stopLossPrice, p.stopProfitPrice,
                           p.remark, p.source, p.importKey, p.createdAt),
                  std::tie(q.conditionId, q.marketIndicators, q.stockIndicators, q.stopLossPrice, q.stopProfitPrice,
                           q.remark, q.source, q.importKey, q.createdAt));
    }
    ASSERT_EQ(a.transfers.size(), b.transfers.size());
    for (std::size_t i = 0; i < a.transfers.size(); ++i) {
        const ledger::Transfer &x = a.transfers[i], &y = b.transfers[i];
        EXPECT_EQ(std::tie(x.id, x.type, x.amount, x.time, x.remark), std::tie(y.id, y.type, y.amount, y.time, y.remark))
            << "transfer " << i;
    }
    // A patched replay may still hold the prices of a stock no longer traded, which no figure reads.
    for (const auto &[code, rows] : b.prices) {
        ASSERT_TRUE(a.prices.count(code)) << code;
        const auto &mine = a.prices.at(code);
        ASSERT_EQ(mine.size(), rows.size()) << code;
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(std::tie(mine[i].dateKey, mine[i].close, mine[i].prevClose),
                      std::tie(rows[i].dateKey, rows[i].close, rows[i].prevClose));
    }
    const ledger::AccountStatistics &s = patched.report.statistics, &t = fresh.report.statistics;
    EXPECT_EQ(std::tie(s.cashBalance, s.totalMarketValue, s.realisedProfitLoss, s.floatingProfitLoss),
              std::tie(t.cashBalance, t.totalMarketValue, t.realisedProfitLoss, t.floatingProfitLoss));
    EXPECT_EQ(patched.report.closedPositions.size(), fresh.report.closedPositions.size());
    EXPECT_EQ(patched.report.fundRecords.size(), fresh.report.fundRecords.size());
}

} // namespace

// A write made through the service is applied to the kept replay instead of reading the account
// again; the result must be what reading it again gives, whatever the write did.
TEST_F(LedgerCacheTest, CommittedWritesAppliedToAKeptReplayGiveWhatAFreshReadGives)
{
    addBuys(10, 5);
    temp.db->write([](soci::session &sql) {
        sql << "INSERT INTO daily_prices (code, date_key, close, prev_close) VALUES ('600000', 20240308, 1500, 1000), "
               "('600519', 20240308, 1700000, 1690000)";
        sql << "INSERT INTO fund_transfers (id, account_id, fund_type, amount, fund_time, remark, created_at) VALUES "
               "(1, 10, 1, 5000000, 1704171600000, '入金', 0)";
    });
    LedgerCache cache(std::size_t(1) << 30);
    snapshot(cache, 10);

    // Runs one write the way the routes do: lock, change, read the patch, commit, hand it over.
    auto write = [&](const std::string &statement, std::vector<std::int64_t> trades,
                     std::vector<std::int64_t> transfers) {
        LedgerPatch patch = temp.db->write([&](soci::session &sql) {
            const std::int64_t version = lockAccount(*temp.db, sql, 10);
            sql << statement;
            return LedgerCache::preparePatch(sql, 10, version, trades, transfers);
        });
        cache.committed(std::move(patch));
    };
    auto check = [&](const char *what) {
        SCOPED_TRACE(what);
        const std::size_t patchedBefore = cache.counters().patched;
        const SnapshotPtr kept = snapshot(cache, 10);
        EXPECT_EQ(cache.counters().patched, patchedBefore + 1) << "applied, not read again";
        LedgerCache fresh(std::size_t(1) << 30);
        expectSameReplay(*kept, *snapshot(fresh, 10));
    };

    // A buy of a stock not traded before (its prices join the replay), with its details.
    write("INSERT INTO trades (id, account_id, stock_code, stock_name, trade_type, price, quantity, amount, commission, "
          "stamp_duty, trade_time, market_indicators, stock_indicators, stop_loss_price, remark, source, created_at) "
          "VALUES (100, 10, '600519', '贵州茅台', 1, 1650000, 100, 165000000, 41250, 0, 1704258000000, '[\"放量\"]', "
          "'[]', 1500000, '试仓', 'entry', 7)",
          {100}, {});
    check("a buy");
    // A sell dated before the buy of 600000 made last: it moves into the middle of the ledger.
    write("INSERT INTO trades (id, account_id, stock_code, stock_name, trade_type, price, quantity, amount, commission, "
          "stamp_duty, trade_time, source, created_at) VALUES (101, 10, '600000', '浦发银行', 2, 1200, 200, 240000, "
          "5000, 120, 1704171600002, 'record', 8)",
          {101}, {});
    check("a sell in the middle");
    write("UPDATE trades SET price = 1300, amount = 260000, trade_time = 1704171600004 WHERE id = 101", {101}, {});
    check("an edit that moves a trade");
    // Two writes before the next read: applied in turn.
    write("DELETE FROM trades WHERE id = 100", {100}, {});
    write("INSERT INTO fund_transfers (id, account_id, fund_type, amount, fund_time, remark, created_at) VALUES "
          "(2, 10, 2, 1000000, 1704171600001, '出金', 0)",
          {}, {2});
    check("a delete and a transfer");
    write("DELETE FROM fund_transfers WHERE id = 1", {}, {1});
    check("a deleted transfer");

    // A change made elsewhere (another process, an import) breaks the chain: read again.
    temp.db->write([](soci::session &sql) { sql << "UPDATE trades SET remark = '外部' WHERE id = 101"; });
    write("DELETE FROM trades WHERE id = 101", {101}, {});
    const std::size_t readBefore = cache.counters().read;
    const SnapshotPtr afterOutside = snapshot(cache, 10);
    EXPECT_EQ(cache.counters().read, readBefore + 1);
    LedgerCache fresh(std::size_t(1) << 30);
    expectSameReplay(*afterOutside, *snapshot(fresh, 10));
}
