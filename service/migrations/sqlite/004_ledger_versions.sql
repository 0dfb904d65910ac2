-- Versions that let a service process keep computed ledgers in memory: every change to an
-- account's trades or transfers bumps the account's ledger_version (by trigger, so no writer can
-- forget it), and every price import bumps price_state.version. A process reuses what it computed
-- while both still match what the database says.
-- (The migration runner ends a statement at a line ending in ';': keep each trigger on one line.)
ALTER TABLE accounts ADD COLUMN ledger_version INTEGER NOT NULL DEFAULT 0;

CREATE TABLE price_state (
  id      INTEGER PRIMARY KEY CHECK (id = 1),
  version INTEGER NOT NULL
);
INSERT INTO price_state (id, version) VALUES (1, 0);

CREATE TRIGGER trades_version_insert AFTER INSERT ON trades BEGIN UPDATE accounts SET ledger_version = ledger_version + 1 WHERE id = NEW.account_id; END;
CREATE TRIGGER trades_version_update AFTER UPDATE ON trades BEGIN UPDATE accounts SET ledger_version = ledger_version + 1 WHERE id IN (OLD.account_id, NEW.account_id); END;
CREATE TRIGGER trades_version_delete AFTER DELETE ON trades BEGIN UPDATE accounts SET ledger_version = ledger_version + 1 WHERE id = OLD.account_id; END;
CREATE TRIGGER transfers_version_insert AFTER INSERT ON fund_transfers BEGIN UPDATE accounts SET ledger_version = ledger_version + 1 WHERE id = NEW.account_id; END;
CREATE TRIGGER transfers_version_update AFTER UPDATE ON fund_transfers BEGIN UPDATE accounts SET ledger_version = ledger_version + 1 WHERE id IN (OLD.account_id, NEW.account_id); END;
CREATE TRIGGER transfers_version_delete AFTER DELETE ON fund_transfers BEGIN UPDATE accounts SET ledger_version = ledger_version + 1 WHERE id = OLD.account_id; END;
