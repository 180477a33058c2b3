-- Finding a booking by guest or telephone: the start of either is looked up in
-- these indexes, so a clerk's search stays quick on any number of bookings.
-- The guest's index is accent- and case-blind, which also makes "ё" and "е"
-- alike; the client's search statement repeats its expression word for word,
-- since the server uses an expression index only for the same expression.
-- Loaded into new databases by scripts/make-db and into existing ones by
-- scripts/add-events; an index that exists already is left as it is.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'RES_CLIENT_FIND')) THEN
    EXECUTE STATEMENT 'CREATE INDEX RES_CLIENT_FIND ON RES COMPUTED BY '
      || '(CAST(CLIENT AS VARCHAR(30) CHARACTER SET UTF8) COLLATE UNICODE_CI_AI)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'RES_TEL_FIND')) THEN
    EXECUTE STATEMENT 'CREATE INDEX RES_TEL_FIND ON RES (TEL)';
END^

SET TERM ; ^
