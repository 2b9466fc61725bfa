-- Brings a job database made by an earlier JobDatabase.sql up to the current one. The schema
-- numbers do not change.
--
-- Run it once in the job database, for example:
--   mariadb -h HOST -u USER -p jobs < plenwick/database/schema/UpgradeJobDatabase.sql
-- Running it a second time changes nothing.

-- Tags and the names of the images' named extras become case- and accent-sensitive
-- (utf8mb4_bin), so that "Paid" and "paid" or "Cafe" and "Café" stay two tags. Every row is
-- kept (a binary collation tells more texts apart, never fewer); tags already merged by the
-- earlier collation stay merged.
ALTER TABLE JobTags MODIFY Tag VARCHAR(254) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL;
ALTER TABLE FolderTags MODIFY Tag VARCHAR(254) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL;
ALTER TABLE FamilyTags MODIFY Tag VARCHAR(254) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL;
ALTER TABLE ImageExtras MODIFY FieldName VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL;

-- A subject has one label: its key becomes unique, so that a label is saved in one statement.
-- A subject that has gathered more than one label row keeps one of them.
ALTER IGNORE TABLE SubjectLabels DROP KEY SubjectID, ADD UNIQUE KEY SubjectID (SubjectID);
