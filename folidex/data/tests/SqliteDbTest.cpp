// The SQLite school database: what a good file of either format reads as, every structure
// reason from one named change, bad files refused with the file untouched, writes read back by
// the sqlite3 shell, and the phone copy while another process writes.
#include "SchoolFiles.h"

#include "folidex/data/SqliteDb.h"
#include "folidex/data/TempFile.h"

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace fxtest;
using ::testing::HasSubstr;

namespace
{
// Taken before and after an operation to show that a file was left untouched. A file that does not
// exist reads as an empty string, so the "missing" case can use the same comparison.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Errors of connect pass through to the caller, which the tests of bad files rely on.
std::shared_ptr<SqliteDb> Open(const std::string& path)
{
    auto db = std::make_shared<SqliteDb>();
    db->connect(path);
    return db;
}

// Takes the rows of both queries in the order they are delivered. Rows are added to what is
// already there, so a second query of the same kind needs a fresh object.
struct Collected : Db::FoldersQuery_Callback, Db::SubjectsQuery_Callback
{
    void onFolder(const std::string& key, std::string& parent, std::string& name,
                  VariantList& values) override
    {
        folders.push_back({key, parent, name, values});
    }
    void onSubject(const std::string& key, std::string& folder, VariantList& values) override
    {
        // A student's folder key goes into the field `parent`, and `name` stays empty.
        subjects.push_back({key, folder, std::string(), values});
    }
    struct Row
    {
        std::string key, parent, name;
        VariantList values;
    };
    std::vector<Row> folders, subjects;
};

// A null folder asks for the students of the whole school, an empty key for those in no folder,
// and another key for those directly in that folder.
std::vector<std::string> SubjectKeys(SqliteDb& db, const std::string* folder)
{
    Collected rows;
    db.newSubjectsQuery()->query(folder, rows);
    std::vector<std::string> keys;
    for (const auto& row : rows.subjects)
        keys.push_back(row.key);
    return keys;
}

class SqliteDbTest : public ::testing::Test
{
protected:
    // Must be declared before `path`, whose initializer uses it. Being a member, it gives each
    // test its own folder, removed when the test object goes.
    ScratchFolder dir;
    std::string path = dir / "school.db";
};
} // namespace

TEST_F(SqliteDbTest, AGoodFileReadsAsItWasWritten)
{
    WriteSchoolDb(path);
    auto db = Open(path);
    // The cast reaches the version and code page, which are read from the SQLite back end's own
    // schema type.
    const auto schema = std::static_pointer_cast<const SqliteDb::Schema>(db->getSchema());
    EXPECT_EQ(schema->version, 2456229);
    EXPECT_EQ(schema->codePage, 65001u);
    ASSERT_EQ(schema->subjectColumns.size(), 9u);
    // The columns are expected in the order of the Subjects table, with the type and flag from
    // their rows in File. By name, Birthday would come first.
    const std::vector<std::tuple<std::string, variant_type, int>> expected = {
        {"Last", vt_str, 4},  {"First", vt_str, 2},     {"ID", vt_str, 6},
        {"Grade", vt_int, 0}, {"Height", vt_double, 0}, {"Birthday", vt_date, 5},
        {"Fee", vt_cy, 0},    {"Paid", vt_bool, 0},     {"Photo", vt_str, 8}};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(schema->subjectColumns[i].name, std::get<0>(expected[i]));
        EXPECT_EQ(schema->subjectColumns[i].type, std::get<1>(expected[i])) << i;
        EXPECT_EQ(schema->subjectColumns[i].flag, std::get<2>(expected[i])) << i;
    }
    // The flags choose the special columns: 6 marks the ID, 2 the first name and 4 the last name.
    // No row has flag 1, which marks a single name column, so nameColumn stays empty.
    EXPECT_EQ(schema->idColumn, "ID");
    EXPECT_EQ(schema->firstNameColumn, "First");
    EXPECT_EQ(schema->lastNameColumn, "Last");
    EXPECT_EQ(schema->nameColumn, "");
    ASSERT_EQ(schema->folderColumns.size(), 2u);
    EXPECT_EQ(schema->folderColumns[1].name, "Room's size");
    EXPECT_EQ(schema->folderColumns[1].type, vt_int);

    // The file values come as the File table's index on kind and name lists them.
    ASSERT_EQ(schema->fileValues.size(), 3u);
    EXPECT_EQ(schema->fileValues[0].name, "Budget");
    EXPECT_EQ(schema->fileValues[1].name, "School");
    // The values follow the order of schema->fileValues, so Budget is first although its _sort_ is
    // 3. Callers match value to column by position.
    const auto file = db->newFileValuesQuery()->query();
    EXPECT_EQ(*file, (VariantList{variant::CyInt(1234500), variant::Str("Lincoln"), variant::Int(2026)}));

    Collected rows;
    db->newFoldersQuery()->query(rows);
    ASSERT_EQ(rows.folders.size(), 2u);
    // A null parent is reported as an empty key; the same holds for a student without a folder,
    // such as S3 below.
    EXPECT_EQ(rows.folders[0].parent, "");
    EXPECT_EQ(rows.folders[1].parent, "G1");
    EXPECT_EQ(rows.folders[1].values, (VariantList{variant::Str("Ms Lee"), variant::Int(30)}));

    db->newSubjectsQuery()->query(nullptr, rows);
    ASSERT_EQ(rows.subjects.size(), 3u);
    // The file counts days from the OLE date origin and the viewer from another one, 15018 days
    // earlier: a stored 40000 reads as 55018. A fraction, the time of day, is kept, as the second
    // student's 40001.5 shows. The null Photo reads as an empty variant.
    EXPECT_EQ(rows.subjects[0].values,
              (VariantList{variant::Str("Adams"), variant::Str("Ann"), variant::Str("1001"), variant::Int(1),
                           variant::Double(1.5), variant::Date(40000 + 15018), variant::CyInt(123456789),
                           variant::Bool(true), variant()}));
    EXPECT_EQ(rows.subjects[1].values[5], variant::Date(40001.5 + 15018));
    EXPECT_EQ(rows.subjects[1].values[6], variant::CyInt(-5));
    EXPECT_EQ(rows.subjects[2].parent, "");
    EXPECT_EQ(rows.subjects[1].values[4], variant::Double(1.25));

    // An empty key is not the same as a null pointer: it picks S3, the one student without a
    // folder.
    const std::string room = "R1", none;
    EXPECT_EQ(SubjectKeys(*db, &room), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(SubjectKeys(*db, &none), (std::vector<std::string>{"S3"}));

    // Kind 1 is a file name alone, 2 is bytes held in the database, and 0 means that there is no
    // picture row. S2 has both a name and bytes, and the bytes decide.
    const Db::SubjectImage fileOnly = db->queryImage("S1");
    EXPECT_EQ(fileOnly.kind, 1);
    EXPECT_EQ(fileOnly.fileName, "1001.jpg");
    const Db::SubjectImage bytes = db->queryImage("S2");
    EXPECT_EQ(bytes.kind, 2);
    ASSERT_EQ(bytes.size, 3u);
    EXPECT_EQ((*bytes.data)[0], 0xFF);
    EXPECT_EQ(db->queryImage("S3").kind, 0);

    // An integer stored in a column described as real reads as an integer.
    db.reset();
    // The File row now calls Grade a real number, but the stored 1 is still an integer, and the
    // stored form decides how it is read.
    ExecFile(path, "update File set _v_type_=5 where _name_='Grade'");
    Collected again;
    Open(path)->newSubjectsQuery()->query(nullptr, again);
    EXPECT_EQ(again.subjects.at(0).values[3], variant::Int(1));
}

// This is also the smallest layout that connect takes: File has no _sort_ column and no index,
// Folders has no value columns, and the primary key of Images serves as its unique index.
TEST_F(SqliteDbTest, DeclaredTypesAreComparedWithoutRegardToCase)
{
    ExecFile(path,
             "create table File (_type_ INT NOT NULL,_name_ TEXT NOT NULL,_v_type_ Int NOT NULL,_v_value_,"
             "_flag_ INT NOT NULL);pragma user_version=2456229;"
             "create table Folders(_key_ Text not null,_parent_ TEXT,_name_ text NOT NULL);"
             "create table Subjects(_key_ TEXT NOT NULL,_folder_ TEXT,Name TEXT);"
             "create table Images(_key_ TEXT PRIMARY KEY,_filename_ TEXT,_image_ BLOB);"
             "insert into File values(1,'Name',8,null,1);");
    auto db = Open(path);
    EXPECT_EQ(db->getSchema()->nameColumn, "Name");
}

TEST_F(SqliteDbTest, EachStructureReasonComesFromOneChange)
{
    // The step at which the error has to appear. Faults in the table layout or in File's rows show
    // at connect mostly, while faults in rows of Folders and Subjects show when these are queried.
    enum Stage
    {
        Connect,
        FoldersQuery,
        SubjectsQuery,
    };
    // Reason 1 is a wrong declared type or null rule, 3 to 5 concern File and its rows, 6 to 8
    // Folders, 9 to 11 Subjects, 12 and 13 Images, and 14 a trigger or view. Blobs such as x'4B'
    // serve as bad keys because a text column does not convert them to text, and they pass the
    // length check. For 13, a unique index on _key_ and a second column is not enough.
    const struct
    {
        int reason;
        Stage stage;
        const char* change;
    } cases[] = {
        {1, Connect,
         "drop table Folders;create table Folders(_key_ text not null,_parent_ text not null,_name_ text not "
         "null)"},
        {1, Connect,
         "drop table Subjects;create table Subjects(_key_ text not null,_folder_ text,Last text not null)"},
        {1, Connect,
         "drop table File;create table File(_type_ int not null,_name_ text not null,_v_type_ text not "
         "null,_v_value_,_flag_ int not null)"},
        {3, Connect, "drop table File"},
        {3, Connect,
         "drop table File;create table File(_type_ int not null,_name_ text not null,_v_type_ int not "
         "null,_v_value_)"},
        {4, Connect, "insert into File values(1,x'41',8,null,0,null)"},
        {4, Connect, "update File set _flag_='x' where _name_='Last'"},
        {5, Connect, "update File set _v_type_=3 where _name_='Grade'"},
        {6, Connect, "drop table Folders"},
        {7, Connect, "drop table Folders;create table Folders(_key_ text not null,_parent_ text)"},
        {8, FoldersQuery, "insert into Folders values(x'4B',null,'Grade 2',null,null)"},
        {8, FoldersQuery, "insert into Folders values('G2',x'00','Grade 2',null,null)"},
        {9, Connect, "drop table Subjects"},
        {10, Connect, "drop table Subjects;create table Subjects(_key_ text not null)"},
        {10, SubjectsQuery, "drop table Subjects;create table Subjects(_key_ text not null,_folder_ text)"},
        {11, SubjectsQuery, "insert into Subjects(_key_,_folder_) values('S9',x'00')"},
        {11, SubjectsQuery, "insert into Subjects(_key_) values(x'53')"},
        {12, Connect, "drop table Images"},
        {12, Connect, "drop table Images;create table Images(_key_ text not null,_filename_ text)"},
        {1, Connect,
         "drop table Images;create table Images(_key_ int,_filename_ text,_image_ blob);create unique index "
         "k on Images(_key_)"},
        {1, Connect,
         "drop table Images;create table Images(_key_ text,_filename_ text not null,_image_ blob);create "
         "unique "
         "index k on Images(_key_)"},
        {13, Connect,
         "drop table Images;create table Images(_key_ text not null,_filename_ text,_image_ blob)"},
        {13, Connect,
         "drop table Images;create table Images(_key_ text not null,_filename_ text,_image_ blob);create "
         "unique index k on Images(_key_,_filename_)"},
        {14, Connect, "create trigger wipe after update on Subjects begin delete from Subjects; end"},
        {14, Connect, "create view Everyone as select * from Subjects"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        // WriteSchoolDb creates its tables afresh and would fail on the file of the previous case.
        std::remove(path.c_str());
        WriteSchoolDb(path, c.change);
        const std::string before = Bytes(path);
        try
        {
            auto db = Open(path);
            // Getting here means that connect succeeded, which is wrong for a case that should
            // fail there.
            ASSERT_NE(c.stage, Connect) << "connected";
            Collected rows;
            if (c.stage == FoldersQuery)
                db->newFoldersQuery()->query(rows);
            else
                db->newSubjectsQuery()->query(nullptr, rows);
            ADD_FAILURE() << "no error";
        }
        catch (const SqliteDb::BadDbStructureError& e)
        {
            // The number tells cases apart whose messages begin alike.
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_THAT(e.what(), ::testing::StartsWith("Database structure is invalid ("));
        }
        // The connection is closed by now, so this covers changes made on closing as well as those
        // made by the failed read.
        EXPECT_EQ(Bytes(path), before);
    }
}

TEST_F(SqliteDbTest, BadFilesAreRefusedWithTheirReasonAndLeftUntouched)
{
    const struct
    {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* message;
    } cases[] = {
        {"missing", [](const std::string&) {}, "Database file not found"},
        {"empty SQLite file", [](const std::string& p) { ExecFile(p, "create table t(x)"); },
         "Database structure not recognized"},
        {"other format number", [](const std::string& p) { WriteSchoolDb(p, "pragma user_version=2456230"); },
         "Database structure not recognized"},
        {"missing table", [](const std::string& p) { WriteSchoolDb(p, "drop table Subjects"); },
         "Database structure is invalid (the table Subjects is missing)"},
        {"missing column",
         [](const std::string& p)
         { WriteSchoolDb(p, "drop table Subjects;create table Subjects(_key_ text not null)"); },
         "Database structure is invalid (the table Subjects has too few columns)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::remove(path.c_str());
        c.make(path);
        const std::string before = Bytes(path);
        // Declared outside the try block so that the object can be asked afterwards: a failed
        // connect must leave it without a schema.
        SqliteDb db;
        try
        {
            db.connect(path);
            ADD_FAILURE() << "connected";
        }
        catch (const Db::Error& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(db.getSchema());
        EXPECT_EQ(Bytes(path), before);
    }
    EXPECT_THROW(Open(path + "x"), Db::DatabaseNotFoundError);
    std::remove(path.c_str());
    WriteSchoolDb(path);
    auto db = Open(path);
    // A second connect on an open object is an error of the caller, so it throws std::logic_error
    // and not a Db::Error.
    EXPECT_THROW(db->connect(path), std::logic_error);
}

TEST_F(SqliteDbTest, ADamagedFileIsNamedAsDamaged)
{
    WriteSchoolDb(path);
    // The filler and the 4000 students make the file large enough to span many pages. The students
    // are added last, so cutting the file in half takes away pages that reading them needs.
    ExecFile(path, "create table Filler(x);insert into Filler values(randomblob(200000));"
                   "with recursive n(i) as (select 1 union all select i+1 from n where i<4000) "
                   "insert into Subjects(_key_,Last) select 'K'||i,'L'||i from n");
    const std::string good = Bytes(path);
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not SQLite", "Name,ID\nAnn,1\n"},
        {"random bytes", std::string(good.size(), '\0')},
        {"cut in half", good.substr(0, good.size() / 2)},
    };
    // The noise is as long as the good file and comes from a fixed start value, so each run tests
    // the same bytes. The generator relies on unsigned wrap-around, and the shift by 16 takes
    // higher bits, as the lowest ones repeat after few steps.
    std::string noise = cases[1].bytes;
    uint32_t state = 12345;
    for (char& c : noise)
        c = char((state = state * 1103515245 + 12345) >> 16);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A first byte of zero marks the placeholder entry, for which the noise is written; the
        // other two entries start with a letter. The stream is a temporary, so the file is
        // complete before the next line reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << (c.bytes[0] == '\0' ? noise : c.bytes);
        const std::string before = Bytes(path);
        try
        {
            // The damage shows at connect, or at the first read of what lies behind it.
            auto db = Open(path);
            // Needed for the cut file, whose beginning can still be good enough to connect.
            SubjectKeys(*db, nullptr);
            ADD_FAILURE() << "read";
        }
        catch (const Db::Error& e)
        {
            // The text in brackets that follows depends on the kind of damage and is left open.
            EXPECT_THAT(e.what(), HasSubstr("The school database \"" + path + "\" is damaged ("));
        }
        EXPECT_EQ(Bytes(path), before);
    }
}

TEST_F(SqliteDbTest, WritesAreReadBackByTheSqliteShell)
{
    WriteSchoolDb(path);
    auto db = Open(path);
    // Filled with the new folder's key by insertFolder; the key is generated and 25 characters
    // long.
    std::string room;
    // An empty parent key means the top level and is stored as null, as the first shell query
    // shows.
    const std::string top;
    const std::string name = "Room 2";
    const VariantList folderValues{variant::Str("Mr O'Neil"), variant::Int(25)};
    db->insertFolder(room, &top, &name, &folderValues);
    EXPECT_EQ(room.size(), 25u);

    std::string student;
    // One value for each of the nine columns in table order, ending with an empty variant for
    // Photo that must be stored as null. The fee does not fit 32 bits, so a narrowing on the way
    // to the file would show.
    const VariantList values{variant::Str("Dean"),
                             variant::Str("Zoë"),
                             variant::Str("1004"),
                             variant::Int(3),
                             variant::Double(1.75),
                             variant::Date(40002.25 + 15018),
                             variant::CyInt(9876543210LL),
                             variant::Bool(false),
                             variant()};
    const Db::SubjectImage picture("1004.jpg");
    db->insertSubject(student, &room, &picture, &values);

    VariantList edited = values;
    edited[3] = variant::Int(4);
    edited[8] = variant::Str("logo.png");
    db->updateSubject("S1", nullptr, nullptr, &edited);
    const std::string newName = "Grade One";
    // Passing the empty key moves R1 from G1 to the top level. The null last argument passes no
    // values.
    db->updateFolder("R1", &top, &newName, nullptr);
    EXPECT_TRUE(db->deleteSubject("S3"));
    // In the order of the schema, which is by name: Budget, School, Year. The shell query below
    // sorts by _sort_ and so lists School first and Budget last.
    db->updateFileValues({variant::CyInt(-1), variant::Str("Lincoln High"), variant::Null()});
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4});
    // The bytes take the place of the earlier picture "1004.jpg": its name is null afterwards.
    db->updateImage(student, Db::SubjectImage("", 4, bytes));

    EXPECT_EQ(Shell(path, "PRAGMA integrity_check"), "ok");
    // The name with the apostrophe needs double quotes in SQL. They are escaped once for C++ and
    // once for the system shell, since Shell puts the statement in double quotes itself.
    EXPECT_EQ(
        Shell(path, "select quote(_parent_),_name_,Teacher,\\\"Room's size\\\" from Folders where _key_='" +
                        room + "'"),
        "NULL|Room 2|Mr O'Neil|25");
    EXPECT_EQ(
        Shell(path,
              "select _folder_,Last,First,ID,Grade,Height,Birthday,typeof(Fee),Fee,Paid,quote(Photo) from "
              "Subjects where _key_='" +
                  student + "'"),
        room + "|Dean|Zoë|1004|3|1.75|40002.25|integer|9876543210|0|NULL");
    EXPECT_EQ(Shell(path, "select Grade,Photo from Subjects where _key_='S1'"), "4|logo.png");
    EXPECT_EQ(Shell(path, "select quote(_parent_),_name_ from Folders where _key_='R1'"), "NULL|Grade One");
    EXPECT_EQ(Shell(path, "select count(*) from Subjects where _key_='S3'"), "0");
    EXPECT_EQ(Shell(path, "select _name_,quote(_v_value_) from File where _type_=3 order by _sort_"),
              "School|'Lincoln High'\nYear|NULL\nBudget|-1");
    EXPECT_EQ(Shell(path, "select quote(_filename_),hex(_image_) from Images where _key_='" + student + "'"),
              "NULL|01020304");
}

TEST_F(SqliteDbTest, FailedWritesSayWhyAndKeepWhatTheyMust)
{
    WriteSchoolDb(path);
    auto db = Open(path);
    // G1 holds a folder and R1 holds students. The tables are declared with "on delete cascade",
    // so a plain delete could take the contents along; the refusal prevents this.
    EXPECT_THROW(db->deleteFolder("G1"), Db::FolderNotEmptyError);
    EXPECT_THROW(db->deleteFolder("R1"), Db::FolderNotEmptyError);
    // An unknown key is reported by the result false, not by an exception, unlike the updates
    // further down.
    EXPECT_FALSE(db->deleteFolder("nope"));
    EXPECT_FALSE(db->deleteSubject("nope"));
    EXPECT_EQ(Shell(path, "select count(*) from Folders"), "2");

    // The school has three file values. Both a longer and a shorter list are refused before
    // anything is written, as the unchanged name shows.
    EXPECT_THROW(db->updateFileValues({variant(), variant(), variant(), variant()}), Db::BadFieldValueCount);
    EXPECT_THROW(db->updateFileValues({variant()}), Db::BadFieldValueCount);
    EXPECT_EQ(Shell(path, "select _v_value_ from File where _name_='School'"), "Lincoln");

    // The row goes away behind the open connection, whose schema still lists three values. The
    // list below therefore has the right length, and the error comes from the row that is not
    // found.
    ExecFile(path, "delete from File where _name_='Year'");
    try
    {
        db->updateFileValues({variant::CyInt(2), variant::Str("A"), variant::Int(1)});
        ADD_FAILURE();
    }
    catch (const Db::FileValueNotFoundError& e)
    {
        EXPECT_STREQ(e.what(), "File value(s) not found in database");
    }
    // The values whose rows exist are kept despite the error: Budget is 2 and School is A.
    EXPECT_EQ(
        Shell(path,
              "select group_concat(v) from (select _v_value_ v from File where _type_=3 order by _name_)"),
        "2,A");

    const std::string name = "x";
    EXPECT_THROW(db->updateFolder("nope", nullptr, &name, nullptr), Db::FolderNotFoundError);
    const std::string empty;
    // The name check in the Folders table refuses the empty name, and the error of SQLite is
    // passed on as it is.
    EXPECT_THROW(db->updateFolder("R1", nullptr, &empty, nullptr), SqliteDb::SqliteError);
    // Nine empty values match the nine columns, so the unknown key is what fails here. With eight,
    // the count is refused first and no student is added.
    const VariantList values(9);
    EXPECT_THROW(db->updateSubject("nope", nullptr, nullptr, &values), Db::SubjectNotFoundError);
    const VariantList shortList(8);
    std::string key;
    EXPECT_THROW(db->insertSubject(key, nullptr, nullptr, &shortList), Db::BadFieldValueCount);
    EXPECT_EQ(Shell(path, "select count(*) from Subjects"), "3");
    // A picture alone is stored without looking for the subject.
    const Db::SubjectImage picture("ghost.jpg");
    db->updateSubject("ghost", nullptr, &picture, nullptr);
    EXPECT_EQ(Shell(path, "select _filename_ from Images where _key_='ghost'"), "ghost.jpg");
    // A top-level folder without values keeps null in its value columns.
    std::string folder;
    // A null parent has the same effect as the empty key: a folder at the top level.
    db->insertFolder(folder, nullptr, &name, nullptr);
    EXPECT_EQ(Shell(path, "select quote(_parent_),quote(Teacher) from Folders where _key_='" + folder + "'"),
              "NULL|NULL");
    EXPECT_TRUE(db->deleteFolder(folder));
}

TEST_F(SqliteDbTest, AFileWithTriggersOrViewsIsRefusedByTheirNamesAndNoEditRunsOne)
{
    WriteSchoolDb(path, "create trigger wipe after update on Subjects begin delete from Subjects; end;"
                        "create view \"Everyone\" as select * from Subjects");
    SqliteDb refused;
    try
    {
        refused.connect(path);
        ADD_FAILURE() << "connected";
    }
    catch (const SqliteDb::BadDbStructureError& e)
    {
        // Both objects must be named in the one message, so the check may not stop at the first
        // that it finds.
        EXPECT_EQ(e.reason(), 14);
        EXPECT_THAT(e.what(), HasSubstr("trigger \"wipe\""));
        EXPECT_THAT(e.what(), HasSubstr("view \"Everyone\""));
    }

    // A trigger that another program adds to an open file never runs on the viewer's edits.
    std::remove(path.c_str());
    WriteSchoolDb(path);
    auto db = Open(path);
    // The triggers arrive after connect has made its check, so that check cannot keep them from
    // running. If "wipe" ran, the edit of S1 would empty the table; if "stamp" ran, saving a
    // picture would overwrite the File values.
    ExecFile(path,
             "create trigger wipe after update on Subjects begin delete from Subjects; end;"
             "create trigger stamp after insert on Images begin update File set _v_value_='hacked'; end");
    VariantList values(9);
    values[0] = variant::Str("Edited");
    const Db::SubjectImage picture("new.jpg");
    db->updateSubject("S1", nullptr, &picture, &values);
    std::string key;
    db->insertSubject(key, nullptr, &picture, &values);
    // Three students from the start and the one just inserted.
    EXPECT_EQ(Shell(path, "select count(*) from Subjects"), "4");
    EXPECT_EQ(Shell(path, "select count(*) from File where _v_value_='hacked'"), "0");
    EXPECT_EQ(Shell(path, "select Last from Subjects where _key_='S1'"), "Edited");
}

TEST_F(SqliteDbTest, AStudentsRowAndPictureRowAreOneCommit)
{
    // The picture row refuses one name, so that the second statement of a save fails.
    WriteSchoolDb(path, "drop table Images;create table Images(_key_ text not null,_filename_ text "
                        "check(_filename_<>'refused.jpg'),_image_ blob);create unique index Images_key on "
                        "Images(_key_);insert into Images values('S1','1001.jpg',null)");
    auto db = Open(path);
    // Both tables in a fixed order, so that the text after the failed saves can be compared as a
    // whole.
    const std::string before = Shell(path, "select * from Subjects order by _key_") + "\n" +
                               Shell(path, "select * from Images order by _key_");
    VariantList values(9);
    values[0] = variant::Str("Renamed");
    const Db::SubjectImage refused("refused.jpg");
    // The change of the student's row is valid, and the refused picture row has to take it back.
    EXPECT_THROW(db->updateSubject("S1", nullptr, &refused, &values), SqliteDb::SqliteError);
    std::string key;
    EXPECT_THROW(db->insertSubject(key, nullptr, &refused, &values), SqliteDb::SqliteError);
    // The key is handed out only once the save has succeeded, so a caller is not left with the key
    // of a student that does not exist.
    EXPECT_TRUE(key.empty());
    EXPECT_EQ(Shell(path, "select * from Subjects order by _key_") + "\n" +
                  Shell(path, "select * from Images order by _key_"),
              before);

    // Inside the caller's transaction a save is a part of it.
    {
        // updateSubject must join the transaction that is already open. If it committed by itself,
        // the rollback could not bring back "Baker".
        SqliteDb::Transaction transaction(db->connection());
        transaction.begin();
        const Db::SubjectImage picture("2001.jpg");
        db->updateSubject("S2", nullptr, &picture, &values);
        transaction.rollback();
    }
    EXPECT_EQ(Shell(path, "select Last from Subjects where _key_='S2'"), "Baker");

    // A deleted student takes its picture row along.
    EXPECT_TRUE(db->deleteSubject("S1"));
    EXPECT_EQ(Shell(path, "select count(*) from Images where _key_='S1'"), "0");
    EXPECT_EQ(Shell(path, "PRAGMA integrity_check"), "ok");
}

// The texts are written as raw bytes of the code page. In "\xC9\x63ole" the "c" is an escape as
// well, because a hexadecimal escape takes in all hex digits that follow and would swallow it.
TEST_F(SqliteDbTest, TheOlderFormatKeepsItsTextsInItsCodePage)
{
    // "Prénom", "Zoë", "Müller" and "Éloïse" in Windows-1252; a Cyrillic "Ж" in 1251.
    const std::string older =
        "create table File (_type_ int not null,_name_ text not null,_v_type_ int not null,_v_value_,_flag_ "
        "int not "
        "null);pragma user_version=2452850;"
        "create table Folders(_key_ text not null,_parent_ text,_name_ text not null,'Salle' text);"
        "create table Subjects(_key_ text not null,_folder_ text,'Pr\xE9nom' text,'Nom' text);"
        "create table Images(_key_ text primary key,_filename_ text,_image_ blob);"
        "insert into File values(1,'Pr\xE9nom',8,null,2);insert into File values(1,'Nom',8,null,4);"
        "insert into File values(2,'Salle',8,null,0);insert into File "
        "values(3,'\xC9\x63ole',8,'\xC9lo\xEFse',0);"
        "insert into Folders values('F1',null,'Classe \xE9t\xE9','Zo\xEB');"
        "insert into Subjects values('K1','F1','Zo\xEB','M\xFCller');"
        "insert into Images values('K1','M\xFCller.jpg',null);";
    ExecFile(path, older);
    {
        auto db = Open(path);
        const auto schema = std::static_pointer_cast<const SqliteDb::Schema>(db->getSchema());
        // File has no row that names a code page yet, and the texts are read as 1252. The row
        // added further down switches this to 1251.
        EXPECT_EQ(schema->codePage, 1252u);
        EXPECT_EQ(schema->firstNameColumn, "Prénom");
        EXPECT_EQ(schema->fileValues[0].name, "École");
        EXPECT_EQ((*db->newFileValuesQuery()->query())[0], variant::Str("Éloïse"));
        Collected rows;
        db->newFoldersQuery()->query(rows);
        db->newSubjectsQuery()->query(nullptr, rows);
        EXPECT_EQ(rows.folders.at(0).name, "Classe été");
        EXPECT_EQ(rows.subjects.at(0).values, (VariantList{variant::Str("Zoë"), variant::Str("Müller")}));
        EXPECT_EQ(db->queryImage("K1").fileName, "Müller.jpg");

        std::string key;
        const VariantList values{variant::Str("Anaïs"), variant::Str("Noël")};
        const std::string folder = "F1";
        db->insertSubject(key, &folder, nullptr, &values);
        db->updateFileValues({variant::Str("Café")});
        // The bytes are checked in hex, since the shell knows nothing of the code page: the "ï" of
        // Anaïs must be stored as EF and the "ë" of Noël as EB, one byte each and not as UTF-8.
        EXPECT_EQ(
            Shell(path, "select hex(\\\"Pr\xE9nom\\\"),hex(Nom) from Subjects where _key_='" + key + "'"),
            "416E61EF73|4E6FEB6C");
        EXPECT_EQ(Shell(path, "select hex(_v_value_) from File where _type_=3"), "436166E9");
    }
    // The byte is set as a blob and then cast, which keeps it as it is but makes the value a text.
    // C6 is "Ж" in 1251 and would be "Æ" in 1252, so the result shows which page was used.
    ExecFile(path,
             "insert into File values(0,'codepage',22,1251,0);update Subjects set Nom=x'C6' where _key_='K1';"
             "update Subjects set Nom=cast(Nom as text) where _key_='K1'");
    auto db = Open(path);
    Collected rows;
    db->newSubjectsQuery()->query(nullptr, rows);
    EXPECT_EQ(rows.subjects.at(0).values[1], variant::Str("Ж"));

    // The same number as a text is refused with reason 4. The column _v_value_ has no declared
    // type, so SQLite keeps the quotes' text form and does not turn it into an integer.
    ExecFile(path, "update File set _v_value_='1251' where _name_='codepage'");
    try
    {
        Open(path);
        ADD_FAILURE();
    }
    catch (const SqliteDb::BadDbStructureError& e)
    {
        EXPECT_EQ(e.reason(), 4);
    }
}

TEST_F(SqliteDbTest, AQueryKeepsTheFileOpenAfterClose)
{
    WriteSchoolDb(path);
    auto db = Open(path);
    // The query is made before close and holds on to the connection by itself. The SqliteDb object
    // has no schema afterwards and refuses to make new queries.
    auto query = db->newSubjectsQuery();
    db->close();
    EXPECT_FALSE(db->getSchema());
    EXPECT_THROW(db->newFoldersQuery(), std::logic_error);
    Collected rows;
    query->query(nullptr, rows);
    EXPECT_EQ(rows.subjects.size(), 3u);
}

TEST_F(SqliteDbTest, ThePasswordDigestIsAHiddenRowNamedByABlob)
{
    WriteSchoolDb(path);
    auto db = Open(path);
    // Set twice to show that the second digest replaces the first and does not add a row.
    db->setPasswordDigest({0xDE, 0xAD});
    db->setPasswordDigest({0xBE, 0xEF});
    // The row has kind 0 and a blob as its name. Connect accepts this, although a blob as the name
    // of a student column, kind 1, is refused with reason 4.
    EXPECT_EQ(
        Shell(path, "select _type_,hex(_name_),_v_type_,hex(_v_value_),_flag_ from File where _type_=0"),
        "0|000A00|0|BEEF|0");
    // The hidden row is no file value and does not disturb the next connect.
    EXPECT_EQ(Open(path)->getSchema()->fileValues.size(), 3u);
}

TEST_F(SqliteDbTest, ThePhoneCopyIsOneCommittedStateWhileAnotherProcessWrites)
{
    // The grades start out equal, so the check for a single distinct grade holds even for a copy
    // made before the first transaction.
    WriteSchoolDb(path, "update Subjects set Grade=0");
    auto db = Open(path);
    // Another process, the sqlite3 shell, runs transactions that each set all grades to their
    // number and replace a picture, waiting for the reader's lock as a writer with a busy
    // timeout does.
    const std::string script = dir / "writer.sql";
    {
        // The block closes the stream, so the script is complete on disk before the writer starts.
        std::ofstream out(script);
        out << ".timeout 5000\nPRAGMA synchronous=OFF;\n";
        // The pictures P0 to P49 are replaced in turn with 8000 new random bytes, so that the
        // transactions change many pages and not just the one with the grades.
        for (int n = 1; n <= 2000; ++n)
            out << "begin immediate;update Subjects set Grade=" << n
                << ";insert or replace into Images values('P" << n % 50
                << "',null,randomblob(8000));commit;\n";
    }
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0)
    {
        // The "exec" in the command makes the shell become sqlite3, so waitpid below watches the
        // writer itself and gets its exit status.
        execlp("sh", "sh", "-c", ("exec sqlite3 '" + path + "' < '" + script + "' >/dev/null 2>&1").c_str(),
               static_cast<char*>(nullptr));
        // Reached only if sh could not be started. _exit leaves without the test program's exit
        // handlers and buffered output, which belong to the parent.
        _exit(127);
    }
    int copies = 0, locked = 0, midway = 0;
    int status = 0;
    pid_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // With WNOHANG the result is 0 as long as the writer runs, so copies are made until it ends or
    // 60 seconds have passed.
    while ((done = waitpid(writer, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
    {
        // A new file for each round, closed before copyFile writes to its path.
        TempFile copy;
        copy.create(dir.path(), "db");
        copy.close();
        try
        {
            db->copyFile(copy.path());
        }
        catch (const SqliteDb::SqliteError& e)
        {
            // Meeting the writer's lock is a normal outcome here and is counted; another error
            // text fails the test.
            EXPECT_THAT(e.what(), HasSubstr("locked"));
            ++locked;
            continue;
        }
        ++copies;
        ASSERT_EQ(Shell(copy.path(), "PRAGMA integrity_check"), "ok");
        // All grades come from the same transaction.
        ASSERT_EQ(Shell(copy.path(), "select count(distinct coalesce(Grade,-1)) from Subjects"), "1");
        const int grade = std::stoi(Shell(copy.path(), "select Grade from Subjects limit 1"));
        // A grade from 1 to 1999 shows that the copy was made between the first and the last
        // commit. Without such a copy the test would prove nothing about writing at the same time.
        midway += grade > 0 && grade < 2000;
        // The pause leaves the writer time in which no reader holds a lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Zero means that the time limit ended the loop. The writer is then waited for, so that the
    // checks below see its final state.
    if (done == 0)
        done = waitpid(writer, &status, 0);
    ASSERT_EQ(done, writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GT(copies, 0) << locked << " copies met the writer's lock";
    EXPECT_GT(midway, 0) << "no copy was made while the writer ran";
    EXPECT_EQ(Shell(path, "PRAGMA integrity_check"), "ok");
    // The last transaction sets 2000, so the copying has not made the writer lose its final
    // commit.
    EXPECT_EQ(Shell(path, "select group_concat(distinct Grade) from Subjects"), "2000");
}

TEST_F(SqliteDbTest, APhoneCopyOfAWalDatabaseGoesThroughTheBackup)
{
    WriteSchoolDb(path, "pragma journal_mode=wal");
    auto db = Open(path);
    // The connection stays open, so this change can still lie in the log beside the database file.
    // Copying the main file alone could miss it, and the copy has to contain it.
    db->updateFileValues({variant::CyInt(7), variant::Str("In the log"), variant::Int(1)});
    const std::string copy = dir / "copy.db";
    db->copyFile(copy);
    EXPECT_EQ(Shell(copy, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Shell(copy, "select _v_value_ from File where _name_='School'"), "In the log");
    // An existing link is never followed.
    ASSERT_EQ(::symlink(path.c_str(), (dir / "link.db").c_str()), 0);
    // This database is not in WAL mode, so the refusal is tested on the other way of copying. The
    // link leads to school.db, whose content must be the same afterwards.
    WriteSchoolDb(dir / "plain.db");
    auto plain = Open(dir / "plain.db");
    EXPECT_THROW(plain->copyFile(dir / "link.db"), Db::Error);
    EXPECT_EQ(Shell(path, "select _v_value_ from File where _name_='School'"), "In the log");
}

TEST_F(SqliteDbTest, APictureFileCountsAsSharedOnlyWhenAnotherExistingStudentNamesIt)
{
    // S3 names S1's file in another spelling; a deleted student's row still names 1002.jpg.
    WriteSchoolDb(path, "insert into Images values('S3','1001.JPG',null);"
                        "insert into Images values('gone','1002.jpg',null);");
    auto db = Open(path);
    // `except` is the key of the student whose own use of the file does not count; an empty key
    // leaves nobody out.
    struct Case
    {
        const char* file;
        const char* except;
        bool shared;
    };
    // With S1 left out, "1001.jpg" is still shared through S3's "1001.JPG". With S2 left out,
    // "1002.jpg" is named just by the row "gone", which has no student, so it is not shared. With
    // nobody left out, S2 itself makes it shared.
    const Case cases[] = {
        {"1001.jpg", "S1", true}, {"1001.jpg", "S3", true}, {"1002.jpg", "S2", false},
        {"1002.jpg", "", true},   {"1003.jpg", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " except " + c.except);
        EXPECT_EQ(db->imageFileNamedByOther(c.file, c.except), c.shared);
        // The walk over every student that other back ends use agrees.
        EXPECT_EQ(db->Db::imageFileNamedByOther(c.file, c.except), c.shared);
    }
}
