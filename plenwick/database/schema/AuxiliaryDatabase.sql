-- The auxiliary blob store on the server: the schema named after the job database followed by
-- "_aux", shared by every job whose Auxiliary column is empty.
--
-- Run it once on an empty database next to the job database, for example:
--   { echo "CREATE DATABASE jobs_aux; USE jobs_aux;"; cat plenwick/database/schema/AuxiliaryDatabase.sql; } | mariadb -h HOST -u USER -p
-- The program creates no table here. The tables are those of a job's SQLite store file, except
-- that the link columns have no "Ext" in their names (ImageID, BackgroundID, MaskID, GraphicID
-- hold the ids of the job database's rows and are the keys) and ImageSizes holds every job's
-- lists, so it has a JobID. Blobs are LONGBLOB (the server's max_allowed_packet must be raised
-- for blobs above 16 MiB).

SET NAMES utf8mb4;
ALTER DATABASE CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE ImageSizes (
    ImageSizeID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    Type INT NOT NULL,
    Size INT UNSIGNED NOT NULL,
    Quality INT UNSIGNED NOT NULL,
    UNIQUE KEY JobTypeSize (JobID, Type, Size)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Images (
    ImageID INT NOT NULL,
    Filename VARCHAR(255) NOT NULL,
    Size INT UNSIGNED NOT NULL,
    Quality INT UNSIGNED NOT NULL,
    Image LONGBLOB NOT NULL,
    PRIMARY KEY (ImageID, Size),
    KEY Size (Size)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Backgrounds (
    BackgroundID INT NOT NULL PRIMARY KEY,
    Filename VARCHAR(255) NOT NULL,
    Image LONGBLOB NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Masks (
    MaskID INT NOT NULL PRIMARY KEY,
    Filename VARCHAR(255) NOT NULL,
    Image LONGBLOB NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Graphics (
    GraphicID INT NOT NULL PRIMARY KEY,
    Filename VARCHAR(255) NOT NULL,
    Bitmap LONGBLOB NULL,
    Vector LONGBLOB NULL,
    Mask LONGBLOB NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
