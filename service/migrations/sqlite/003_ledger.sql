-- The ledger's source of truth: trades and cash transfers per account, plus the stock list, the
-- daily closing prices, the users' buying conditions and the review diaries.
-- Money and prices are integer thousandths of a yuan; instants integer milliseconds since 1970 UTC;
-- day keys integer yyyymmdd on the exchange's calendar.
CREATE TABLE stocks (
  code     TEXT PRIMARY KEY,
  symbol   TEXT,
  name     TEXT NOT NULL,
  market   TEXT,
  industry TEXT
);

CREATE TABLE daily_prices (
  code       TEXT    NOT NULL,
  date_key   INTEGER NOT NULL,
  close      INTEGER NOT NULL,
  prev_close INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (code, date_key)
);

CREATE TABLE trade_conditions (
  id                INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id           INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  condition_name    TEXT    NOT NULL,
  market_indicators TEXT    NOT NULL,
  stock_indicators  TEXT    NOT NULL,
  created_at        INTEGER NOT NULL
);
CREATE INDEX trade_conditions_by_user ON trade_conditions (user_id, id);

CREATE TABLE trades (
  id                INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id        INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  stock_code        TEXT    NOT NULL,
  stock_name        TEXT    NOT NULL,
  trade_type        INTEGER NOT NULL,
  price             INTEGER NOT NULL,
  quantity          INTEGER NOT NULL,
  amount            INTEGER NOT NULL,
  commission        INTEGER NOT NULL,
  stamp_duty        INTEGER NOT NULL,
  trade_time        INTEGER NOT NULL,
  condition_id      INTEGER REFERENCES trade_conditions (id) ON DELETE SET NULL,
  market_indicators TEXT    NOT NULL DEFAULT '[]',
  stock_indicators  TEXT    NOT NULL DEFAULT '[]',
  stop_loss_price   INTEGER NOT NULL DEFAULT 0,
  stop_profit_price INTEGER NOT NULL DEFAULT 0,
  remark            TEXT,
  source            TEXT    NOT NULL,
  import_key        TEXT,
  created_at        INTEGER NOT NULL,
  UNIQUE (account_id, import_key)
);
CREATE INDEX trades_by_account ON trades (account_id, trade_time, id);

CREATE TABLE fund_transfers (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  fund_type  INTEGER NOT NULL,
  amount     INTEGER NOT NULL,
  fund_time  INTEGER NOT NULL,
  remark     TEXT    NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE INDEX fund_transfers_by_account ON fund_transfers (account_id, fund_time, id);

CREATE TABLE review_diaries (
  id                INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id        INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  review_date       INTEGER NOT NULL,
  market_sentiment  TEXT    NOT NULL,
  stock_suggestions TEXT    NOT NULL,
  is_public         INTEGER NOT NULL,
  remark            TEXT    NOT NULL,
  created_at        INTEGER NOT NULL,
  updated_at        INTEGER NOT NULL,
  UNIQUE (account_id, review_date)
);
