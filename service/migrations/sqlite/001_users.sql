-- Users, verification codes and failed password sign-ins.
-- Instants are milliseconds since 1970 UTC. Passwords and codes are stored hashed only.
CREATE TABLE users (
  id            INTEGER PRIMARY KEY AUTOINCREMENT,
  user_name     TEXT    NOT NULL,
  phone         TEXT    UNIQUE,
  email         TEXT    UNIQUE,
  password_hash TEXT,
  gold          INTEGER NOT NULL DEFAULT 0,
  points        INTEGER NOT NULL DEFAULT 0,
  locked_until  INTEGER NOT NULL DEFAULT 0,
  created_at    INTEGER NOT NULL,
  updated_at    INTEGER NOT NULL
);

CREATE TABLE verification_codes (
  id             INTEGER PRIMARY KEY AUTOINCREMENT,
  target         TEXT    NOT NULL,
  purpose        TEXT    NOT NULL,
  code_hash      TEXT    NOT NULL,
  client_address TEXT    NOT NULL,
  created_at     INTEGER NOT NULL,
  expires_at     INTEGER NOT NULL,
  attempts       INTEGER NOT NULL DEFAULT 0,
  consumed       INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX verification_codes_by_target ON verification_codes (target, purpose, created_at);
CREATE INDEX verification_codes_by_address ON verification_codes (client_address, created_at);

CREATE TABLE login_failures (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id   INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  failed_at INTEGER NOT NULL
);
CREATE INDEX login_failures_by_user ON login_failures (user_id, failed_at);
