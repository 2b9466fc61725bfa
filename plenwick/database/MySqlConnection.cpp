// The program's one MySQL connection: the client library's start and end, the main-thread
// connection, the connect loop with the schema check, and the host text parser.
#include "plenwick/database/MySql.h"

#include "plenwick/database/DatabaseLogInternal.h"

#include "plenwick/settings/Options.h"
#include "shared/foundation/TextFunctions.h"
#include "shared/foundation/UiServices.h"

#include <mysql.h>

#include <QCoreApplication>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <cstdlib>
#include <string>
#include <tuple>

// Hands out one lazily made connection, and only to the main thread; other threads get a null
// pointer. EnsureMySqlConnection opens it on demand: the dialog runner is called, the host text is
// split into host and port, and Connect is tried until it succeeds or the dialog is refused. The
// new connection is kept only if the version numbers in Settings and then the tables and columns
// suit the program; otherwise it is closed and a message says why. InitMySqlLibrary comes first
// and CloseMySqlConnection last, both on the main thread.
const char* const ProgramSchemaNumber = "2458933";

namespace
{

// True from a successful mysql_library_init until mysql_library_end. A failed start leaves it
// false, so a later InitMySqlLibrary tries again.
bool g_libraryReady = false;
QThread* g_mainThread = nullptr;
ConnectDialogRunner g_connectDialog;

// The application object's thread wins whenever there is one. Without one, the first thread to ask
// is taken as the main thread and remembered in g_mainThread, so the first call must not come from
// a worker.
QThread* MainThread()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        return application->thread();
    if (!g_mainThread)
        g_mainThread = QThread::currentThread();
    return g_mainThread;
}

void ShowMessage(const QString& text, unsigned style = MB_OK)
{
    GetUiServices().MessageBox(text, ApplicationName(), style);
}

// The tables of the job database and the columns of each that the program reads or writes, as
// the schema script makes them (the details tables' field columns are the job's own and are
// checked where they are used).
struct SchemaTable
{
    // Looked up with its exact case, whereas the column names below are compared in lower case.
    const char* name;
    // Split at the commas without trimming, so a blank after a comma would become part of the name
    // and the column would be reported as missing.
    const char* columns; // comma-separated
};
// A column the program starts to use has to be added here too, or a database without it passes the
// check. The order of the rows is the order in which missing parts are named to the user.
const SchemaTable kSchemaTables[] = {
    {"Settings", "KeyName,IntegerValue,TextValue"},
    {"Seasons", "SeasonID,SeasonKey,Code,Description,IsActive,IsDefault"},
    {"Workspaces", "WorkspaceID,WorkspaceKey,Code,Description,IsActive,IsDefault"},
    {"Accounts", "AccountID,AccountKey,Code,Description,IsActive,IsDefault"},
    {"Currencies", "Code"},
    {"Offers",
     "OfferID,SeasonID,WorkspaceID,AccountID,OfferKey,Code,Description,Currency,IsActive,IsDefault"},
    {"Packages", "PackageID,OfferID,PackageKey,Code,Name,Sequence"},
    {"Products",
     "ProductID,ProductKey,Code,Description,Type,UserType,SubType,VersionCode,Target,TemplateKey,Specialize"},
    {"PackageProducts", "PackageID,Sequence,ProductID,Target,Copies,DigitalDPI"},
    {"Orders", "OrderID,JobID"},
    {"PreOrders", "SubjectID,FamilyID"},
    {"OrderItems", "OrderItemID,OrderID,FolderID,FamilyID,SubjectID"},
    {"OrderComponents", "OrderItemID,ProductID"},
    {"SubSamples", "SubSampleID,Type,Description,IsDefault"},
    {"SubSampleSizes", "SubSampleID,Size,Quality"},
    {"Jobs", "JobID,Name,SeasonID,WorkspaceID,AccountID,OfferID,Auxiliary,IsPrePaid,IsPrimaryImageFirst,"
             "IsActive,JobKey,JobGID"},
    {"JobDetails", "JobID"},
    {"JobExtras", "JobID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue"},
    {"JobTags", "JobID,Tag"},
    {"JobSettings", "JobID,KeyName,TextValue"},
    {"Fields", "FieldID,SeasonID,WorkspaceID,AccountID,JobID,FieldSet,Sequence,Name,Type,Special,Value"},
    {"AsTags", "SeasonID,WorkspaceID,AccountID,JobID,Type,Code,CodeMatching,CodeSorting,CodeFriendly"},
    {"AspectRatios", "SeasonID,WorkspaceID,AccountID,JobID,ImageType,Sequence,Description,X,Y,Color,IsOn"},
    {"ImageTrims", "SeasonID,WorkspaceID,AccountID,JobID,ImageType,IsOn,X,Y"},
    {"HeadGuides", "SeasonID,WorkspaceID,AccountID,JobID,ImageType,IsOn,X,Y,Top,Bottom,Center"},
    {"Paths", "SeasonID,WorkspaceID,AccountID,JobID,Type,Sequence,Path,Used"},
    {"ColorProfiles", "ColorProfileID,JobID,ColorProfileKey,Image"},
    {"ImageDefaultColors", "JobID,ImageType,ColorSpace,ColorProfileID"},
    {"Folders", "FolderID,JobID,FolderGID,FolderKey,ParentID,Name,ExcludeOnline"},
    {"FolderDetails", "FolderID"},
    {"FolderExtras", "FolderID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue"},
    {"FolderTags", "FolderID,Tag"},
    {"FamilySets", "FamilySetID,JobID,FamilySetKey,Name"},
    {"Families", "FamilyID,JobID,FamilyGID,FamilyKey,FamilySetID,FolderID,Name"},
    {"FamilyDetails", "FamilyID"},
    {"FamilyExtras", "FamilyID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue"},
    {"FamilyTags", "FamilyID,Tag"},
    {"FamilyLabels", "FamilyID,Label"},
    {"FamilyMembers", "FamilyID,SubjectID,SortOrder,Responsibility"},
    {"FamilyFolders", "FamilyID,FolderID,Type"},
    {"Subjects", "SubjectID,JobID,SubjectGID,SubjectKey,FolderID"},
    {"SubjectDetails", "SubjectID"},
    {"SubjectExtras", "SubjectID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue"},
    {"SubjectLabels", "SubjectID,Label"},
    {"SubjectFolders", "SubjectID,FolderID,Type,Relationship"},
    {"Images", "ImageID,JobID,Type,Number,ImageGID,ImageKey,Path,Filename,Name,Orientation,FlipVertical,"
               "FlipHorizontal,SharpenOn,SharpenKernel,SharpenStrength,Rotate,Scale,CropX,CropY,TrimX,TrimY,"
               "CcRed,CcGreen,CcBlue,CcIntensity,CcContrast,CcSaturation,IsOff,IsTagged,IsDuplicate,IsInLab,"
               "MaskOn,BackgroundOn,Preference,MaskID,BackgroundID"},
    {"ImageBitmaps", "ImageID,Thumbnail,Original"},
    {"ImageDetails", "ImageID"},
    {"ImageExtras", "ImageID,FieldID,FieldName,TextValue,IntegerValue,FloatValue,DateValue,BlobValue"},
    {"ImageMasks", "ImageID,Filename,Auto,Black,White,CropX,CropY,Scale,Rotate,Blur"},
    {"ImageChromaKeys", "ImageID,IsOn,Profile,Opaque,Garbage"},
    {"ImageMarks", "ImageID,Head,Feet,Navel"},
    {"ImageViewSets", "ImageViewID,JobID,Code,ImageViewKey"},
    {"ImageViews", "ImageViewID,ImageID,Scale,CropX,CropY"},
    {"ImagePoses", "ImageID,SubjectID,FamilyID,FolderID,Pose"},
    {"ImageRetouches", "ImageID,RetouchedAt,RetouchedBy"},
    {"ImageMatches", "ImageID,IsLocked,IsPrimary,SubjectID,FamilyID,FolderID,Miscellaneous"},
    {"Backgrounds", "BackgroundID,JobID,BackgroundKey,Code,Source,Image"},
    {"Graphics", "GraphicID,JobID,GraphicKey,Bitmap,Vector,MaskColor,MaskBitmap,Name,Source"},
    {"Masks", "MaskID,JobID,MaskKey,Code,Image"},
};

// At most this many missing parts are named; the rest are counted.
constexpr int kMissingNamed = 12;

} // namespace

bool MySqlLibraryReady()
{
    return g_libraryReady;
}

invalid_host_exception::invalid_host_exception(const QString& host)
    : m_message("'" + ToAnsi(host) + "' is not a valid host:port name")
{
}

void InitMySqlLibrary()
{
    if (g_libraryReady)
        return;
    // Called for its side effect: while no application object exists, it fixes the calling thread
    // as the main thread.
    MainThread();
    // The arguments only matter to an embedded server; the client takes no notice of them.
    static char empty[] = "";
    static char packet[] = "--max_allowed_packet=32M";
    static char* arguments[] = {empty, packet, nullptr};
    static char server[] = "server";
    static char* groups[] = {server, nullptr};
    // Zero means success. A failure throws nothing and shows nothing; callers learn of it through
    // MySqlLibraryReady.
    g_libraryReady = mysql_library_init(2, arguments, groups) == 0;
}

// Must run on the main thread: elsewhere GlobalMySqlConnection gives a null pointer, and the
// library would be ended with the connection still open. The connection object itself is kept;
// only its session is closed.
void CloseMySqlConnection()
{
    std::shared_ptr<sql::MySql>& connection = GlobalMySqlConnection();
    if (connection && connection->IsConnected())
        connection->Close();
    // The library ends after the connection is closed, because closing still needs it. Clearing
    // the flag keeps a second call from ending it twice.
    if (g_libraryReady)
    {
        mysql_library_end();
        g_libraryReady = false;
    }
}

std::shared_ptr<sql::MySql>& GlobalMySqlConnection()
{
    static std::shared_ptr<sql::MySql> connection;
    thread_local std::shared_ptr<sql::MySql> none;
    if (QThread::currentThread() != MainThread())
    {
        // The caller gets a reference it can write to, so whatever an earlier call left in it is
        // dropped and the pointer is null each time.
        none.reset();
        return none;
    }
    // Makes the object but does not connect it; that is left to EnsureMySqlConnection. If a caller
    // resets the shared pointer, the next call makes a new object here.
    if (!connection)
        connection = std::make_shared<sql::MySql>();
    return connection;
}

QString& MySqlDatabaseName()
{
    static QString name;
    return name;
}

void SetConnectDialogRunner(ConnectDialogRunner runner)
{
    g_connectDialog = std::move(runner);
}

// Both checks close the connection before they return false, so a connection opened here and still
// open later has passed them. That is why the early return for an open connection repeats neither.
bool EnsureMySqlConnection(QObject* parent)
{
    std::shared_ptr<sql::MySql>& connection = GlobalMySqlConnection();
    if (!connection)
        return false;
    if (connection->IsConnected())
        return true;
    // Each failed attempt, whether a bad host text or a refused connect, leads back to the dialog.
    // The loop ends with a connection or when the dialog returns false; with no runner set it ends
    // at once.
    for (;;)
    {
        if (!g_connectDialog || !g_connectDialog(parent))
            return false;
        const Options& options = GetOptions();
        // A copy, because ParseHostPort cuts the port off its argument. With "db1:3307" in the
        // options, host becomes "db1" and port 3307, while the options keep the full text for the
        // next round.
        QString host = options.sqlHost;
        unsigned port = 0;
        try
        {
            port = ParseHostPort(host);
        }
        catch (const invalid_host_exception& e)
        {
            ShowMessage(FromAnsi(e.what()), MB_OK | MB_ICONWARNING);
            continue;
        }
        connection->SetTls(options.sqlRequireTls, options.sqlTlsCaFile);
        if (connection->Connect(host, port, options.sqlUsername, options.sqlPassword, options.sqlDbName))
            break;
    }
    const int version = CheckDatabaseVersion(*connection);
    // Parts are looked for only when the version fits, so a database of the wrong version gets the
    // version message and not a long list of missing columns.
    if (version == 0)
    {
        // Nothing is written to a database that lacks a table or a column the program uses.
        QStringList missing;
        try
        {
            missing = MissingSchemaParts(*connection);
        }
        catch (...)
        {
            // A failed query counts as a missing part, so a database whose tables could not be
            // listed is refused, not taken as complete.
            missing << QStringLiteral("the list of its tables");
        }
        if (!missing.isEmpty())
        {
            // Closed before the message is shown, so the refused connection is not open while the
            // box waits for the user.
            connection->Close();
            // With 15 missing parts, more is 3 and the message names twelve parts followed by "3
            // more". With twelve or fewer it is zero or negative, and mid returns the whole list.
            const int more = static_cast<int>(missing.size()) - kMissingNamed;
            QStringList named = missing.mid(0, kMissingNamed);
            if (more > 0)
                named << QStringLiteral("%1 more").arg(more);
            ShowMessage(
                QStringLiteral("The database lacks what this application needs: %1. Create it with the "
                               "application's schema script, or bring it up to date with its upgrade "
                               "script.")
                    .arg(named.join(QStringLiteral(", "))));
            return false;
        }
    }
    if (version != 0)
    {
        connection->Close();
        switch (version)
        {
        case 1:
            ShowMessage(
                QStringLiteral("This application is newer than the database and is not compatible. You need "
                               "to run a more recent version of Quillary to update the database."));
            break;
        case 2:
            ShowMessage(
                QStringLiteral("This application is older than the database and is not compatible. You need "
                               "to run a more recent version."));
            break;
        // Reached with -1, when the version query failed.
        default:
            ShowMessage(QStringLiteral("Can't get information from the database."));
            break;
        }
        return false;
    }
    // Set only after both checks pass, so a refused database leaves the earlier name in place.
    MySqlDatabaseName() = GetOptions().sqlDbName;
    return true;
}

// Returns the port and shortens host to the part before the last colon. "db1" gives 0 and stays as
// it is, "db1:3307" gives 3307 and leaves "db1", and "db1:" or ":3307" throws
// invalid_host_exception.
unsigned ParseHostPort(QString& host)
{
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    // The rest as the C library reads an unsigned number: blanks and a sign first, then digits,
    // which must run to the end of the text.
    const QString rest = host.mid(colon + 1);
    bool valid = colon > 0 && !rest.isEmpty();
    unsigned long port = 0;
    if (valid)
    {
        // Only ASCII may reach strtoul, so each character is exactly one byte of the converted
        // text.
        for (QChar c : rest)
            if (c.unicode() > 0x7F)
                valid = false;
    }
    if (valid)
    {
        const std::string text = rest.toStdString();
        char* end = nullptr;
        port = std::strtoul(text.c_str(), &end, 10);
        // The end pointer catches trailing text such as "3307x". The range check also catches what
        // strtoul does not refuse: "-1" wraps to a huge number, and an overflowing number comes
        // back as the largest value.
        valid = end == text.c_str() + text.size() && end != text.c_str() && port >= 1 && port <= 65535;
    }
    // Thrown before host is cut, so the message quotes the whole text and the caller's string is
    // unchanged.
    if (!valid)
        throw invalid_host_exception(host);
    host.truncate(colon);
    return static_cast<unsigned>(port);
}

// Returns 0 when program and database fit, 1 when the program is newer than the schema, 2 when it
// is older than the lowest version the database accepts, and -1 when the query failed.
int CheckDatabaseVersion(sql::Server& connection)
{
    const auto program = static_cast<uint32_t>(std::atoi(ProgramSchemaNumber));
    // The zeros stand for absent rows: without SchemaVersion the program counts as newer and the
    // result is 1, while without SchemaCompatibility no program is too old.
    uint32_t schemaVersion = 0, lowestAccepted = 0;
    try
    {
        // The constants 1 and 2 tell the rows apart, and also keep UNION, which drops duplicate
        // rows, from merging them when both values are equal.
        auto result = connection.Execute(
            "SELECT 1,IntegerValue FROM Settings WHERE KeyName='SchemaVersion'"
            "UNION SELECT 2,IntegerValue FROM Settings WHERE KeyName='SchemaCompatibility'");
        while (result->Next())
        {
            sql::Value which, value;
            result->Get(0, &which);
            result->Get(1, &value);
            if (which.ToInt() == 1)
                schemaVersion = static_cast<uint32_t>(value.ToInt());
            else if (which.ToInt() == 2)
                lowestAccepted = static_cast<uint32_t>(value.ToInt());
        }
    }
    catch (...)
    {
        LogSwallowedException(DatabaseLog(), "the schema version was not read");
        return -1;
    }
    if (program > schemaVersion)
        return 1;
    // An older program is still accepted down to this limit: with schema 2458940, a limit of
    // 2458930 lets 2458933 through, while a limit of 2458935 gives 2.
    if (program < lowestAccepted)
        return 2;
    return 0;
}

// Returns the names of the missing parts, empty when nothing is missing. A failing query throws,
// which EnsureMySqlConnection turns into a refusal.
QStringList MissingSchemaParts(sql::Server& connection)
{
    // One round trip: every column of the database's tables (with the binary ones marked), its
    // stored functions and the columns that lead a unique key.
    auto result = connection.Execute(
        "SELECT TABLE_NAME,COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() "
        "UNION ALL SELECT CONCAT('=',TABLE_NAME),COLUMN_NAME FROM information_schema.COLUMNS WHERE "
        "TABLE_SCHEMA=DATABASE() AND COLLATION_NAME LIKE '%\\_bin' "
        "UNION ALL SELECT '',ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA=DATABASE() "
        "AND ROUTINE_TYPE='FUNCTION' "
        "UNION ALL SELECT CONCAT('#',TABLE_NAME),COLUMN_NAME FROM information_schema.STATISTICS WHERE "
        "TABLE_SCHEMA=DATABASE() AND NON_UNIQUE=0 AND SEQ_IN_INDEX=1");
    // table -> its columns in lower case; "" -> functions; "=table" -> binary columns;
    // "#table" -> columns leading a unique key
    QMap<QString, QSet<QString>> present;
    sql::Value table, column;
    while (result->Next())
    {
        result->Get(0, &table);
        result->Get(1, &column);
        // MySQL ignores case in column and function names, so they are stored in lower case and
        // every lookup below must use lower case too. The table part keeps the server's spelling.
        present[table.ToString()].insert(column.ToString().toLower());
    }
    QStringList missing;
    for (const SchemaTable& wanted : kSchemaTables)
    {
        const QString name = QString::fromLatin1(wanted.name);
        const auto found = present.constFind(name);
        if (found == present.constEnd())
        {
            missing << name;
            // A missing table is named once, without listing each of its columns.
            continue;
        }
        for (const QString& columnName : QString::fromLatin1(wanted.columns).split(QLatin1Char(',')))
            if (!found->contains(columnName.toLower()))
                missing << name + QLatin1Char('.') + columnName;
    }
    if (!present.value(QString()).contains(QStringLiteral("randomuserkey")))
        missing << QStringLiteral("RandomUserKey()");
    // What an earlier script made otherwise: the upgrade script brings it up to date.
    for (const auto& [kind, tableName, columnName, what] :
         {std::tuple{'=', "JobTags", "Tag", "case-sensitive"},
          std::tuple{'=', "FolderTags", "Tag", "case-sensitive"},
          std::tuple{'=', "FamilyTags", "Tag", "case-sensitive"},
          std::tuple{'=', "ImageExtras", "FieldName", "case-sensitive"},
          std::tuple{'#', "SubjectLabels", "SubjectID", "unique"}})
    {
        // A table that is absent was already named above and is skipped. If JobTags.Tag has a
        // collation that does not end in "_bin", the "=JobTags" set lacks "tag" and the list gains
        // "case-sensitive JobTags.Tag". The unique check asks only that some unique key starts
        // with SubjectID, so a key over several columns passes as well.
        const QString name = QString::fromLatin1(tableName);
        if (present.contains(name) &&
            !present.value(QLatin1Char(kind) + name).contains(QString::fromLatin1(columnName).toLower()))
            missing << QStringLiteral("%1 %2.%3").arg(QLatin1String(what), name, QLatin1String(columnName));
    }
    return missing;
}
