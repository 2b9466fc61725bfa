-- The job database of Plenwick on a MySQL or MariaDB server.
--
-- Run it once on an empty database, for example:
--   mariadb -h HOST -u USER -p -e "CREATE DATABASE jobs; USE jobs; SOURCE plenwick/database/schema/JobDatabase.sql"
-- The program creates, alters and drops no table: every table, column, key and the function
-- RandomUserKey() below must exist before a job is opened or created.
--
-- Choices made here (and why):
-- * Character set utf8mb4 with the case-insensitive utf8mb4_unicode_ci for names, labels, tags,
--   poses and codes, so any Unicode character fits. The program sees utf8mb4 as the database's
--   character set and then talks utf8mb4 to the server (older databases in utf8 keep utf8).
-- * Tags and the names of the images' named extras are sets whose members differ by any
--   character, case and accents included ("Paid" and "paid", "Cafe" and "Café" are two), so
--   their key columns use utf8mb4_bin. A database made by an earlier script with
--   utf8mb4_unicode_ci there is brought up to this one by UpgradeJobDatabase.sql.
-- * Global ids (22 characters of URL-safe Base64) and the Base64 content keys of backgrounds,
--   graphics, colour profiles and masks are ascii with a binary collation: they are
--   case-sensitive. The 8-character user keys are ascii, case-insensitive (typed or scanned).
-- * InnoDB everywhere: saves of several statements run in transactions.
-- * Every id is a signed INT: the program binds job ids as 32-bit integers and reads ids through
--   32-bit buffers, so no BIGINT or MEDIUMINT column is used.
-- * The server runs in strict mode for the program's session, so every column an INSERT of the
--   program leaves out has a default or allows NULL. Images.Scale defaults to 1 (a 0 scale would
--   be clamped to the smallest crop); the other adjustments default to 0.
-- * Pictures, profiles and graphics are LONGBLOB: they can pass 16 MiB (the server's
--   max_allowed_packet must then be raised as well).
-- * Detail fields of real-number type are FLOAT columns, which are single precision.
-- * Deletion: the program deletes Jobs, Folders, FamilySets, Families and Images rows and
--   nothing that refers to them; the foreign keys at the end (a section of their own, so a
--   server without them can leave it out) remove details, extras, tags, labels, members, links,
--   pictures, poses and views with their owner, and unlink child folders and home folders.

SET NAMES utf8mb4;
ALTER DATABASE CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

-- Schema number of the database and the lowest program schema number it accepts; the program
-- compares both with its own number at every connect.
CREATE TABLE Settings (
    KeyName VARCHAR(64) NOT NULL PRIMARY KEY,
    IntegerValue INT NULL,
    TextValue VARCHAR(254) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

INSERT INTO Settings (KeyName, IntegerValue) VALUES ('SchemaVersion', 2458933), ('SchemaCompatibility', 2458933);

-- A new user key: 8 characters of "23456789ABCDEFGHJKLMNPQRSTUVWXYZ" (no 0, 1, I or O). With
-- binary logging on, creating it needs log_bin_trust_function_creators (it is not deterministic).
CREATE FUNCTION RandomUserKey() RETURNS CHAR(8) CHARACTER SET ascii
    NOT DETERMINISTIC NO SQL
    RETURN CONCAT(
        SUBSTRING('23456789ABCDEFGHJKLMNPQRSTUVWXYZ', FLOOR(1 + RAND() * 32), 1),
        SUBSTRING('23456789ABCDEFGHJKLMNPQRSTUVWXYZ', FLOOR(1 + RAND() * 32), 1),
        SUBSTRING('23456789ABCDEFGHJKLMNPQRSTUVWXYZ', FLOOR(1 + RAND() * 32), 1),
        SUBSTRING('23456789ABCDEFGHJKLMNPQRSTUVWXYZ', FLOOR(1 + RAND() * 32), 1),
        SUBSTRING('23456789ABCDEFGHJKLMNPQRSTUVWXYZ', FLOOR(1 + RAND() * 32), 1),
        SUBSTRING('23456789ABCDEFGHJKLMNPQRSTUVWXYZ', FLOOR(1 + RAND() * 32), 1),
        SUBSTRING('23456789ABCDEFGHJKLMNPQRSTUVWXYZ', FLOOR(1 + RAND() * 32), 1),
        SUBSTRING('23456789ABCDEFGHJKLMNPQRSTUVWXYZ', FLOOR(1 + RAND() * 32), 1));

-- ---------------------------------------------------------------------------------------------
-- Scopes, offers, products and orders (maintained by other programs; the program reads them and
-- writes the offer of a job).

CREATE TABLE Seasons (
    SeasonID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    SeasonKey CHAR(8) CHARACTER SET ascii NULL,
    Code VARCHAR(254) NULL,
    Description VARCHAR(254) NULL,
    IsActive BOOLEAN NOT NULL DEFAULT TRUE,
    IsDefault BOOLEAN NOT NULL DEFAULT FALSE,
    UNIQUE KEY SeasonKey (SeasonKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Workspaces (
    WorkspaceID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    WorkspaceKey CHAR(8) CHARACTER SET ascii NULL,
    Code VARCHAR(254) NULL,
    Description VARCHAR(254) NULL,
    IsActive BOOLEAN NOT NULL DEFAULT TRUE,
    IsDefault BOOLEAN NOT NULL DEFAULT FALSE,
    UNIQUE KEY WorkspaceKey (WorkspaceKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Accounts (
    AccountID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    AccountKey CHAR(8) CHARACTER SET ascii NULL,
    Code VARCHAR(254) NULL,
    Description VARCHAR(254) NULL,
    IsActive BOOLEAN NOT NULL DEFAULT TRUE,
    IsDefault BOOLEAN NOT NULL DEFAULT FALSE,
    UNIQUE KEY AccountKey (AccountKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Currencies (
    Code CHAR(3) CHARACTER SET ascii NOT NULL PRIMARY KEY
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The upserts of an offer rely on: one row per offer key, per package key within an offer, per
-- (package, sequence) and per product key.
CREATE TABLE Offers (
    OfferID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    OfferKey CHAR(8) CHARACTER SET ascii NOT NULL,
    Code VARCHAR(254) NULL,
    Description VARCHAR(254) NULL,
    Currency CHAR(3) CHARACTER SET ascii NULL,
    IsActive BOOLEAN NOT NULL DEFAULT TRUE,
    IsDefault BOOLEAN NOT NULL DEFAULT FALSE,
    UNIQUE KEY OfferKey (OfferKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Packages (
    PackageID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    OfferID INT NOT NULL,
    PackageKey CHAR(8) CHARACTER SET ascii NOT NULL,
    Code VARCHAR(254) NULL,
    Name VARCHAR(254) NULL,
    Sequence INT NOT NULL DEFAULT 0,
    UNIQUE KEY OfferPackage (OfferID, PackageKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Products (
    ProductID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    ProductKey CHAR(8) CHARACTER SET ascii NOT NULL,
    Code VARCHAR(254) NULL,
    Description VARCHAR(254) NULL,
    Type INT NULL,
    UserType SMALLINT NULL,
    SubType VARCHAR(254) NULL,
    VersionCode VARCHAR(254) NULL,
    Target INT NULL,
    TemplateKey VARCHAR(254) NULL,
    Specialize VARCHAR(254) NULL,
    UNIQUE KEY ProductKey (ProductKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE PackageProducts (
    PackageID INT NOT NULL,
    Sequence INT NOT NULL,
    ProductID INT NULL,
    Target SMALLINT NULL,
    Copies SMALLINT NULL,
    DigitalDPI SMALLINT NULL,
    PRIMARY KEY (PackageID, Sequence)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Orders (
    OrderID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    KEY JobID (JobID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE PreOrders (
    SubjectID INT NULL,
    FamilyID INT NULL,
    KEY SubjectID (SubjectID),
    KEY FamilyID (FamilyID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The product of an order line is its component's: the product statement joins order lines,
-- components and products by their shared column names, so only OrderComponents names a
-- ProductID (a second one in OrderItems would make the join ambiguous).
CREATE TABLE OrderItems (
    OrderItemID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    OrderID INT NOT NULL,
    FolderID INT NULL,
    FamilyID INT NULL,
    SubjectID INT NULL,
    KEY OrderID (OrderID),
    KEY FolderID (FolderID),
    KEY FamilyID (FamilyID),
    KEY SubjectID (SubjectID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE OrderComponents (
    OrderItemID INT NOT NULL,
    ProductID INT NULL,
    KEY OrderItemID (OrderItemID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Preview sizes a new job's auxiliary store takes (sizes in KiB).
CREATE TABLE SubSamples (
    SubSampleID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    Type INT NOT NULL,
    Description VARCHAR(254) NULL,
    IsDefault BOOLEAN NOT NULL DEFAULT FALSE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE SubSampleSizes (
    SubSampleID INT NOT NULL,
    Size INT NOT NULL,
    Quality INT NOT NULL,
    PRIMARY KEY (SubSampleID, Size)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------------------
-- The job and its settings. Scope rows (Fields, AsTags, AspectRatios, ImageTrims, HeadGuides,
-- Paths) with JobID NULL are defaults for every job of a matching season, workspace and account.

-- The program keeps 0 for a NULL scope or offer id, so these columns have no foreign keys.
CREATE TABLE Jobs (
    JobID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    Name VARCHAR(254) NOT NULL,
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    OfferID INT NULL,
    Auxiliary VARCHAR(254) NULL,
    IsPrePaid SMALLINT NOT NULL DEFAULT 0,
    IsPrimaryImageFirst SMALLINT NOT NULL DEFAULT 0,
    IsActive SMALLINT NOT NULL DEFAULT 1,
    JobKey CHAR(8) CHARACTER SET ascii NULL,
    JobGID CHAR(22) CHARACTER SET ascii COLLATE ascii_bin NULL,
    KEY Name (Name),
    KEY JobKey (JobKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Detail columns: one nullable column per detail field defined for all jobs, named exactly like
-- the field: INTEGER (integer field), FLOAT (real number), DATE (date), CHAR(22) (graphic),
-- VARCHAR(254) (any other type). A new database has none; add them with the field, e.g.
--   ALTER TABLE SubjectDetails ADD COLUMN `Last name` VARCHAR(254) NULL;
CREATE TABLE JobDetails (
    JobID INT NOT NULL PRIMARY KEY
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Extra values: one row per object and field of a season, workspace, account or job; one of the
-- value columns holds the value.
CREATE TABLE JobExtras (
    JobID INT NOT NULL,
    FieldID INT NOT NULL,
    TextValue TEXT NULL,
    IntegerValue INT NULL,
    FloatValue DOUBLE NULL,
    DateValue DATE NULL,
    BlobValue LONGBLOB NULL,
    PRIMARY KEY (JobID, FieldID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE JobTags (
    JobID INT NOT NULL,
    Tag VARCHAR(254) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
    PRIMARY KEY (JobID, Tag)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE JobSettings (
    JobID INT NOT NULL,
    KeyName VARCHAR(64) NOT NULL,
    TextValue TEXT NULL,
    PRIMARY KEY (JobID, KeyName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Name holds a column name of a details table: at most 64 characters.
CREATE TABLE Fields (
    FieldID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    JobID INT NULL,
    FieldSet SMALLINT NOT NULL,
    Sequence SMALLINT NULL,
    Name VARCHAR(64) NOT NULL,
    Type SMALLINT NOT NULL DEFAULT 0,
    Special SMALLINT NULL,
    Value VARCHAR(254) NULL,
    KEY JobID (JobID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE AsTags (
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    JobID INT NULL,
    Type INT NOT NULL,
    Code VARCHAR(254) NULL,
    CodeMatching VARCHAR(254) NULL,
    CodeSorting VARCHAR(254) NULL,
    CodeFriendly VARCHAR(254) NULL,
    UNIQUE KEY JobType (JobID, Type)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The job's rows are unique by (JobID, ImageType, Sequence). A key over the NULL season and
-- workspace columns as well would never match (NULLs never collide), and every save would
-- append the list again.
CREATE TABLE AspectRatios (
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    JobID INT NULL,
    ImageType INT NOT NULL,
    Sequence SMALLINT NOT NULL,
    Description VARCHAR(254) NULL,
    X INT NOT NULL DEFAULT 0,
    Y INT NOT NULL DEFAULT 0,
    Color INT NOT NULL DEFAULT 0,
    IsOn SMALLINT NOT NULL DEFAULT 0,
    UNIQUE KEY JobTypeSequence (JobID, ImageType, Sequence)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ImageTrims (
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    JobID INT NULL,
    ImageType INT NOT NULL,
    IsOn SMALLINT NOT NULL DEFAULT 0,
    X SMALLINT NOT NULL DEFAULT 0,
    Y SMALLINT NOT NULL DEFAULT 0,
    UNIQUE KEY JobType (JobID, ImageType)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE HeadGuides (
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    JobID INT NULL,
    ImageType INT NOT NULL,
    IsOn SMALLINT NOT NULL DEFAULT 0,
    X INT NOT NULL DEFAULT 0,
    Y INT NOT NULL DEFAULT 0,
    Top INT NOT NULL DEFAULT 0,
    Bottom INT NOT NULL DEFAULT 0,
    Center INT NOT NULL DEFAULT 0,
    UNIQUE KEY JobType (JobID, ImageType)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Type: 0 auxiliary files, 1 images, 2 graphics, 3 templates, 4 backgrounds. Rows whose Used is
-- not 0 or 1 are not read.
CREATE TABLE Paths (
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    JobID INT NULL,
    Type INT NOT NULL,
    Sequence INT NOT NULL DEFAULT 0,
    Path VARCHAR(1024) NOT NULL,
    Used INT NOT NULL DEFAULT 1,
    KEY JobID (JobID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ColorProfiles (
    ColorProfileID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    ColorProfileKey CHAR(22) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
    Image LONGBLOB NULL,
    UNIQUE KEY JobKey (JobID, ColorProfileKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ImageDefaultColors (
    JobID INT NOT NULL,
    ImageType SMALLINT NOT NULL,
    ColorSpace SMALLINT NULL,
    ColorProfileID INT NULL,
    PRIMARY KEY (JobID, ImageType)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------------------
-- Folders, family sets, families and subjects.

CREATE TABLE Folders (
    FolderID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    FolderGID CHAR(22) CHARACTER SET ascii COLLATE ascii_bin NULL,
    FolderKey CHAR(8) CHARACTER SET ascii NULL,
    ParentID INT NULL,
    Name VARCHAR(254) NOT NULL DEFAULT '',
    ExcludeOnline INT UNSIGNED NOT NULL DEFAULT 0,
    KEY JobFolderKey (JobID, FolderKey),
    KEY JobFolderGID (JobID, FolderGID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE FolderDetails (
    FolderID INT NOT NULL PRIMARY KEY
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE FolderExtras (
    FolderID INT NOT NULL,
    FieldID INT NOT NULL,
    TextValue TEXT NULL,
    IntegerValue INT NULL,
    FloatValue DOUBLE NULL,
    DateValue DATE NULL,
    BlobValue LONGBLOB NULL,
    PRIMARY KEY (FolderID, FieldID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE FolderTags (
    FolderID INT NOT NULL,
    Tag VARCHAR(254) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
    PRIMARY KEY (FolderID, Tag)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE FamilySets (
    FamilySetID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    FamilySetKey CHAR(8) CHARACTER SET ascii NULL,
    Name VARCHAR(254) NULL,
    KEY JobID (JobID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Families (
    FamilyID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    FamilyGID CHAR(22) CHARACTER SET ascii COLLATE ascii_bin NULL,
    FamilyKey CHAR(8) CHARACTER SET ascii NULL,
    FamilySetID INT NULL,
    FolderID INT NULL,
    Name VARCHAR(254) NULL,
    KEY JobFamilyKey (JobID, FamilyKey),
    KEY JobFamilyGID (JobID, FamilyGID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE FamilyDetails (
    FamilyID INT NOT NULL PRIMARY KEY
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE FamilyExtras (
    FamilyID INT NOT NULL,
    FieldID INT NOT NULL,
    TextValue TEXT NULL,
    IntegerValue INT NULL,
    FloatValue DOUBLE NULL,
    DateValue DATE NULL,
    BlobValue LONGBLOB NULL,
    PRIMARY KEY (FamilyID, FieldID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE FamilyTags (
    FamilyID INT NOT NULL,
    Tag VARCHAR(254) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
    PRIMARY KEY (FamilyID, Tag)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE FamilyLabels (
    FamilyID INT NOT NULL,
    Label VARCHAR(254) NOT NULL,
    KEY FamilyID (FamilyID),
    KEY Label (Label)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- SortOrder is the member's sort text within the family, as the program binds it.
CREATE TABLE FamilyMembers (
    FamilyID INT NOT NULL,
    SubjectID INT NULL,
    SortOrder VARCHAR(254) NULL,
    Responsibility TINYINT NULL,
    UNIQUE KEY FamilySubject (FamilyID, SubjectID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The program records a family's home folder only in Families.FolderID; these rows are its
-- further folders.
CREATE TABLE FamilyFolders (
    FamilyID INT NOT NULL,
    FolderID INT NOT NULL,
    Type INT NOT NULL DEFAULT 0,
    UNIQUE KEY FamilyFolder (FamilyID, FolderID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Subjects (
    SubjectID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    SubjectGID CHAR(22) CHARACTER SET ascii COLLATE ascii_bin NULL,
    SubjectKey CHAR(8) CHARACTER SET ascii NULL,
    FolderID INT NULL,
    KEY JobFolder (JobID, FolderID),
    KEY SubjectKey (SubjectKey),
    KEY JobSubjectGID (JobID, SubjectGID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE SubjectDetails (
    SubjectID INT NOT NULL PRIMARY KEY
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE SubjectExtras (
    SubjectID INT NOT NULL,
    FieldID INT NOT NULL,
    TextValue TEXT NULL,
    IntegerValue INT NULL,
    FloatValue DOUBLE NULL,
    DateValue DATE NULL,
    BlobValue LONGBLOB NULL,
    PRIMARY KEY (SubjectID, FieldID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE SubjectLabels (
    SubjectID INT NOT NULL,
    Label VARCHAR(254) NOT NULL,
    UNIQUE KEY SubjectID (SubjectID),
    KEY Label (Label)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Type 0 (or above): a further folder of the subject; -1: a relationship to the folder. A
-- membership and a relationship of the same pair stand side by side, so the key is the
-- triple (INSERT IGNORE and REPLACE rely on it).
CREATE TABLE SubjectFolders (
    SubjectID INT NOT NULL,
    FolderID INT NOT NULL,
    Type INT NOT NULL DEFAULT 0,
    Relationship VARCHAR(254) NULL,
    PRIMARY KEY (SubjectID, FolderID, Type),
    KEY FolderID (FolderID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------------------
-- Images.

CREATE TABLE Images (
    ImageID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    Type SMALLINT NOT NULL,
    Number INT NULL,
    ImageGID CHAR(22) CHARACTER SET ascii COLLATE ascii_bin NULL,
    ImageKey CHAR(8) CHARACTER SET ascii NULL,
    Path VARCHAR(1024) NULL,
    Filename VARCHAR(254) NULL,
    Name VARCHAR(254) NULL,
    Orientation INT NOT NULL DEFAULT 0,
    FlipVertical BOOLEAN NOT NULL DEFAULT FALSE,
    FlipHorizontal BOOLEAN NOT NULL DEFAULT FALSE,
    SharpenOn BOOLEAN NOT NULL DEFAULT FALSE,
    SharpenKernel SMALLINT NOT NULL DEFAULT 0,
    SharpenStrength SMALLINT NOT NULL DEFAULT 0,
    Rotate INT NOT NULL DEFAULT 0,
    Scale DOUBLE NOT NULL DEFAULT 1,
    CropX DOUBLE NOT NULL DEFAULT 0,
    CropY DOUBLE NOT NULL DEFAULT 0,
    TrimX INT NULL,
    TrimY INT NULL,
    CcRed INT NOT NULL DEFAULT 0,
    CcGreen INT NOT NULL DEFAULT 0,
    CcBlue INT NOT NULL DEFAULT 0,
    CcIntensity INT NOT NULL DEFAULT 0,
    CcContrast INT NOT NULL DEFAULT 0,
    CcSaturation INT NOT NULL DEFAULT 0,
    IsOff SMALLINT NOT NULL DEFAULT 0,
    IsTagged SMALLINT NOT NULL DEFAULT 0,
    IsDuplicate SMALLINT NOT NULL DEFAULT 0,
    IsInLab SMALLINT NOT NULL DEFAULT 0,
    MaskOn SMALLINT NOT NULL DEFAULT 0,
    BackgroundOn SMALLINT NOT NULL DEFAULT 0,
    Preference SMALLINT NOT NULL DEFAULT 0,
    MaskID INT NULL,
    BackgroundID INT NULL,
    UNIQUE KEY JobImageKey (JobID, ImageKey),
    KEY JobTypeNumber (JobID, Type, Number),
    KEY ImageKey (ImageKey),
    KEY JobImageGID (JobID, ImageGID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ImageBitmaps (
    ImageID INT NOT NULL PRIMARY KEY,
    Thumbnail LONGBLOB NULL,
    Original LONGBLOB NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ImageDetails (
    ImageID INT NOT NULL PRIMARY KEY
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Detail extras have a FieldID; the program's named extras have a FieldName and no FieldID.
CREATE TABLE ImageExtras (
    ImageID INT NOT NULL,
    FieldID INT NULL,
    FieldName VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL,
    TextValue TEXT NULL,
    IntegerValue INT NULL,
    FloatValue DOUBLE NULL,
    DateValue DATE NULL,
    BlobValue LONGBLOB NULL,
    UNIQUE KEY ImageField (ImageID, FieldID),
    UNIQUE KEY ImageFieldName (ImageID, FieldName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Mask settings are copied as they are; a row made with a file name alone leaves them NULL.
CREATE TABLE ImageMasks (
    ImageID INT NOT NULL PRIMARY KEY,
    Filename VARCHAR(254) NULL,
    Auto SMALLINT NULL,
    Black INT NULL,
    White INT NULL,
    CropX DOUBLE NULL,
    CropY DOUBLE NULL,
    Scale DOUBLE NULL,
    Rotate INT NULL,
    Blur INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ImageChromaKeys (
    ImageID INT NOT NULL PRIMARY KEY,
    IsOn SMALLINT NOT NULL DEFAULT 0,
    Profile MEDIUMTEXT NULL,
    Opaque MEDIUMTEXT NULL,
    Garbage MEDIUMTEXT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ImageMarks (
    ImageID INT NOT NULL PRIMARY KEY,
    Head DOUBLE NULL,
    Feet DOUBLE NULL,
    Navel DOUBLE NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- View codes are case-insensitive: adding "Web" to a job that has "web" finds the existing view.
CREATE TABLE ImageViewSets (
    ImageViewID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    Code VARCHAR(254) NOT NULL,
    ImageViewKey CHAR(8) CHARACTER SET ascii NULL,
    UNIQUE KEY JobCode (JobID, Code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ImageViews (
    ImageViewID INT NOT NULL,
    ImageID INT NOT NULL,
    Scale DOUBLE NOT NULL DEFAULT 1,
    CropX DOUBLE NOT NULL DEFAULT 0,
    CropY DOUBLE NOT NULL DEFAULT 0,
    PRIMARY KEY (ImageViewID, ImageID),
    KEY ImageID (ImageID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One of SubjectID, FamilyID and FolderID names the object the pose is for.
CREATE TABLE ImagePoses (
    ImageID INT NOT NULL,
    SubjectID INT NULL,
    FamilyID INT NULL,
    FolderID INT NULL,
    Pose VARCHAR(254) NOT NULL,
    UNIQUE KEY SubjectPose (SubjectID, Pose),
    UNIQUE KEY FamilyPose (FamilyID, Pose),
    UNIQUE KEY FolderPose (FolderID, Pose),
    KEY ImageID (ImageID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ImageRetouches (
    ImageID INT NOT NULL,
    RetouchedAt DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    RetouchedBy VARCHAR(254) NULL,
    KEY ImageID (ImageID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Written by the match storage; match rows of deleted subjects, families and folders are left
-- to the program, so only the image owns them.
CREATE TABLE ImageMatches (
    ImageID INT NOT NULL PRIMARY KEY,
    IsLocked SMALLINT NOT NULL DEFAULT 0,
    IsPrimary SMALLINT NOT NULL DEFAULT 0,
    SubjectID INT NULL,
    FamilyID INT NULL,
    FolderID INT NULL,
    Miscellaneous VARCHAR(254) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------------------
-- Backgrounds, graphics and masks: stored once per job and content (the key is the content's
-- digest), so inserting known content returns the existing row's id.

CREATE TABLE Backgrounds (
    BackgroundID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    BackgroundKey CHAR(22) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
    Code VARCHAR(254) NULL,
    Source VARCHAR(1024) NULL,
    Image LONGBLOB NULL,
    UNIQUE KEY JobKey (JobID, BackgroundKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Graphics (
    GraphicID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    GraphicKey CHAR(22) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
    Bitmap LONGBLOB NULL,
    Vector LONGBLOB NULL,
    MaskColor INT NULL,
    MaskBitmap LONGBLOB NULL,
    Name VARCHAR(254) NULL,
    Source VARCHAR(1024) NULL,
    UNIQUE KEY JobKey (JobID, GraphicKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Masks (
    MaskID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    MaskKey CHAR(22) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
    Code VARCHAR(254) NULL,
    Image LONGBLOB NULL,
    UNIQUE KEY JobKey (JobID, MaskKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------------------
-- Foreign keys. What an object owns goes with it (CASCADE); what merely points at it is
-- unlinked (SET NULL): child folders become root folders, subjects and families lose a deleted
-- home folder or family set, images a deleted mask or background. Match rows of subjects,
-- families and folders and the order tables (kept by other programs) have none.

-- The tables are empty: adding the keys without checking rows lets the server add them in place.
SET foreign_key_checks = 0;
ALTER TABLE JobDetails ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE JobExtras ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE JobTags ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE JobSettings ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE Fields ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE AsTags ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE AspectRatios ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE ImageTrims ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE HeadGuides ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE Paths ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE ColorProfiles ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE ImageDefaultColors ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE ImageDefaultColors ADD FOREIGN KEY (ColorProfileID) REFERENCES ColorProfiles (ColorProfileID) ON DELETE SET NULL;

ALTER TABLE Folders ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE Folders ADD FOREIGN KEY (ParentID) REFERENCES Folders (FolderID) ON DELETE SET NULL;
ALTER TABLE FolderDetails ADD FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE;
ALTER TABLE FolderExtras ADD FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE;
ALTER TABLE FolderTags ADD FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE;

ALTER TABLE FamilySets ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE Families ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE Families ADD FOREIGN KEY (FamilySetID) REFERENCES FamilySets (FamilySetID) ON DELETE SET NULL;
ALTER TABLE Families ADD FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE SET NULL;
ALTER TABLE FamilyDetails ADD FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE;
ALTER TABLE FamilyExtras ADD FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE;
ALTER TABLE FamilyTags ADD FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE;
ALTER TABLE FamilyLabels ADD FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE;
ALTER TABLE FamilyMembers ADD FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE;
ALTER TABLE FamilyFolders ADD FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE;
ALTER TABLE FamilyFolders ADD FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE;

ALTER TABLE Subjects ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE Subjects ADD FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE SET NULL;
ALTER TABLE SubjectDetails ADD FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE;
ALTER TABLE SubjectExtras ADD FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE;
ALTER TABLE SubjectLabels ADD FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE;
ALTER TABLE SubjectFolders ADD FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE;
ALTER TABLE SubjectFolders ADD FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE;
ALTER TABLE FamilyMembers ADD FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE;

ALTER TABLE Images ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE Images ADD FOREIGN KEY (MaskID) REFERENCES Masks (MaskID) ON DELETE SET NULL;
ALTER TABLE Images ADD FOREIGN KEY (BackgroundID) REFERENCES Backgrounds (BackgroundID) ON DELETE SET NULL;
ALTER TABLE ImageBitmaps ADD FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;
ALTER TABLE ImageDetails ADD FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;
ALTER TABLE ImageExtras ADD FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;
ALTER TABLE ImageMasks ADD FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;
ALTER TABLE ImageChromaKeys ADD FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;
ALTER TABLE ImageMarks ADD FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;
ALTER TABLE ImageViewSets ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE ImageViews ADD FOREIGN KEY (ImageViewID) REFERENCES ImageViewSets (ImageViewID) ON DELETE CASCADE;
ALTER TABLE ImageViews ADD FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;
ALTER TABLE ImagePoses ADD FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;
ALTER TABLE ImagePoses ADD FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE;
ALTER TABLE ImagePoses ADD FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE;
ALTER TABLE ImagePoses ADD FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE;
ALTER TABLE ImageRetouches ADD FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;
ALTER TABLE ImageMatches ADD FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;

ALTER TABLE Backgrounds ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE Graphics ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;
ALTER TABLE Masks ADD FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE;

ALTER TABLE Packages ADD FOREIGN KEY (OfferID) REFERENCES Offers (OfferID) ON DELETE CASCADE;
ALTER TABLE PackageProducts ADD FOREIGN KEY (PackageID) REFERENCES Packages (PackageID) ON DELETE CASCADE;
ALTER TABLE SubSampleSizes ADD FOREIGN KEY (SubSampleID) REFERENCES SubSamples (SubSampleID) ON DELETE CASCADE;
SET foreign_key_checks = 1;

-- A job's objects go before the job itself, images and subjects before families and families
-- before folders: InnoDB refuses to unlink (SET NULL) a row that the same delete also removes
-- through another cascade, which deleting the job at once would ask of it. With binary logging
-- on, creating a trigger needs log_bin_trust_function_creators as well.
DELIMITER //
CREATE TRIGGER JobsBeforeDelete BEFORE DELETE ON Jobs FOR EACH ROW
BEGIN
    DELETE FROM Images WHERE JobID = OLD.JobID;
    DELETE FROM Subjects WHERE JobID = OLD.JobID;
    DELETE FROM Families WHERE JobID = OLD.JobID;
    DELETE FROM FamilySets WHERE JobID = OLD.JobID;
    DELETE FROM Folders WHERE JobID = OLD.JobID;
END//
DELIMITER ;
