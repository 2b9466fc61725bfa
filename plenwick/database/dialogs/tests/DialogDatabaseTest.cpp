#include "DialogDatabaseTest.h"

#include "shared/controls/PickList.h"

#include <QComboBox>
#include <QCoreApplication>

std::unique_ptr<ScratchDatabase> DialogDatabaseTest::s_database;

namespace
{
// Seasons 1 "Autumn 2026" (default), 2 "Spring 2027", 3 "Winter 2025" (inactive); workspace 1
// "Studio"; accounts 1 "Eastside" (default), 2 "Northfield". Offers: 1 "Basic" of season 1,
// 2 "Premium" for every scope (default), 3 "Retired" inactive. Storage paths (type 0) only for
// season 1. Jobs: 1 "Smith Elementary" (season 1, account 1), 2 "Smith High" (season 2),
// 3 "Jones Academy" (season 1), 4 "Smithfield Closed" (inactive), 5 "O'Brien Prep" (season 1).
// Subjects with their details and folders in jobs 1, 3 and 4; images in jobs 1, 3 and 4.
const char* const kSeed[] = {
    "INSERT INTO Seasons (SeasonID,Code,Description,IsActive,IsDefault) VALUES "
    "(1,'A26','Autumn 2026',TRUE,TRUE),(2,'S27','Spring 2027',TRUE,FALSE),(3,'W25','Winter "
    "2025',FALSE,FALSE)",
    "INSERT INTO Workspaces (WorkspaceID,Code,Description,IsActive,IsDefault) VALUES "
    "(1,'ST','Studio',TRUE,FALSE)",
    "INSERT INTO Accounts (AccountID,Code,Description,IsActive,IsDefault) VALUES "
    "(1,'E','Eastside',TRUE,TRUE),(2,'N','Northfield',TRUE,FALSE)",
    "INSERT INTO Offers (OfferID,SeasonID,OfferKey,Code,Description,IsActive,IsDefault) VALUES "
    "(1,1,'OFFBASIC','B','Basic',TRUE,FALSE),(2,NULL,'OFFPREMI','P','Premium',TRUE,TRUE),"
    "(3,NULL,'OFFRETIR','R','Retired',FALSE,FALSE)",
    "INSERT INTO SubSamples (SubSampleID,Type,Description,IsDefault) VALUES "
    "(1,-2,'Large',FALSE),(2,-2,'Standard',TRUE),(3,-1,'Groups',TRUE)",
    "INSERT INTO Paths (SeasonID,Type,Sequence,Path) VALUES (1,0,1,'/srv/aux/one'),(1,0,2,'/srv/aux/two'),"
    "(NULL,1,1,'/srv/images')",
    "INSERT INTO Jobs (JobID,Name,SeasonID,WorkspaceID,AccountID,IsActive) VALUES "
    "(1,'Smith Elementary',1,NULL,1,1),(2,'Smith High',2,NULL,NULL,1),(3,'Jones Academy',1,NULL,NULL,1),"
    "(4,'Smithfield Closed',1,NULL,NULL,0),(5,'O''Brien Prep',1,NULL,NULL,1)",
    // The subjects' ID, last-name and first-name fields; the ID field's name holds a backtick.
    "INSERT INTO Fields (FieldSet,Name,Type,Special) VALUES (3,'Student`ID',0,6),(3,'Last Name',0,3),"
    "(3,'First Name',0,2),(3,'Grade',0,NULL)",
    "ALTER TABLE SubjectDetails ADD COLUMN `Student``ID` VARCHAR(254) NULL, ADD COLUMN `Last Name` "
    "VARCHAR(254) "
    "NULL, ADD COLUMN `First Name` VARCHAR(254) NULL",
    "INSERT INTO Folders (FolderID,JobID,Name) VALUES (1,1,'Class 3B'),(2,3,'Year 7'),(3,4,'Old Class')",
    "INSERT INTO Subjects (SubjectID,JobID,SubjectKey,FolderID) VALUES (1,1,'KSMITH01',1),(2,1,'KSMALL02',1),"
    "(3,3,NULL,2),(4,4,'KSMITH09',3),(5,3,'KSMYTH05',2)",
    "INSERT INTO SubjectDetails (SubjectID,`Student``ID`,`Last Name`,`First Name`) VALUES (1,'S100','Smith',"
    "'Anna'),(2,'S101','Small','Ben'),(3,'S200','O''Brien','Cara'),(4,'S300','Smithers','Dan'),(5,'S201',"
    "'Smyth','Eve')",
    "INSERT INTO Images (ImageID,JobID,Type,Number,Name) VALUES (1,1,-2,1,'IMG_0001'),(2,1,-2,2,'IMG_0002'),"
    "(3,3,-2,1,'DSC_0100'),(4,4,-2,1,'IMG_0003')",
};
} // namespace

void DialogDatabaseTest::SetUp()
{
    REQUIRE_TEST_SERVER(testServer);
    if (!s_database)
    {
        s_database = std::make_unique<ScratchDatabase>(testServer, true);
        auto connection = s_database->Connect();
        for (const char* statement : kSeed)
            connection->Execute(statement);
    }
    server = std::shared_ptr<sql::MySql>(s_database->Connect());
    m_savedOptions = GetOptions();
}

void DialogDatabaseTest::TearDown()
{
    if (server)
        GetOptions() = m_savedOptions;
    WindowTest::TearDown();
}

void DialogDatabaseTest::Run(const QByteArray& statement)
{
    server->Execute(statement);
}

int32_t DialogDatabaseTest::IdOf(const QByteArray& select)
{
    return server->Execute(select)->GetScalar().ToInt();
}

void DialogDatabaseTest::Drain()
{
    // Each handled message may post the next one; a few hundred rounds empty any fixture list.
    for (int i = 0; i < 400; ++i)
        QCoreApplication::sendPostedEvents();
    ProcessEvents();
}

QStringList DialogDatabaseTest::Texts(const CPickList& list)
{
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i)
        texts << list.GetItemText(i);
    return texts;
}

QStringList DialogDatabaseTest::Texts(const QWidget& dialog, const char* combo)
{
    QStringList texts;
    if (auto* box = dialog.findChild<QComboBox*>(QString::fromLatin1(combo)))
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
    return texts;
}
