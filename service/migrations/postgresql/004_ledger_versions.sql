-- Versions that let a service process keep computed ledgers in memory: every change to an
-- account's trades or transfers bumps the account's ledger_version (by trigger, so no writer can
-- forget it), and every price import bumps price_state.version. A process reuses what it computed
-- while both still match what the database says.
-- (The migration runner ends a statement at a line ending in ';': keep the function body's lines
-- free of a trailing ';'.)
ALTER TABLE accounts ADD COLUMN ledger_version BIGINT NOT NULL DEFAULT 0;

CREATE TABLE price_state (
  id      INTEGER PRIMARY KEY CHECK (id = 1),
  version BIGINT  NOT NULL
);
INSERT INTO price_state (id, version) VALUES (1, 0);

CREATE FUNCTION brindlow_bump_ledger_version() RETURNS trigger AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN UPDATE accounts SET ledger_version = ledger_version + 1 WHERE id = OLD.account_id; END IF
  ; IF TG_OP <> 'DELETE' THEN UPDATE accounts SET ledger_version = ledger_version + 1 WHERE id = NEW.account_id; END IF
  ; RETURN NULL
  ; END
$$ LANGUAGE plpgsql;

CREATE TRIGGER trades_version AFTER INSERT OR UPDATE OR DELETE ON trades
  FOR EACH ROW EXECUTE FUNCTION brindlow_bump_ledger_version();
CREATE TRIGGER transfers_version AFTER INSERT OR UPDATE OR DELETE ON fund_transfers
  FOR EACH ROW EXECUTE FUNCTION brindlow_bump_ledger_version();
