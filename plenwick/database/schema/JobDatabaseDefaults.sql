-- The defaults a new job database starts with, run once after JobDatabase.sql (running it again
-- adds nothing): the subject fields that every job of the database has, with their detail
-- columns, and the preview sizes that a new job's pictures are kept at in its auxiliary store.
-- A job file starts with the same subject fields, and its pictures are shown at the size of the
-- largest preview listed here (512 KiB). The rows can be changed to suit the studio; a field
-- defined here needs its column in SubjectDetails, named exactly like the field.

SET NAMES utf8mb4;

-- Subject fields (field set 3) defined for all jobs: Type 0 text, 3 date; Special the field's
-- role (3 last name, 2 first name, 6 ID, 5 birth date, 9 e-mail, 10 height, 11 sort).
ALTER TABLE SubjectDetails
    ADD COLUMN IF NOT EXISTS Lastname VARCHAR(254) NULL,
    ADD COLUMN IF NOT EXISTS Firstname VARCHAR(254) NULL,
    ADD COLUMN IF NOT EXISTS ID VARCHAR(254) NULL,
    ADD COLUMN IF NOT EXISTS Birthdate DATE NULL,
    ADD COLUMN IF NOT EXISTS Email VARCHAR(254) NULL,
    ADD COLUMN IF NOT EXISTS Height VARCHAR(254) NULL,
    ADD COLUMN IF NOT EXISTS Sort VARCHAR(254) NULL;

INSERT INTO Fields (SeasonID, WorkspaceID, AccountID, JobID, FieldSet, Sequence, Name, Type, Special)
SELECT NULL, NULL, NULL, NULL, 3, d.Sequence, d.Name, d.Type, d.Special
FROM (SELECT 1 AS Sequence, 'Lastname' AS Name, 0 AS Type, 3 AS Special
      UNION ALL SELECT 2, 'Firstname', 0, 2
      UNION ALL SELECT 3, 'ID', 0, 6
      UNION ALL SELECT 4, 'Birthdate', 3, 5
      UNION ALL SELECT 5, 'Email', 0, 9
      UNION ALL SELECT 6, 'Height', 0, 10
      UNION ALL SELECT 7, 'Sort', 0, 11) AS d
WHERE NOT EXISTS (SELECT 1 FROM Fields f WHERE f.FieldSet = 3 AND f.SeasonID IS NULL AND f.WorkspaceID IS NULL
                  AND f.AccountID IS NULL AND f.JobID IS NULL);

-- Preview sizes in KiB (individual images -2, group images -1): one default set per type.
INSERT INTO SubSamples (Type, Description, IsDefault)
SELECT d.Type, 'Standard', TRUE
FROM (SELECT -2 AS Type UNION ALL SELECT -1) AS d
WHERE NOT EXISTS (SELECT 1 FROM SubSamples s WHERE s.Type = d.Type);

INSERT IGNORE INTO SubSampleSizes (SubSampleID, Size, Quality)
SELECT s.SubSampleID, d.Size, 90
FROM SubSamples s
JOIN (SELECT -2 AS Type, 100 AS Size UNION ALL SELECT -2, 512 UNION ALL SELECT -1, 512) AS d ON d.Type = s.Type
WHERE s.Description = 'Standard' AND s.IsDefault
  AND NOT EXISTS (SELECT 1 FROM SubSampleSizes z WHERE z.SubSampleID = s.SubSampleID);
