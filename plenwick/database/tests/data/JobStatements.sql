-- Every statement the program runs on the job database, one per line ("?:N" stands for N
-- placeholders). Statements whose text the program builds appear with a typical filter, list
-- or id in place of the built part.
DELETE FROM AsTags  WHERE JobID=? AND Type=?
DELETE FROM Families WHERE FamilyID=?
DELETE FROM FamilyExtras WHERE FamilyID=? AND FieldID=?
DELETE FROM FamilyFolders WHERE FamilyID=? AND FolderID=? AND Type>=0
DELETE FROM FamilyLabels WHERE FamilyID=?
DELETE FROM FamilyMembers WHERE FamilyID=? AND SubjectID=?
DELETE FROM FamilySets WHERE FamilySetID=?
DELETE FROM FamilyTags WHERE FamilyID=?
DELETE FROM FolderExtras WHERE FolderID=? AND FieldID=?
DELETE FROM FolderTags WHERE FolderID=?
DELETE FROM Folders WHERE FolderID=?
DELETE FROM ImageChromaKeys WHERE ImageID=?
DELETE FROM ImageExtras WHERE ImageID=? AND FieldID=?
DELETE FROM ImageExtras WHERE ImageID=? AND FieldName IS NOT NULL
DELETE FROM ImageMasks WHERE ImageID=?
DELETE FROM ImageMatches WHERE ImageID=?
DELETE FROM ImagePoses WHERE ImageID=?
DELETE FROM ImageViewSets WHERE ImageViewID=?
DELETE FROM ImageViews WHERE ImageViewID=? AND ImageID=?
DELETE FROM Images WHERE ImageID=?
DELETE FROM JobExtras WHERE JobID=? AND FieldID=?
DELETE FROM JobSettings WHERE JobID=? AND KeyName=?
DELETE FROM JobTags WHERE JobID=?
DELETE FROM OrderItems WHERE FamilyID=?
DELETE FROM OrderItems WHERE FolderID=?
DELETE FROM OrderItems WHERE SubjectID=?
DELETE FROM PackageProducts WHERE PackageID=@package_id AND Sequence>=?
DELETE FROM SubjectExtras WHERE SubjectID=? AND FieldID=?
DELETE FROM SubjectFolders WHERE SubjectID=? AND FolderID=? AND Type=-1
DELETE FROM SubjectFolders WHERE SubjectID=? AND FolderID=? AND Type>=0
DELETE FROM SubjectFolders WHERE SubjectID=? AND Type=-1
DELETE FROM SubjectLabels WHERE SubjectID=?
DELETE FROM Subjects WHERE SubjectID=?
INSERT IGNORE INTO FamilyFolders (FamilyID,FolderID,Type) VALUES (?,?,0)
INSERT IGNORE INTO FamilyMembers (FamilyID,SubjectID) VALUES (?,?)
INSERT IGNORE INTO SubjectFolders (SubjectID,FolderID,Type) VALUES (?,?,0)
INSERT INTO AsTags (JobID,Type,Code,CodeMatching,CodeSorting,CodeFriendly) VALUES(?:6) ON DUPLICATE KEY UPDATE Code=VALUES(Code),CodeMatching=VALUES(CodeMatching),CodeSorting=VALUES(CodeSorting),CodeFriendly=VALUES(CodeFriendly)
INSERT INTO AspectRatios (SeasonID,WorkspaceID,JobID,ImageType,Sequence,Description,X,Y,Color,IsOn) VALUES (?:10) ON DUPLICATE KEY UPDATE Description=VALUES(Description),X=VALUES(X),Y=VALUES(Y),Color=VALUES(Color),IsOn=VALUES(IsOn)
INSERT INTO Backgrounds (BackgroundKey,JobID,Image,Code) VALUES (?:4) ON DUPLICATE KEY UPDATE BackgroundID=LAST_INSERT_ID(BackgroundID)
INSERT INTO Backgrounds (BackgroundKey,JobID,Image,Code,Source) VALUES (?:5) ON DUPLICATE KEY UPDATE BackgroundID=LAST_INSERT_ID(BackgroundID)
INSERT INTO ColorProfiles (JobID,ColorProfileKey,Image) VALUES (?:3) ON DUPLICATE KEY UPDATE ColorProfileID=LAST_INSERT_ID(ColorProfileID)
INSERT INTO Families (JobID,FamilyGID,FamilyKey,FamilySetID,FolderID,Name) VALUES (?,?,?,?,?,?)
INSERT INTO FamilyDetails SET FamilyID=?
INSERT INTO FamilyExtras (FamilyID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)
INSERT INTO FamilyExtras (FamilyID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (LAST_INSERT_ID(),?:6)
INSERT INTO FamilyLabels (FamilyID,Label) VALUES (?,?)
INSERT INTO FamilyLabels (FamilyID,Label) VALUES (LAST_INSERT_ID(),?)
INSERT INTO FamilySets (JobID,FamilySetKey,Name) VALUES (?,?,?)
INSERT INTO FamilyTags (FamilyID,Tag) VALUES (?,?) ON DUPLICATE KEY UPDATE Tag=VALUES(Tag)
INSERT INTO Fields (SeasonID,WorkspaceID,AccountID,JobID,FieldSet,Sequence,Name,Type,Special) VALUES (?:9)
INSERT INTO FolderDetails SET FolderID=?
INSERT INTO FolderExtras (FolderID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (LAST_INSERT_ID(),?:6)
INSERT INTO FolderTags (FolderID,Tag) VALUES (?,?) ON DUPLICATE KEY UPDATE Tag=VALUES(Tag)
INSERT INTO Folders (JobID,FolderGID,FolderKey,ParentID,Name,ExcludeOnline) VALUES (?,?,?,?,?,?)
INSERT INTO Graphics (GraphicKey,JobID,Bitmap,Vector,MaskColor,MaskBitmap,Name,Source) VALUES (?:8) ON DUPLICATE KEY UPDATE GraphicID=LAST_INSERT_ID(GraphicID),Name=VALUES(Name),Source=VALUES(Source)
INSERT INTO HeadGuides (JobID,ImageType,IsOn,X,Y,Top,Bottom,Center) VALUES(?:8) ON DUPLICATE KEY UPDATE IsOn=VALUES(IsOn),X=VALUES(X),Y=VALUES(Y),Top=VALUES(Top),Bottom=VALUES(Bottom),Center=VALUES(Center)
INSERT INTO ImageBitmaps (ImageID,Thumbnail,Original) SELECT LAST_INSERT_ID(),Thumbnail,Original FROM ImageBitmaps WHERE ImageID=?
INSERT INTO ImageBitmaps (ImageID,Thumbnail,Original) VALUES (LAST_INSERT_ID(),?,?)
INSERT INTO ImageBitmaps SET Thumbnail=?,ImageID=? ON DUPLICATE KEY UPDATE Thumbnail=VALUES(Thumbnail)
INSERT INTO ImageBitmaps SET Thumbnail=?,Original=?,ImageID=? ON DUPLICATE KEY UPDATE Thumbnail=VALUES(Thumbnail),Original=VALUES(Original)
INSERT INTO ImageChromaKeys (ImageID,IsOn,Profile,Opaque,Garbage) SELECT LAST_INSERT_ID(),IsOn,Profile,Opaque,Garbage FROM ImageChromaKeys WHERE ImageID=?
INSERT INTO ImageChromaKeys (ImageID,IsOn,Profile,Opaque,Garbage) VALUES (?:5) ON DUPLICATE KEY UPDATE IsOn=VALUES(IsOn),Profile=VALUES(Profile),Opaque=VALUES(Opaque),Garbage=VALUES(Garbage)
INSERT INTO ImageDefaultColors (JobID,ImageType,ColorSpace,ColorProfileID) VALUES (?:4) ON DUPLICATE KEY UPDATE ColorSpace=VALUES(ColorSpace),ColorProfileID=VALUES(ColorProfileID)
INSERT INTO ImageDetails SET ImageID=?
INSERT INTO ImageExtras (ImageID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)
INSERT INTO ImageExtras (ImageID,FieldName,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)
INSERT INTO ImageMarks (ImageID,Head,Feet,Navel) VALUES (?:4) ON DUPLICATE KEY UPDATE Head=VALUES(Head),Feet=VALUES(Feet),Navel=VALUES(Navel)
INSERT INTO ImageMasks (ImageID,Auto,Black,White,CropX,CropY,Scale,Rotate,Blur) SELECT LAST_INSERT_ID(),Auto,Black,White,CropX,CropY,Scale,Rotate,Blur FROM ImageMasks WHERE ImageID=?
INSERT INTO ImageMasks (ImageID,Filename) VALUES (?,?) ON DUPLICATE KEY UPDATE Filename=VALUES(Filename)
INSERT INTO ImageMasks (ImageID,Filename) VALUES (LAST_INSERT_ID(),?)
INSERT INTO ImageMatches (ImageID,IsLocked,IsPrimary,SubjectID,FamilyID,FolderID,Miscellaneous) VALUES(?:7) ON DUPLICATE KEY UPDATE IsLocked=VALUES(IsLocked),IsPrimary=VALUES(IsPrimary),SubjectID=VALUES(SubjectID),FamilyID=VALUES(FamilyID),FolderID=VALUES(FolderID),Miscellaneous=VALUES(Miscellaneous)
INSERT INTO ImagePoses (ImageID,FamilyID,Pose) VALUES (?:3) ON DUPLICATE KEY UPDATE ImageID=VALUES(ImageID),SubjectID=VALUES(SubjectID),FolderID=NULL
INSERT INTO ImagePoses (ImageID,FolderID,Pose) VALUES (?:3) ON DUPLICATE KEY UPDATE ImageID=VALUES(ImageID),FolderID=VALUES(FolderID),SubjectID=NULL
INSERT INTO ImagePoses (ImageID,SubjectID,Pose) VALUES (?:3) ON DUPLICATE KEY UPDATE ImageID=VALUES(ImageID),SubjectID=VALUES(SubjectID),FolderID=NULL
INSERT INTO ImageRetouches (ImageID,RetouchedAt,RetouchedBy) VALUES (?,CURRENT_TIMESTAMP(),?)
INSERT INTO ImageTrims (JobID,ImageType,IsOn,X,Y) VALUES(?:5) ON DUPLICATE KEY UPDATE IsOn=VALUES(IsOn),X=VALUES(X),Y=VALUES(Y)
INSERT INTO ImageViewSets (JobID,Code,ImageViewKey) VALUES (?,?,RandomUserKey()) ON DUPLICATE KEY UPDATE ImageViewID=LAST_INSERT_ID(ImageViewID),Code=VALUES(Code)
INSERT INTO ImageViews (ImageViewID,ImageID,Scale,CropX,CropY) VALUES (?:5) ON DUPLICATE KEY UPDATE Scale=VALUES(Scale),CropX=VALUES(CropX),CropY=VALUES(CropY)
INSERT INTO Images (JobID,ImageGID,ImageKey,Number,Type,Path,Filename,Name,Orientation,FlipVertical,FlipHorizontal,Rotate,TrimX,TrimY,Scale,CropX,CropY,SharpenOn,SharpenKernel,SharpenStrength,CcRed,CcGreen,CcBlue,CcIntensity,CcContrast,CcSaturation,IsOff,IsTagged,IsDuplicate,IsInLab,Preference,MaskOn,BackgroundOn) SELECT JobID,?,RandomUserKey(),@number+1,Type,Path,Filename,Name,Orientation,FlipVertical,FlipHorizontal,Rotate,TrimX,TrimY,Scale,CropX,CropY,SharpenOn,SharpenKernel,SharpenStrength,CcRed,CcGreen,CcBlue,CcIntensity,CcContrast,CcSaturation,IsOff,IsTagged,1,IsInLab,Preference,MaskOn,BackgroundOn FROM Images WHERE ImageID=?
INSERT INTO Images (JobID,ImageGID,ImageKey,Type,Number,Path,Filename,Name,Orientation,FlipVertical,FlipHorizontal,Rotate,TrimX,TrimY,Scale,CropX,CropY,SharpenOn,SharpenKernel,SharpenStrength,CcRed,CcGreen,CcBlue,CcIntensity,CcContrast,CcSaturation) VALUES (?:26)
INSERT INTO Images (JobID,ImageGID,ImageKey,Type,Number,Path,Filename,Name,Orientation,FlipVertical,FlipHorizontal,SharpenOn,SharpenKernel,SharpenStrength) VALUES (?,?,?,?,@use_number,?:9)
INSERT INTO JobDetails SET JobID=?
INSERT INTO JobExtras (JobID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)
INSERT INTO JobSettings (JobID,KeyName,TextValue) VALUES (?,?,?) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue)
INSERT INTO JobTags (JobID,Tag) VALUES (?,?) ON DUPLICATE KEY UPDATE Tag=VALUES(Tag)
INSERT INTO Jobs (JobKey,JobGID,Name,SeasonID,WorkspaceID,AccountID,OfferID,Auxiliary,IsPrePaid,IsPrimaryImageFirst,IsActive) VALUES(?:11)
INSERT INTO Masks (MaskKey,JobID,Image,Code) VALUES (?:4) ON DUPLICATE KEY UPDATE MaskID=LAST_INSERT_ID(MaskID)
INSERT INTO Offers (SeasonID,WorkspaceID,AccountID,OfferKey,Code,Description,Currency) VALUES((SELECT SeasonID FROM Seasons WHERE SeasonKey=?),(SELECT WorkspaceID FROM Workspaces WHERE WorkspaceKey=?),(SELECT AccountID FROM Accounts WHERE AccountKey=?),?:3,(SELECT Code FROM Currencies WHERE Code=?)) ON DUPLICATE KEY UPDATE OfferID=LAST_INSERT_ID(OfferID),Code=VALUES(Code),Code=VALUES(Code),Description=VALUES(Description),Currency=VALUES(Currency)
INSERT INTO PackageProducts (PackageID,Sequence,ProductID,Target,Copies,DigitalDPI) VALUES(@package_id,?,(SELECT ProductID FROM Products WHERE ProductKey=?),?,?,?) ON DUPLICATE KEY UPDATE ProductID=VALUES(ProductID),Target=VALUES(Target),Copies=VALUES(Copies),DigitalDPI=VALUES(DigitalDPI)
INSERT INTO Packages (OfferID,PackageKey,Code,Name) VALUES(@offer_id,?:3) ON DUPLICATE KEY UPDATE PackageID=LAST_INSERT_ID(PackageID),Code=VALUES(Code),Name=VALUES(Name)
INSERT INTO Products (ProductKey,Code,Description,Type,UserType,SubType,VersionCode,Target,TemplateKey,Specialize) VALUES(?,NULL,?:8) ON DUPLICATE KEY UPDATE Description=VALUES(Description),Type=VALUES(Type),UserType=VALUES(UserType),SubType=VALUES(SubType),VersionCode=VALUES(VersionCode),TemplateKey=VALUES(TemplateKey),Specialize=VALUES(Specialize)
INSERT INTO SubjectDetails SET SubjectID=?
INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)
INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (LAST_INSERT_ID(),?:6)
INSERT INTO SubjectLabels (SubjectID,Label) VALUES (?,?)
INSERT INTO SubjectLabels (SubjectID,Label) VALUES (LAST_INSERT_ID(),?)
INSERT INTO Subjects (SubjectGID,SubjectKey,JobID,FolderID) VALUES (?,?,?,?)
REPLACE INTO SubjectFolders (SubjectID,FolderID,Type) VALUES (?,?,-1)
REPLACE INTO SubjectFolders (SubjectID,FolderID,Type,Relationship) VALUES (?,?,-1,?)
SELECT  Bitmap,Vector,MaskColor,MaskBitmap,Source FROM Graphics WHERE JobID=? AND GraphicKey=?
SELECT  Code,Source FROM Backgrounds WHERE BackgroundID=?
SELECT  Source FROM Graphics WHERE JOBID=? AND GraphicKey=?
SELECT (SELECT TextValue FROM JobSettings WHERE JobID=? AND KeyName='IndicatorCode1'),(SELECT TextValue FROM JobSettings WHERE JobID=? AND KeyName='IndicatorHeight1'),(SELECT TextValue FROM JobSettings WHERE JobID=? AND KeyName='IndicatorCode2'),(SELECT TextValue FROM JobSettings WHERE JobID=? AND KeyName='IndicatorHeight2')
SELECT 1,IntegerValue FROM Settings WHERE KeyName='SchemaVersion'UNION SELECT 2,IntegerValue FROM Settings WHERE KeyName='SchemaCompatibility'
SELECT @max_number:=IFNULL(MAX(Number),0) FROM Images WHERE JobID=? AND Type=?
SELECT @number:=Number FROM Images WHERE ImageID=?
SELECT @offer_id
SELECT @use_number:=@max_number+1
SELECT @use_number:=IFNULL(Number,@max_number+1) FROM Images WHERE ImageID=?
SELECT AccountID,Description,IsDefault FROM Accounts WHERE IsActive=TRUE ORDER BY Description,AccountID
SELECT AccountKey FROM Accounts WHERE AccountID=?
SELECT BackgroundID FROM Backgrounds WHERE JobID=? AND BackgroundKey=?
SELECT BackgroundID FROM Backgrounds WHERE JobID=? ORDER BY Code
SELECT BackgroundID FROM Images WHERE ImageID=?
SELECT BackgroundKey,BackgroundID FROM Backgrounds WHERE JobID=?
SELECT COUNT(*) FROM ImageRetouches WHERE ImageID=?
SELECT COUNT(*) FROM Jobs WHERE Name=?
SELECT Code,CodeMatching,CodeSorting,CodeFriendly FROM AsTags WHERE JobID=? AND Type=?
SELECT ColorSpace,ColorProfiles.Image FROM ImageDefaultColors LEFT JOIN ColorProfiles USING (ColorProfileID) WHERE ImageDefaultColors.JobID=? AND ImageType=?
SELECT DISTINCT Pose FROM Families LEFT JOIN ImagePoses USING (FamilyID) WHERE Families.JobID=? AND Pose IS NOT NULL
SELECT DISTINCT Pose FROM Folders LEFT JOIN ImagePoses USING (FolderID) WHERE Folders.JobID=? AND Pose IS NOT NULL
SELECT DISTINCT Pose FROM Subjects LEFT JOIN ImagePoses USING (SubjectID) WHERE Subjects.JobID=? AND Pose IS NOT NULL
SELECT FamilyID FROM Families WHERE JobID=?
SELECT FamilyID FROM Families WHERE JobID=? AND FamilyGID=?
SELECT FamilyID FROM Families WHERE JobID=? AND FamilyKey=?
SELECT FamilyID FROM Families WHERE JobID=? AND FamilySetID IS NULL
SELECT FamilyID FROM Families WHERE JobID=? AND FamilySetID=?
SELECT FamilyID FROM Families WHERE JobID=? AND FolderID IS NULL
SELECT FamilyID FROM Families WHERE JobID=? AND FolderID=?
SELECT FamilyID FROM FamilyMembers WHERE SubjectID=?
SELECT FamilyKey FROM Families WHERE FamilyID=LAST_INSERT_ID()
SELECT FamilySetID FROM Families WHERE FamilyID=?
SELECT FamilySetID,FamilySetKey,Name FROM FamilySets WHERE JobID=?
SELECT FamilySetKey FROM FamilySets WHERE FamilySetID=LAST_INSERT_ID()
SELECT FieldID,FieldName,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM ImageExtras WHERE ImageID=?
SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM FamilyExtras WHERE FamilyID=?
SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM FolderExtras WHERE FolderID=?
SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM JobExtras WHERE JobID=?
SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM SubjectExtras WHERE SubjectID=?
SELECT FolderID FROM Families WHERE FamilyID=?
SELECT FolderID FROM FamilyFolders WHERE FamilyID=? AND Type>=0
SELECT FolderID FROM Folders WHERE JobID=?
SELECT FolderID FROM Folders WHERE JobID=? AND FolderGID=?
SELECT FolderID FROM Folders WHERE JobID=? AND FolderKey=?
SELECT FolderID FROM Folders WHERE JobID=? AND ParentID IS NULL
SELECT FolderID FROM Folders WHERE ParentID=?
SELECT FolderID FROM SubjectFolders WHERE SubjectID=? AND Type=-1
SELECT FolderID FROM SubjectFolders WHERE SubjectID=? AND Type>=0
SELECT FolderID FROM Subjects WHERE SubjectID=?
SELECT FolderID,Relationship FROM SubjectFolders WHERE SubjectID=? AND Type=-1
SELECT FolderKey FROM Folders WHERE FolderID=LAST_INSERT_ID()
SELECT GraphicKey FROM Graphics WHERE JobID=?
SELECT GraphicKey,GraphicID FROM Graphics WHERE JobID=?
SELECT Head,Feet,Navel FROM ImageMarks WHERE ImageID=?
SELECT Image,Code,BackgroundKey FROM Backgrounds WHERE BackgroundID=?
SELECT Image,Code,MaskKey FROM Masks WHERE MaskID=?
SELECT ImageID FROM Images AS Matches LEFT JOIN ImageBitmaps USING (ImageID) WHERE JobID=? AND ISNULL(Thumbnail)
SELECT ImageID FROM Images WHERE ImageKey=?
SELECT ImageID FROM Images WHERE JobID=? AND (Filename=? OR Name=?) AND Type=?
SELECT ImageID FROM Images WHERE JobID=? AND ImageGID=?
SELECT ImageID FROM Images WHERE JobID=? AND ImageKey=?
SELECT ImageID FROM Images WHERE JobID=? AND Type=? ORDER BY Number,ImageID
SELECT ImageID,m.IsLocked,m.IsPrimary,m.SubjectID,m.FamilyID,m.FolderID,m.Miscellaneous FROM Images AS i LEFT JOIN ImageMatches AS m USING (ImageID) WHERE JobID=?
SELECT ImageKey FROM Images WHERE ImageID=LAST_INSERT_ID()
SELECT ImageViewID,Code FROM ImageViewSets WHERE JobID=?
SELECT ImageViewID,Scale,CropX,CropY FROM ImageViews WHERE ImageID=?
SELECT IsOn,X,Y FROM ImageTrims WHERE JobID=? AND ImageType=?
SELECT IsOn,X,Y,Top,Bottom,Center FROM HeadGuides WHERE JobID=? AND ImageType=?
SELECT JobGID FROM Jobs WHERE JobID=?
SELECT JobID FROM Images WHERE ImageID=?
SELECT JobID FROM Subjects WHERE SubjectID=?
SELECT JobKey FROM Jobs WHERE JobID=?
SELECT LAST_INSERT_ID()
SELECT Labels.FamilyID FROM Families LEFT JOIN FamilyLabels AS Labels USING (FamilyID) WHERE Families.JobID=? AND Labels.Label=?
SELECT Labels.SubjectID FROM Subjects LEFT JOIN SubjectLabels AS Labels USING (SubjectID) WHERE Subjects.JobID=? AND Labels.Label=?
SELECT MaskID FROM Images WHERE ImageID=?
SELECT MaskID FROM Masks WHERE JobID=? ORDER BY Code
SELECT MaskKey,MaskID FROM Masks WHERE JobID=?
SELECT NULL,Code,BackgroundKey FROM Backgrounds WHERE BackgroundID=?
SELECT NULL,Code,MaskKey FROM Masks WHERE MaskID=?
SELECT Name FROM Fields WHERE SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL AND JobID IS NULL AND Type=0 AND SPECIAL=?
SELECT Name FROM Jobs WHERE JobID=?
SELECT Name,JobID FROM Jobs WHERE Name LIKE ?
SELECT Original FROM ImageBitmaps WHERE ImageID=?
SELECT ParentID FROM Folders WHERE FolderID=?
SELECT Pose FROM ImagePoses WHERE ImageID=?
SELECT ProductKey,Code,Description,Type,UserType,SubType,VersionCode,Target,TemplateKey,Specialize FROM OrderItems LEFT JOIN Orders USING (OrderID) LEFT JOIN OrderComponents USING (OrderItemID) LEFT JOIN Products USING (ProductID) WHERE Orders.JobID=?
SELECT ProductKey,Code,Description,Type,UserType,SubType,VersionCode,Target,TemplateKey,Specialize FROM Products WHERE ProductKey=?
SELECT SeasonID,Description,IsDefault FROM Seasons WHERE IsActive=TRUE ORDER BY Description,SeasonID
SELECT SeasonKey FROM Seasons WHERE SeasonID=?
SELECT Size,Quality FROM SubSampleSizes WHERE SubSampleID=(SELECT SubSampleID FROM SubSamples WHERE Type=? ORDER BY IsDefault DESC,SubSampleID LIMIT 1) ORDER BY Size
SELECT Size,Quality FROM SubSampleSizes WHERE SubSampleID=? ORDER BY Size
SELECT SubSampleID,Description,IsDefault FROM SubSamples WHERE Type=? ORDER BY Description,SubSampleID
SELECT SubjectID FROM Subjects WHERE JobID=?
SELECT SubjectID FROM Subjects WHERE JobID=? AND FolderID IS NULL
SELECT SubjectID FROM Subjects WHERE JobID=? AND FolderID=?
SELECT SubjectID FROM Subjects WHERE JobID=? AND SubjectGID=?
SELECT SubjectID FROM Subjects WHERE JobID=? AND SubjectKey=?
SELECT SubjectID FROM Subjects WHERE SubjectKey=?
SELECT SubjectID,Relationship FROM SubjectFolders WHERE FolderID=? AND Type=-1
SELECT SubjectID,SortOrder,Responsibility FROM FamilyMembers WHERE FamilyID=? AND SubjectID IS NOT NULL
SELECT SubjectKey FROM Subjects WHERE SubjectID=LAST_INSERT_ID()
SELECT Tag FROM FamilyTags WHERE FamilyID=?
SELECT Tag FROM FolderTags WHERE FolderID=?
SELECT Tag FROM JobTags WHERE JobID=?
SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=?
SELECT Type FROM Images WHERE ImageID=?
SELECT WorkspaceID,Description,IsDefault FROM Workspaces WHERE IsActive=TRUE ORDER BY Description,WorkspaceID
SELECT WorkspaceKey FROM Workspaces WHERE WorkspaceID=?
SELECT o.OfferKey,o.Code,o.Description,o.Currency,pk.PackageID,pk.PackageKey,pk.Code,pk.Name,pp.Target,pp.Copies,pp.DigitalDPI,pr.ProductID,pr.ProductKey,pr.Code,pr.Description,pr.Type,pr.UserType,pr.SubType,pr.VersionCode,pr.Target,pr.TemplateKey,pr.Specialize FROM Offers o LEFT JOIN Packages pk USING (OfferID) LEFT JOIN PackageProducts pp USING (PackageID) LEFT JOIN Products pr USING (ProductID) WHERE OfferID=? ORDER BY pk.Sequence,pp.Sequence
SET @job_id:=LAST_INSERT_ID()
SET @offer_id:=LAST_INSERT_ID()
SET @package_id:=LAST_INSERT_ID()
UPDATE Families SET FamilyKey=? WHERE FamilyID=?
UPDATE Families SET FolderID=? WHERE FamilyID=?
UPDATE Families SET FolderID=NULL WHERE FamilyID=?
UPDATE Families SET Name=? WHERE FamilyID=?
UPDATE FamilyMembers SET Responsibility=IF(SubjectID=?,1,NULL) WHERE FamilyID=?
UPDATE FamilyMembers SET SortOrder=? WHERE FamilyID=? AND SubjectID=?
UPDATE FamilySets SET FamilySetKey=? WHERE FamilySetID=?
UPDATE FamilySets SET Name=? WHERE FamilySetID=?
UPDATE Fields SET Sequence=?,Name=?,Type=?,Special=? WHERE FieldID=?
UPDATE Folders SET ExcludeOnline=? WHERE FolderID=?
UPDATE Folders SET FolderKey=? WHERE FolderID=?
UPDATE Folders SET Name=? WHERE FolderID=?
UPDATE Folders SET ParentID=? WHERE FolderID=?
UPDATE ImageBitmaps SET Thumbnail=?,Original=? WHERE ImageID=?
UPDATE ImageViewSets SET Code=? WHERE ImageViewID=?
UPDATE Images SET BackgroundID=? WHERE ImageID=?
UPDATE Images SET BackgroundID=NULL WHERE ImageID=?
UPDATE Images SET BackgroundOn=? WHERE ImageID=?
UPDATE Images SET CcRed=?,CcGreen=?,CcBlue=?,CcIntensity=?,CcContrast=?,CcSaturation=? WHERE ImageID=?
UPDATE Images SET ImageKey=? WHERE ImageID=?
UPDATE Images SET IsInLab=? WHERE ImageID=?
UPDATE Images SET IsOff=? WHERE ImageID=?
UPDATE Images SET IsTagged=? WHERE ImageID=?
UPDATE Images SET MaskID=? WHERE ImageID=?
UPDATE Images SET MaskID=NULL WHERE ImageID=?
UPDATE Images SET MaskOn=? WHERE ImageID=?
UPDATE Images SET Number=Number+1 WHERE JobID=? AND Type=? AND Number>=? ORDER BY Number DESC
UPDATE Images SET Number=Number+1 WHERE JobID=? AND Type=? AND Number>=@use_number ORDER BY Number DESC
UPDATE Images SET Number=Number+1 WHERE JobID=? AND Type=? AND Number>@number ORDER By Number DESC
UPDATE Images SET Orientation=? WHERE ImageID=?
UPDATE Images SET Path=?,Filename=?,Name=? WHERE ImageID=?
UPDATE Images SET Path=?,Filename=?,Name=?,Orientation=?,FlipVertical=?,FlipHorizontal=?,SharpenOn=?,SharpenKernel=?,SharpenStrength=? WHERE ImageID=?
UPDATE Images SET Path=NULL WHERE JobID=?
UPDATE Images SET Preference=? WHERE ImageID=?
UPDATE Images SET Rotate=? WHERE ImageID=?
UPDATE Images SET Scale=?,CropX=?,CropY=? WHERE ImageID=?
UPDATE Jobs SET AccountID=? WHERE JobID=?
UPDATE Jobs SET Auxiliary=? WHERE JobID=?
UPDATE Jobs SET IsActive=? WHERE JobID=?
UPDATE Jobs SET JobKey=RandomUserKey() WHERE JobID=?
UPDATE Jobs SET Name=? WHERE JobID=?
UPDATE Jobs SET OfferID=? WHERE JobID=?
UPDATE Jobs SET SeasonID=? WHERE JobID=?
UPDATE Jobs SET WorkspaceID=? WHERE JobID=?
UPDATE Jobs Set OfferID=@offer_id WHERE JobID=?
UPDATE Subjects SET FolderID=? WHERE SubjectID=?
UPDATE Subjects SET FolderID=NULL WHERE SubjectID=?
UPDATE Subjects SET SubjectKey=? WHERE SubjectID=?
-- Statements with a built part.
DELETE FROM AspectRatios WHERE (SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL AND JobID=?) AND ImageType=? AND Sequence > ?
DELETE FROM FamilyTags WHERE FamilyID=? AND Tag NOT IN (?:3)
DELETE FROM Fields WHERE ((SeasonID=7 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12 AND FieldSet=? AND Sequence IS NULL
DELETE FROM ImageMatches WHERE ImageID IN (?:3)
DELETE FROM Jobs WHERE JobID=12
DELETE FROM Orders WHERE JobID=12
DELETE PreOrders from PreOrders INNER JOIN Families f USING (FamilyID) WHERE f.JobID=12
DELETE PreOrders from PreOrders INNER JOIN Subjects s USING (SubjectID) WHERE s.JobID=12
INSERT IGNORE INTO AsTags (JobID,Type,Code,CodeMatching,CodeSorting,CodeFriendly) SELECT @job_id,Type,Code,CodeMatching,CodeSorting,CodeFriendly FROM AsTags WHERE (((SeasonID=7 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12) ORDER BY SeasonID DESC,WorkspaceID DESC
INSERT INTO HeadGuides (JobID,ImageType,IsOn,X,Y,Top,Bottom,Center) SELECT @job_id,ImageType,IsOn,X,Y,Top,Bottom,Center FROM HeadGuides WHERE (((SeasonID=7 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12) AND ImageType=? ORDER BY SeasonID DESC,WorkspaceID DESC LIMIT 1
INSERT INTO ImageTrims (JobID,ImageType,IsOn,X,Y) SELECT @job_id,ImageType,IsOn,X,Y FROM ImageTrims WHERE (((SeasonID=7 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12) AND ImageType=? ORDER BY SeasonID DESC,WorkspaceID DESC LIMIT 1
SELECT Code,Description FROM Seasons WHERE SeasonID=?
SELECT Code,Description FROM Workspaces WHERE WorkspaceID=?
SELECT Code,Description FROM Accounts WHERE AccountID=?
SELECT FieldID,JobID,Name,Type,Special,SeasonID,WorkspaceID,AccountID,Value FROM Fields WHERE (((SeasonID=7 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12) AND FieldSet=? ORDER BY JobID,AccountID,SeasonID,WorkspaceID,Sequence
SELECT JobID,Description,X,Y,Color,IsOn FROM AspectRatios WHERE (((SeasonID=7 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12) AND ImageType=? ORDER BY SeasonID,WorkspaceID,JobID,Sequence
SELECT Name,SeasonID,WorkspaceID,AccountID,OfferID,Auxiliary,IsPrePaid,IsPrimaryImageFirst FROM Jobs WHERE JobID='12'
SELECT Name,JobID FROM Jobs WHERE Name LIKE ? AND SeasonID=? AND WorkspaceID=? AND AccountID=? AND IsActive!=0 ORDER BY Name,JobID
SELECT ImageID,Images.Name,Jobs.Name FROM Images LEFT JOIN Jobs ON Jobs.JobID=Images.JobID WHERE Images.Name LIKE ? AND Jobs.IsActive!=0 ORDER BY Images.Name
SELECT ImageID,Images.Name,Jobs.Name FROM Images LEFT JOIN Jobs ON Jobs.JobID=Images.JobID WHERE CAST(ImageID AS CHAR) LIKE ? AND Jobs.IsActive!=0 ORDER BY ImageID
SELECT 3,Subjects.SubjectID,Subjects.SubjectKey,'','','',Folders.Name,Jobs.Name FROM Subjects LEFT JOIN SubjectDetails AS details ON details.SubjectID=Subjects.SubjectID LEFT JOIN Folders ON Folders.FolderID=Subjects.FolderID LEFT JOIN Jobs ON Jobs.JobID=Subjects.JobID WHERE Subjects.SubjectKey LIKE ? AND Jobs.IsActive!=0 ORDER BY '',''
SELECT 1,details.SubjectID,Subjects.SubjectKey,'','','',Folders.Name,Jobs.Name FROM SubjectDetails AS details LEFT JOIN Subjects ON Subjects.SubjectID=details.SubjectID LEFT JOIN Folders ON Folders.FolderID=Subjects.FolderID LEFT JOIN Jobs ON Jobs.JobID=Subjects.JobID WHERE '' LIKE ? AND Jobs.IsActive!=0 ORDER BY '',''
SELECT OfferID,Description,IsDefault FROM Offers WHERE (((SeasonID=7 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL)) AND IsActive!=0 ORDER BY Description,OfferID
SELECT Path FROM Paths WHERE Type=0 AND (((SeasonID=7 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12) ORDER BY AccountID DESC,SeasonID DESC,Sequence
SELECT Type,Path FROM Paths WHERE (((SeasonID=7 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12) AND (Used=0 OR Used=1) ORDER BY Type,Sequence
UPDATE Fields SET Sequence=NULL WHERE (((SeasonID=7 OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12) AND FieldSet=?
UPDATE Jobs SET OfferID=NULL WHERE JobID=12
SELECT Subjects.SubjectGID,Subjects.SubjectKey,SubjectLabels.Label FROM Subjects LEFT JOIN SubjectDetails USING (SubjectID) LEFT JOIN SubjectLabels ON (Subjects.SubjectID=SubjectLabels.SubjectID) WHERE Subjects.SubjectID=?
SELECT Subjects.SubjectID,Subjects.SubjectGID,Subjects.SubjectKey,SubjectLabels.Label FROM Subjects LEFT JOIN SubjectDetails USING (SubjectID) LEFT JOIN SubjectLabels ON (Subjects.SubjectID=SubjectLabels.SubjectID) WHERE Subjects.SubjectID IN (?:3)
SELECT SubjectID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM SubjectExtras WHERE SubjectID IN (?:3)
(SELECT SubjectID FROM Subjects WHERE FolderID=?) UNION (SELECT SubjectID FROM SubjectFolders WHERE FolderID=? AND Type>=0)
INSERT INTO SubjectDetails (SubjectID) VALUES (LAST_INSERT_ID())
INSERT INTO ImageMatches (ImageID,IsLocked,IsPrimary,SubjectID,FamilyID,FolderID,Miscellaneous) VALUES(?:7),(?:7) ON DUPLICATE KEY UPDATE IsLocked=VALUES(IsLocked),IsPrimary=VALUES(IsPrimary),SubjectID=VALUES(SubjectID),FamilyID=VALUES(FamilyID),FolderID=VALUES(FolderID),Miscellaneous=VALUES(Miscellaneous)
DELETE FROM JobTags WHERE JobID=? AND Tag NOT IN (?:3)
INSERT INTO FolderExtras (FolderID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) VALUES (?:7) ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue),IntegerValue=VALUES(IntegerValue),FloatValue=VALUES(FloatValue),DateValue=VALUES(DateValue),BlobValue=VALUES(BlobValue)
DELETE FROM FolderTags WHERE FolderID=? AND Tag NOT IN (?:3)
INSERT INTO FolderDetails (FolderID) VALUES (LAST_INSERT_ID())
INSERT INTO FamilyDetails (FamilyID) VALUES (LAST_INSERT_ID())
SELECT FieldID,JobID,Name,Type,Special,SeasonID,WorkspaceID,AccountID,Value FROM Fields WHERE ((SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=?) AND FieldSet=? ORDER BY JobID,AccountID,SeasonID,WorkspaceID,Sequence
UPDATE Fields SET Sequence=NULL WHERE (SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL AND JobID=?) AND FieldSet=?
DELETE FROM Fields WHERE SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL AND JobID=? AND FieldSet=? AND Sequence IS NULL
SELECT Folders.FolderGID,Folders.FolderKey,Folders.Name,Folders.ExcludeOnline FROM Folders LEFT JOIN FolderDetails USING (FolderID) WHERE Folders.FolderID=?
SELECT FamilySetID FROM FamilySets WHERE JobID=? AND FamilySetKey=?
UPDATE Families SET FamilySetID=? WHERE FamilyID=?
SELECT Families.FamilyGID,Families.FamilyKey,Families.Name,FamilyLabels.Label FROM Families LEFT JOIN FamilyDetails USING (FamilyID) LEFT JOIN FamilyLabels ON (Families.FamilyID=FamilyLabels.FamilyID) WHERE Families.FamilyID=?
UPDATE FamilyMembers SET Responsibility=NULL WHERE FamilyID=? AND SubjectID=?
SELECT SubjectKey FROM Subjects WHERE SubjectID=?
SELECT FolderKey FROM Folders WHERE FolderID=?
SELECT FamilyKey FROM Families WHERE FamilyID=?
SELECT FamilySetKey FROM FamilySets WHERE FamilySetID=?
SELECT COUNT(*) FROM Images WHERE ImageID=?
INSERT INTO Images (JobID,ImageGID,ImageKey,Type,Number,Path,Filename,Name,Orientation,FlipVertical,FlipHorizontal,SharpenOn,SharpenKernel,SharpenStrength) SELECT ?,?,?,?,IFNULL(MAX(Number),0)+1,?:9 FROM Images WHERE JobID=? AND Type=?
INSERT INTO SubjectLabels (SubjectID,Label) VALUES (?,?) ON DUPLICATE KEY UPDATE Label=VALUES(Label)
SELECT FieldID,JobID,Name,Type,Special,SeasonID,WorkspaceID,AccountID,Value,FieldSet FROM Fields WHERE ((SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=?) AND FieldSet BETWEEN ? AND ? ORDER BY FieldSet,JobID,AccountID,SeasonID,WorkspaceID,Sequence
SELECT Type,Code,CodeMatching,CodeSorting,CodeFriendly FROM AsTags WHERE JobID=? AND Type BETWEEN ? AND ?
