-- Every statement the program runs on a job's auxiliary store, one per line, as written for the
-- SQLite store file; on the server's "_aux" schema each runs rewritten (every "Ext" deleted,
-- the table names qualified by the schema).
DELETE FROM ImageSizes WHERE Type=?
DELETE FROM ImageSizes WHERE Type=? AND JobID=?
INSERT INTO ImageSizes (      Type,Size,Quality) VALUES (  ?,?,?)
INSERT INTO ImageSizes (JobID,Type,Size,Quality) VALUES (?,?,?,?)
SELECT Size,Quality FROM ImageSizes WHERE Type=?             ORDER By Size
SELECT Size,Quality FROM ImageSizes WHERE Type=? AND JobID=? ORDER By Size
REPLACE INTO Masks (ExtMaskID,Filename,Image) VALUES(?,?,?)
SELECT Image FROM Masks WHERE ExtMaskID=?
