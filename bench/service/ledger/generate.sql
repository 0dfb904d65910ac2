-- One account of 100,000 trades over ten years across 300 stocks, with a close for every stock on
-- every weekday (about 783,000 price rows). Run by ledger_wrk.sh on a freshly migrated database:
--   sqlite3 DB -cmd ".parameter set @user ID" -cmd ".parameter set @trades N" < generate.sql
-- Deterministic: stock, quantity and price follow from the trade's number. Each stock trades in
-- cycles of buy, buy, sell, sell, so holding periods open and close and every sell is covered.
-- Buys carry ticked indicators (as the buy dialog books them), sells none; every trade a remark.
PRAGMA journal_mode = WAL;
BEGIN;

INSERT INTO accounts (user_id, account_name, initial_fund, commission_rate, min_commission, stamp_duty_rate,
                      status, account_type, create_time, created_at, updated_at)
VALUES (@user, '压测账户', 1000000000000, 25000, 5000, 50000, 1, 1, 1388534400000, 0, 0);

-- Weekdays from 2014-01-01 (a Wednesday) for ten years: day d is 1388534400000 + d * 86400000.
CREATE TEMP TABLE days AS
WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 3652)
SELECT n, CAST(strftime('%Y%m%d', 1388534400 + n * 86400, 'unixepoch') AS INTEGER) AS date_key
FROM d WHERE CAST(strftime('%w', 1388534400 + n * 86400, 'unixepoch') AS INTEGER) BETWEEN 1 AND 5;

CREATE TEMP TABLE codes AS
WITH RECURSIVE s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s WHERE k < 299)
SELECT k, printf('%06d', 600000 + k) AS code FROM s;

INSERT INTO daily_prices (code, date_key, close, prev_close)
SELECT code, date_key,
       10000 + ((k * 7919 + n * 104729) % 2000),
       10000 + ((k * 7919 + (n - 1) * 104729) % 2000)
FROM codes, days;

-- Trade i: stock i % 300, its (i / 300)-th trade; buy, buy, sell, sell of the same quantity.
WITH RECURSIVE t(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM t WHERE i < @trades - 1),
shaped AS (
  SELECT i, i % 300 AS k, (i / 300) AS m,
         CASE WHEN (i / 300) % 4 < 2 THEN 1 ELSE 2 END AS trade_type,
         100 * (1 + (i / 1200) % 5) AS quantity,
         10000 + ((i * 7919) % 2000) AS price,
         1388570400000 + (i * 315576000000 / @trades) AS trade_time
  FROM t)
INSERT INTO trades (account_id, stock_code, stock_name, trade_type, price, quantity, amount, commission, stamp_duty,
                    trade_time, market_indicators, stock_indicators, remark, source, created_at)
SELECT (SELECT MAX(id) FROM accounts), printf('%06d', 600000 + k), '股票' || printf('%03d', k), trade_type, price,
       quantity, price * quantity, 5000, CASE WHEN trade_type = 2 THEN price * quantity / 2000 ELSE 0 END,
       trade_time, CASE WHEN trade_type = 1 THEN '["大盘放量"]' ELSE '[]' END,
       CASE WHEN trade_type = 1 THEN '["突破平台","量价齐升"]' ELSE '[]' END, '第' || i || '笔', 'import', 0
FROM shaped;

INSERT INTO fund_transfers (account_id, fund_type, amount, fund_time, remark, created_at)
WITH RECURSIVE f(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM f WHERE j < 119)
SELECT (SELECT MAX(id) FROM accounts), 1 + (j % 3 = 2), 1000000 + j * 1000, 1388534400000 + j * 2629800000, '月度划转', 0
FROM f;

COMMIT;
SELECT 'account ' || MAX(id) FROM accounts;
SELECT 'trades ' || COUNT(*) FROM trades;
SELECT 'prices ' || COUNT(*) FROM daily_prices;
