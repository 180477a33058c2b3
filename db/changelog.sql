-- Desks read only what changed since they last read: every write to RES or
-- OTV leaves a row here with the writing transaction's number. A desk marks
-- each read with the oldest transaction still active when its snapshot
-- began and reads the log from that mark on, so a transaction that started
-- early and committed late is not missed. Only new objects: RES, OTV and ZALS
-- keep their columns, and other programs writing them need no change.
-- Loaded into new databases by scripts/make-db and into existing ones by
-- scripts/add-events; a second run leaves the same objects.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RES_LOG')) THEN
    EXECUTE STATEMENT 'CREATE TABLE RES_LOG (
      TRA_ID   BIGINT NOT NULL,
      RES_ID   INTEGER,
      OTV_ID   INTEGER,
      DELETED  SMALLINT NOT NULL)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RES_LOG_KEPT')) THEN
    EXECUTE STATEMENT 'CREATE TABLE RES_LOG_KEPT (
      ID       INTEGER NOT NULL PRIMARY KEY,
      FROM_TRA BIGINT NOT NULL,
      CREATED  TIMESTAMP)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'RES_LOG_TRA')) THEN
    EXECUTE STATEMENT 'CREATE INDEX RES_LOG_TRA ON RES_LOG (TRA_ID)';
  -- The board reads the stays of a date range: by arrival, reaching back by
  -- the longest stay, which the descending index answers at once.
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'RES_DATE1')) THEN
    EXECUTE STATEMENT 'CREATE INDEX RES_DATE1 ON RES (DATE1)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'RES_STAY')) THEN
    EXECUTE STATEMENT 'CREATE DESCENDING INDEX RES_STAY ON RES COMPUTED BY (DATE2 - DATE1)';
END^

COMMIT^

-- A changed booking id is logged under both ids; a deletion says so, so a
-- reader need not look for the row.
CREATE OR ALTER TRIGGER RES_LOG_WRITE FOR RES
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32001
AS
BEGIN
  IF (DELETING OR (UPDATING AND NEW.ID IS DISTINCT FROM OLD.ID)) THEN
    INSERT INTO RES_LOG (TRA_ID, RES_ID, DELETED) VALUES (CURRENT_TRANSACTION, OLD.ID, 1);
  IF (NOT DELETING) THEN
    INSERT INTO RES_LOG (TRA_ID, RES_ID, DELETED) VALUES (CURRENT_TRANSACTION, NEW.ID, 0);
END^

-- An account's name shows beside its bookings, and the join drops the
-- bookings of a missing account: readers read their range again.
CREATE OR ALTER TRIGGER OTV_LOG_WRITE FOR OTV
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32001
AS
BEGIN
  INSERT INTO RES_LOG (TRA_ID, OTV_ID, DELETED)
    VALUES (CURRENT_TRANSACTION, COALESCE(NEW.ID, OLD.ID), IIF(DELETING, 1, 0));
END^

-- Keeps the log short: whoever reads it may drop what lies below a mark. A
-- restored database counts transactions from the beginning again, so a log
-- carried over from before the restore is emptied and starts anew.
CREATE OR ALTER PROCEDURE RES_LOG_TIDY (BELOW BIGINT)
AS
  DECLARE CREATED_NOW TIMESTAMP;
BEGIN
  SELECT MON$CREATION_DATE FROM MON$DATABASE INTO :CREATED_NOW;
  UPDATE RES_LOG_KEPT SET FROM_TRA = CURRENT_TRANSACTION, CREATED = :CREATED_NOW
    WHERE ID = 1 AND CREATED IS DISTINCT FROM :CREATED_NOW;
  IF (ROW_COUNT > 0) THEN
    DELETE FROM RES_LOG;
  ELSE BEGIN
    UPDATE RES_LOG_KEPT SET FROM_TRA = :BELOW WHERE ID = 1 AND FROM_TRA < :BELOW;
    IF (ROW_COUNT > 0) THEN
      DELETE FROM RES_LOG WHERE TRA_ID < :BELOW;
  END
END^

SET TERM ; ^

GRANT INSERT ON RES_LOG TO TRIGGER RES_LOG_WRITE;
GRANT INSERT ON RES_LOG TO TRIGGER OTV_LOG_WRITE;
GRANT SELECT, DELETE ON RES_LOG TO PROCEDURE RES_LOG_TIDY;
GRANT SELECT, UPDATE ON RES_LOG_KEPT TO PROCEDURE RES_LOG_TIDY;
COMMIT;

-- The log answers for transactions from here on: those started before the
-- triggers were committed may have written without them. Run again, this
-- also starts the log anew, which costs every desk one full read.
UPDATE OR INSERT INTO RES_LOG_KEPT (ID, FROM_TRA, CREATED)
  VALUES (1, CURRENT_TRANSACTION, (SELECT MON$CREATION_DATE FROM MON$DATABASE)) MATCHING (ID);
DELETE FROM RES_LOG WHERE TRA_ID < CURRENT_TRANSACTION;
COMMIT;
