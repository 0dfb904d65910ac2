#include "ledgerapi/LedgerCache.h"

#include "TempDatabase.h"

#include "ledger/time.h"

#include <gtest/gtest.h>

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
        ASSERT_EQ(s->loaded.details[i].source, "entry") << i;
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
