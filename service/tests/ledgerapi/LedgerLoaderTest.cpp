/*
 * Tests the ledger loader against a temporary database seeded with two users, three accounts,
 * out-of-order trades, transfers and daily prices. One test loads user 1's main account and checks
 * its fields, its ledger order, the trade details, transfers and kept price rows, then the cash
 * balance computeLedger derives from them. The other test checks which user and account pairs the
 * owned and writable checks refuse, and with which message. SetUp seeds the rows afresh for each
 * test through one write on TempDatabase.
 */
#include "ledgerapi/LedgerLoader.h"

#include "ApiError.h"
#include "TempDatabase.h"

#include <gtest/gtest.h>

using namespace brindlow::service;
using namespace brindlow::service::ledgerapi;

namespace {

class LedgerLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        temp.db->write([](soci::session &sql) {
            sql << "INSERT INTO users (id, user_name, created_at, updated_at) VALUES (1, 'a', 0, 0), (2, 'b', 0, 0)";
            // Account 10 is user 1's active account, 11 is user 1's disabled one (status 0), and
            // 20 belongs to user 2. The scaled fee values are read back unchanged below.
            sql << "INSERT INTO accounts (id, user_id, account_name, initial_fund, commission_rate, min_commission, "
                   "stamp_duty_rate, status, create_time, created_at, updated_at) VALUES "
                   "(10, 1, '主账户', 100000000, 25000, 5000, 50000, 1, 1704067200000, 0, 0), "
                   "(11, 1, '停用账户', 0, 25000, 5000, 50000, 0, 1704067200000, 0, 0), "
                   "(20, 2, '他人账户', 0, 25000, 5000, 50000, 1, 1704067200000, 0, 0)";
            // Trades 1 and 2 share the instant 1709000000000, so only the id decides their order;
            // trade 4 sits in account 20 and must not appear when account 10 is loaded.
            sql << "INSERT INTO trades (id, account_id, stock_code, stock_name, trade_type, price, quantity, amount, "
                   "commission, stamp_duty, trade_time, condition_id, market_indicators, stock_indicators, "
                   "stop_loss_price, stop_profit_price, remark, source, created_at) VALUES "
                   // Stored out of order: the loader answers in ledger order (instant, then id).
                   "(3, 10, '600519', '贵州茅台', 2, 1800000, 100, 180000000, 45000, 90000, 1710000000000, NULL, "
                   "'[]', '[]', 0, 0, NULL, 'record', 1), "
                   "(2, 10, '600519', '贵州茅台', 1, 1700000, 200, 340000000, 85000, 0, 1709000000000, NULL, "
                   "'[\"放量\"]', '[\"突破\",\"均线\"]', 1600000, 1900000, '试仓', 'entry', 1), "
                   "(1, 10, '000001', '平安银行', 1, 10000, 100, 1000000, 5000, 0, 1709000000000, NULL, '[]', '[]', "
                   "0, 0, NULL, 'entry', 1), "
                   "(4, 20, '300750', '宁德时代', 1, 200000, 100, 20000000, 5000, 0, 1709000000000, NULL, '[]', "
                   "'[]', 0, 0, NULL, 'entry', 1)";
            // Transfer 2 is an out (type 2) of 1000 thousandths, 1 yuan; transfer 3 belongs to
            // account 20.
            sql << "INSERT INTO fund_transfers (id, account_id, fund_type, amount, fund_time, remark, created_at) "
                   "VALUES (1, 10, 1, 500000000, 1708000000000, '加仓资金', 1), (2, 10, 2, 1000, 1708000000001, '', "
                   "1), "
                   "(3, 20, 1, 1000, 1708000000000, '', 1)";
            // 600519 is the only code account 10 traded that has prices; 300750 is traded only by
            // account 20, and 000001 has no price rows at all.
            sql << "INSERT INTO daily_prices (code, date_key, close, prev_close) VALUES "
                   "('600519', 20240311, 1750000, 1740000), ('600519', 20240308, 1740000, 0), "
                   "('300750', 20240311, 190000, 0)";
        });
    }

    TempDatabase temp;
};

} // namespace

TEST_F(LedgerLoader, LoadsAnOwnedAccountInLedgerOrderWithItsDetailsAndPrices)
{
    const LoadedLedger loaded = loadOwnedLedger(*temp.db, 1, 10);
    EXPECT_EQ(loaded.account.accountName, "主账户");
    EXPECT_EQ(loaded.account.initialFund, 100000000);
    EXPECT_EQ(loaded.account.fees.commissionRate, 25000);
    EXPECT_EQ(loaded.account.fees.minCommission, 5000);
    EXPECT_EQ(loaded.account.fees.stampDutyRate, 50000);
    EXPECT_EQ(loaded.account.createTime, 1704067200000);

    // Expected order 1, 2, 3: trades 1 and 2 tie on instant and fall back to id, and trade 3 is
    // stored first but has the latest instant.
    ASSERT_EQ(loaded.trades.size(), 3u);
    EXPECT_EQ(loaded.trades[0].id, 1);
    EXPECT_EQ(loaded.trades[1].id, 2);
    EXPECT_EQ(loaded.trades[2].id, 3);
    EXPECT_EQ(loaded.trades[2].type, ledger::TradeType::Sell);
    EXPECT_EQ(loaded.trades[2].stampDuty, 90000);
    ASSERT_EQ(loaded.details.size(), 3u);
    // detailsOf takes a pointer into loaded.trades; trades[1] is trade 2, the buy that carries
    // indicators, stops and a remark.
    const TradeDetails &buy = loaded.detailsOf(&loaded.trades[1]);
    EXPECT_EQ(buy.marketIndicators, std::vector<std::string>{"放量"});
    EXPECT_EQ(buy.stockIndicators, (std::vector<std::string>{"突破", "均线"}));
    EXPECT_EQ(buy.stopLossPrice, 1600000);
    EXPECT_EQ(buy.stopProfitPrice, 1900000);
    EXPECT_EQ(buy.remark, std::optional<std::string>("试仓"));
    EXPECT_EQ(buy.source, "entry");
    // Trade 3's NULL remark loads as an empty optional, not as an empty string.
    EXPECT_FALSE(loaded.details[2]->remark.has_value());

    ASSERT_EQ(loaded.transfers.size(), 2u);
    EXPECT_EQ(loaded.transfers[0].remark, "加仓资金");
    EXPECT_EQ(loaded.transfers[1].type, ledger::TransferType::Out);

    // Only codes the account traded, ascending by day; another user's stock is not loaded.
    ASSERT_EQ(loaded.prices.count("600519"), 1u);
    // 20240308 was inserted after 20240311 but comes first, so each code's rows are sorted
    // ascending by day.
    EXPECT_EQ(loaded.prices.at("600519").front().dateKey, 20240308);
    EXPECT_EQ(loaded.prices.count("300750"), 0u);

    // The instant passed to input() is later than every trade and transfer, so all of them count;
    // 135 is the sell's 45 commission plus 90 stamp duty.
    const ledger::LedgerReport report = ledger::computeLedger(loaded.input(1710500000000));
    // 100 000 + 500 000 - 1 (transfers) - (1 000 + 5) - (340 000 + 85) + (180 000 - 135), in thousandths.
    EXPECT_EQ(report.statistics.cashBalance, 100000000 + 500000000 - 1000 - 1005000 - 340085000 + 179865000);
    // One position is 000001 with 100 shares, the other 600519 with 100 left after selling 100 of
    // 200.
    ASSERT_EQ(report.positions.size(), 2u);
    // The last adjustment is the sell, trade 3, the only 'record' source, so a report entry maps
    // back to its loaded details.
    EXPECT_EQ(loaded.detailsOf(report.adjustments.back().trade).source, "record");
}

TEST_F(LedgerLoader, RefusesMissingForeignAndDisabledAccounts)
{
    struct Case
    {
        long long user;
        long long account;
        bool write;
        const char *message;
    };
    // write picks requireWritableAccount, which alone refuses the disabled account 11; a foreign
    // account reads as missing for both checks.
    const Case cases[] = {
        {1, 999, false, kAccountNotFound},
        {1, 20, false, kAccountNotFound}, // another user's account reads as missing
        {2, 10, true, kAccountNotFound},
        {1, 11, true, kAccountDisabled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.user) + "/" + std::to_string(c.account));
        try {
            temp.db->read([&](soci::session &sql) {
                return c.write ? requireWritableAccount(sql, c.user, c.account)
                               : requireOwnedAccount(sql, c.user, c.account);
            });
            // Reached only when the check returned instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const ApiError &e) {
            // Every refusal is a bad request that differs only by its message constant.
            EXPECT_EQ(e.code(), Code::badRequest);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A disabled account can still be read.
    EXPECT_NO_THROW(loadOwnedLedger(*temp.db, 1, 11));
}
