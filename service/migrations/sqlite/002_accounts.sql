-- Brokerage accounts. Money in thousandths of a yuan; rates in units of 1e-8 of the amount
-- (a per-ten-thousand rate x 10000); instants in milliseconds since 1970 UTC.
CREATE TABLE accounts (
  id              INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id         INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  account_name    TEXT    NOT NULL,
  brokerage       TEXT,
  initial_fund    INTEGER NOT NULL,
  commission_rate INTEGER NOT NULL,
  min_commission  INTEGER NOT NULL,
  stamp_duty_rate INTEGER NOT NULL,
  status          INTEGER NOT NULL DEFAULT 1,
  account_type    INTEGER NOT NULL DEFAULT 1,
  create_time     INTEGER NOT NULL,
  remark          TEXT,
  created_at      INTEGER NOT NULL,
  updated_at      INTEGER NOT NULL
);
CREATE INDEX accounts_by_user ON accounts (user_id);
