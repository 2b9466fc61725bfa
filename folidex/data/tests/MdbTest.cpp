// The Access-format school database: fixtures written by the tests' own Jet 4 writer and read
// back first by mdbtools' command-line tools, then by the viewer's reader (values and picture
// names in index order), each structure error from one named change, every change refused
// with the read-only error and the file untouched, files that are not Access databases or are
// cut short refused with a clear error, and the start-up's choice of "school.mdb".
#include "SchoolFiles.h"
#include "support/SchoolMdb.h"

#include "folidex/data/DbInterface.h"
#include "folidex/data/Mdb.h"
#include "folidex/data/SqliteDb.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace fxtest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The output of a command; empty when it cannot run.
std::string Output(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return std::string();
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

bool HaveMdbTools()
{
    return std::system("command -v mdb-export >/dev/null 2>&1") == 0;
}

std::shared_ptr<Mdb> Open(const std::string& path)
{
    auto db = std::make_shared<Mdb>();
    db->connect(path.c_str(), true);
    return db;
}

struct Collected : Db::FoldersQuery_Callback, Db::SubjectsQuery_Callback
{
    struct Row
    {
        std::string key, parent, name;
        VariantList values;
    };
    void onFolder(const std::string& key, std::string& parent, std::string& name,
                  VariantList& values) override
    {
        folders.push_back({key, parent, name, values});
    }
    void onSubject(const std::string& key, std::string& folder, VariantList& values) override
    {
        subjects.push_back({key, folder, std::string(), values});
    }
    std::vector<Row> folders, subjects;
};

std::vector<std::string> SubjectKeys(Db& db, const std::string* folder)
{
    Collected rows;
    db.newSubjectsQuery()->query(folder, rows);
    std::vector<std::string> keys;
    for (const auto& row : rows.subjects)
        keys.push_back(row.key);
    return keys;
}

class MdbTest : public ::testing::Test
{
protected:
    void write(const std::vector<jet::Table>& tables = SchoolMdbTables()) { jet::WriteJetFile(path, tables); }
    ScratchFolder dir;
    std::string path = dir / "school.mdb";
};
} // namespace

TEST_F(MdbTest, MdbtoolsReadTheFixtureAsWritten)
{
    if (!HaveMdbTools())
        GTEST_SKIP() << "mdbtools is not installed";
    write();
    EXPECT_EQ(Output("mdb-tables -1 '" + path + "'"), "File\nFolders\nSubjects\n");
    const std::string schema = Output("mdb-schema '" + path + "' mysql");
    EXPECT_THAT(schema, HasSubstr("`Kind`\t\t\tsmallint NOT NULL"));
    EXPECT_THAT(schema, HasSubstr("`Number`\t\t\tint,"));
    EXPECT_THAT(schema, HasSubstr("`Parent`\t\t\tvarchar (255),"));
    EXPECT_THAT(schema, HasSubstr("ADD INDEX `_type_name_` (`Kind`, `Name`)"));
    EXPECT_THAT(schema, HasSubstr("ALTER TABLE `Folders` ADD INDEX `_key_` (`Key`)"));
    EXPECT_THAT(schema, HasSubstr("ALTER TABLE `Subjects` ADD INDEX `_folder_` (`Folder`)"));
    // The zero-length property: "not empty" checks only for the texts that refuse "".
    const std::string checks = Output("mdb-schema --not-empty -T Folders '" + path + "' postgres");
    EXPECT_THAT(checks, HasSubstr("ADD CHECK (\"parent\" <>'')"));
    EXPECT_THAT(checks, Not(HasSubstr("ADD CHECK (\"teacher\" <>'')")));
    EXPECT_EQ(
        Output("mdb-export -T '%Y-%m-%d %H:%M' '" + path + "' Subjects"),
        "Key,Folder,Picture,Last,First,ID,Grade,Height,Born,Fee,Paid,Photo\n"
        "\"S4\",\"R2\",\"1004.JPG\",\"Dunn\",\"Di\",\"1004\",3,,,,0,\n"
        "\"S2\",\"R1\",\"1002.jpg\",\"Baker\",\"Bob\",\"1002\",2,1.25,\"2009-07-07 "
        "12:00\",-0.0005,0,\"b.jpg\"\n"
        "\"S3\",,,\"Cole\",\"Cy\",\"1003\",,2,,,0,\n"
        "\"S1\",\"R1\",\"1001.jpg\",\"Adams\",\"Ann\",\"1001\",1,1.5,\"1899-12-30 00:00\",12345.6789,1,\n");
    const std::string file = Output("mdb-export '" + path + "' File");
    EXPECT_THAT(file, HasSubstr("0,\"version\",4,,2452850,,,,0\n"));
    EXPECT_THAT(file, HasSubstr("5,\"budget\",7,,,,,123.4500,0\n"));
    EXPECT_EQ(Output("mdb-export '" + path + "' Folders"),
              "Key,Parent,Name,Teacher,Size\n\"G1\",,\"Grade 1\",,\n\"R1\",\"G1\",\"Room 1\",\"Ms Lee\",30\n"
              "\"R2\",\"G1\",\"Room 2\",,-5\n");
}

TEST_F(MdbTest, AGoodFileReadsAsWrittenInIndexOrder)
{
    write();
    auto db = Open(path);
    const auto schema = db->getSchema();
    ASSERT_TRUE(schema);
    EXPECT_EQ(schema->version, 2452850);

    // File values in the order of the index on kind and name (case ignored), typed by the field
    // that holds them; the kind 6 row marks "School".
    const std::vector<std::tuple<std::string, variant_type, int>> fileValues = {
        {"budget", vt_cy, 0},    {"Founded", vt_date, 0}, {"Open", vt_bool, 0},
        {"Ratio", vt_double, 0}, {"School", vt_str, 8},   {"Year", vt_int, 0}};
    ASSERT_EQ(schema->fileValues.size(), fileValues.size());
    for (size_t i = 0; i < fileValues.size(); ++i)
    {
        EXPECT_EQ(schema->fileValues[i].name, std::get<0>(fileValues[i]));
        EXPECT_EQ(schema->fileValues[i].type, std::get<1>(fileValues[i])) << i;
        EXPECT_EQ(schema->fileValues[i].flag, std::get<2>(fileValues[i])) << i;
    }
    EXPECT_EQ(*db->newFileValuesQuery()->query(),
              (VariantList{variant::CyInt(1234500), variant::Date(1 + 15018), variant::Bool(true),
                           variant::Double(0.25), variant::Str("Lincoln"), variant::Int(2026)}));

    // Roles from kind 1, flag 8 from kind 2, which wins over the role of "Photo".
    const std::vector<std::tuple<std::string, variant_type, int>> subjectColumns = {
        {"Last", vt_str, 4},  {"First", vt_str, 2},     {"ID", vt_str, 6},
        {"Grade", vt_int, 0}, {"Height", vt_double, 0}, {"Born", vt_date, 5},
        {"Fee", vt_cy, 0},    {"Paid", vt_bool, 0},     {"Photo", vt_str, 8}};
    ASSERT_EQ(schema->subjectColumns.size(), subjectColumns.size());
    for (size_t i = 0; i < subjectColumns.size(); ++i)
    {
        EXPECT_EQ(schema->subjectColumns[i].name, std::get<0>(subjectColumns[i]));
        EXPECT_EQ(schema->subjectColumns[i].type, std::get<1>(subjectColumns[i])) << i;
        EXPECT_EQ(schema->subjectColumns[i].flag, std::get<2>(subjectColumns[i])) << i;
    }
    EXPECT_EQ(schema->idColumn, "ID");
    EXPECT_EQ(schema->firstNameColumn, "First");
    EXPECT_EQ(schema->lastNameColumn, "Last");
    EXPECT_EQ(schema->nameColumn, "");
    ASSERT_EQ(schema->folderColumns.size(), 2u);
    EXPECT_EQ(schema->folderColumns[0].flag, 8);
    EXPECT_EQ(schema->folderColumns[1].type, vt_int);

    Collected rows;
    db->newFoldersQuery()->query(rows);
    ASSERT_EQ(rows.folders.size(), 3u);
    EXPECT_EQ(rows.folders[0].key, "G1");
    EXPECT_EQ(rows.folders[0].parent, "");
    EXPECT_EQ(rows.folders[0].values, (VariantList{variant::Null(), variant::Null()}));
    EXPECT_EQ(rows.folders[1].parent, "G1");
    EXPECT_EQ(rows.folders[1].name, "Room 1");
    EXPECT_EQ(rows.folders[1].values, (VariantList{variant::Str("Ms Lee"), variant::Int(30)}));
    EXPECT_EQ(rows.folders[2].values, (VariantList{variant::Str(""), variant::Int(-5)}));

    db->newSubjectsQuery()->query(nullptr, rows);
    ASSERT_EQ(rows.subjects.size(), 4u);
    EXPECT_EQ(rows.subjects[3].key, "S1");
    EXPECT_EQ(rows.subjects[3].values,
              (VariantList{variant::Str("Adams"), variant::Str("Ann"), variant::Str("1001"), variant::Int(1),
                           variant::Double(1.5), variant::Date(15018), variant::CyInt(123456789),
                           variant::Bool(true), variant::Str("")}));
    EXPECT_EQ(rows.subjects[1].values[5], variant::Date(40001.5 + 15018));
    EXPECT_EQ(rows.subjects[1].values[6], variant::CyInt(-5));
    EXPECT_EQ(rows.subjects[2].parent, "");
    EXPECT_EQ(rows.subjects[2].values[3], variant::Null());

    // A class's students in the folder index's order; a lookup that finds another spelling of
    // the key stops at once, as the folder must match exactly.
    const std::string room = "R1", none, unknown = "R9", lower = "r1";
    EXPECT_EQ(SubjectKeys(*db, nullptr), (std::vector<std::string>{"S4", "S2", "S3", "S1"}));
    EXPECT_EQ(SubjectKeys(*db, &room), (std::vector<std::string>{"S2", "S1"}));
    EXPECT_EQ(SubjectKeys(*db, &none), (std::vector<std::string>{"S3"}));
    EXPECT_EQ(SubjectKeys(*db, &unknown), (std::vector<std::string>{}));
    EXPECT_EQ(SubjectKeys(*db, &lower), (std::vector<std::string>{}));

    const Db::SubjectImage picture = db->queryImage("S4");
    EXPECT_EQ(picture.kind, 1);
    EXPECT_EQ(picture.fileName, "1004.JPG");
    EXPECT_EQ(db->queryImage("S3").kind, 0);
    EXPECT_EQ(db->queryImage("S9").kind, 0);
}

TEST_F(MdbTest, TheAccessLayerShowsTheClassesAndStudentsAndRefusesAnEdit)
{
    write();
    auto db = Open(path);
    DbInterface access(*db, dir / "images", dir / "templates", dir / "graphics");
    ASSERT_TRUE(access.queryFolders());
    ASSERT_EQ(access.folders()->size(), 3u);
    EXPECT_EQ(access.folders()->at("R2").name, "Room 2");
    EXPECT_EQ(access.folders()->at("R2").parent, "G1");
    ASSERT_TRUE(access.querySubjects("R1"));
    ASSERT_EQ(access.subjects()->size(), 2u);
    EXPECT_EQ(access.subjects()->at("S2").values[0], variant::Str("Baker"));
    EXPECT_EQ(access.queryImage("S2").fileName, "1002.jpg");
    const VariantList values(access.subjectColumns().size(), variant::Str("x"));
    try
    {
        access.updateSubject("S2", nullptr, nullptr, &values);
        ADD_FAILURE() << "the edit was taken";
    }
    catch (const Db::Error& e)
    {
        EXPECT_STREQ(e.what(), "Cannot update. Database or object is read-only.");
    }
    ASSERT_TRUE(access.querySubjects("R1"));
    EXPECT_EQ(access.subjects()->at("S2").values[0], variant::Str("Baker"));
}

TEST_F(MdbTest, PropertiesKeptOnLongValuePagesAreRead)
{
    // Without the properties every field would count as not required, and the required keys
    // would fail the layout check.
    jet::WriteJetFile(path, SchoolMdbTables(), {true});
    if (HaveMdbTools())
    {
        EXPECT_THAT(Output("mdb-schema -T Folders '" + path + "' mysql"),
                    HasSubstr("`Key`\t\t\tvarchar (255) NOT NULL"));
    }
    auto db = Open(path);
    EXPECT_EQ(db->getSchema()->subjectColumns.size(), 9u);

    auto tables = SchoolMdbTables();
    TableNamed(tables, "Subjects").columns[4].allowZeroLength = false;
    jet::WriteJetFile(path, tables, {true});
    try
    {
        Open(path);
        ADD_FAILURE() << "connected";
    }
    catch (const Mdb::BadDbStructureError& e)
    {
        EXPECT_EQ(e.number(), 1);
    }
}

TEST_F(MdbTest, ManyRowsOverSeveralPagesComeInKeyOrder)
{
    auto tables = SchoolMdbTables();
    jet::Table& subjects = TableNamed(tables, "Subjects");
    subjects.rows.clear();
    // 600 students spread over several data pages, stored in reverse key order.
    for (int i = 599; i >= 0; --i)
    {
        char key[8];
        std::snprintf(key, sizeof key, "K%03d", i);
        subjects.rows.push_back({std::string(key), i % 2 ? jet::Value("R1"s) : jet::Value(),
                                 std::string(key) + ".jpg", "Name " + std::to_string(i), jet::Value(),
                                 jet::Value(), int64_t(i), jet::Value(), jet::Value(), jet::Value(),
                                 i % 3 == 0, jet::Value()});
    }
    write(tables);
    auto db = Open(path);
    Collected rows;
    const std::string room = "R1";
    db->newSubjectsQuery()->query(&room, rows);
    ASSERT_EQ(rows.subjects.size(), 300u);
    EXPECT_EQ(rows.subjects.front().key, "K599");
    EXPECT_EQ(rows.subjects.front().values[3], variant::Int(599));
    EXPECT_EQ(rows.subjects.back().key, "K001");
    EXPECT_EQ(db->queryImage("K123").fileName, "K123.jpg");
    EXPECT_EQ(SubjectKeys(*db, nullptr).size(), 600u);
}

namespace
{
using Change = std::function<void(std::vector<jet::Table>&)>;

jet::Row& FileRow(std::vector<jet::Table>& t, const std::string& name)
{
    for (jet::Row& row : TableNamed(t, "File").rows)
        if (std::get<std::string>(row[1]) == name)
            return row;
    throw std::invalid_argument(name);
}

void AddFileRow(std::vector<jet::Table>& t, int64_t kind, const std::string& name, int64_t field,
                jet::Value value)
{
    jet::Row row = {kind,         name,         field,        jet::Value(), jet::Value(),
                    jet::Value(), jet::Value(), jet::Value(), false};
    row[size_t(field)] = std::move(value);
    TableNamed(t, "File").rows.push_back(row);
}

void AddColumn(jet::Table& table, jet::Column column)
{
    table.columns.push_back(std::move(column));
    for (jet::Row& row : table.rows)
        row.push_back(table.columns.back().type == jet::Bool ? jet::Value(false) : jet::Value());
}

void DropTable(std::vector<jet::Table>& t, const std::string& name)
{
    t.erase(std::remove_if(t.begin(), t.end(), [&name](const jet::Table& x) { return x.name == name; }),
            t.end());
}

void Narrow(jet::Table& table)
{
    table.columns.resize(2);
    table.indexes.clear();
    for (jet::Row& row : table.rows)
        row.resize(2);
}

struct StructureCase
{
    const char* change;
    Change apply;
    int number; // 0: "Database structure not recognized"
};
} // namespace

TEST_F(MdbTest, EachLayoutFaultIsRefusedAtConnect)
{
    using namespace jet;
    const StructureCase cases[] = {
        {"no File table", [](auto& t) { DropTable(t, "File"); }, 0},
        {"no version row", [](auto& t) { std::get<std::string>(FileRow(t, "version")[1]) = "versions"; }, 0},
        {"version in the text field",
         [](auto& t)
         {
             auto& row = FileRow(t, "version");
             row[2] = int64_t(3), row[3] = "2452850"s, row[4] = Value();
         },
         0},
        {"the current format number", [](auto& t) { FileRow(t, "version")[4] = int64_t(2456229); }, 0},
        {"no index _type_name_", [](auto& t) { TableNamed(t, "File").indexes[0].name = "type_name"; }, 0},
        {"File's Double field is Single", [](auto& t) { TableNamed(t, "File").columns[5].type = Single; }, 1},
        {"File's text value refuses \"\"",
         [](auto& t) { TableNamed(t, "File").columns[3].allowZeroLength = false; }, 1},
        {"a folder column of type Integer",
         [](auto& t) { TableNamed(t, "Folders").columns[4].type = Integer; }, 1},
        {"a folder column of type Memo", [](auto& t) { TableNamed(t, "Folders").columns[3].type = Memo; }, 1},
        {"a folder column of type Byte", [](auto& t) { TableNamed(t, "Folders").columns[4].type = Byte; }, 1},
        {"a folder text column refusing \"\"",
         [](auto& t) { TableNamed(t, "Folders").columns[3].allowZeroLength = false; }, 1},
        {"a required subject column", [](auto& t) { TableNamed(t, "Subjects").columns[6].required = true; },
         1},
        {"a folder key that is not required",
         [](auto& t) { TableNamed(t, "Folders").columns[0].required = false; }, 1},
        {"a required subject folder", [](auto& t) { TableNamed(t, "Subjects").columns[1].required = true; },
         1},
        {"File with 10 fields",
         [](auto& t) {
             AddColumn(TableNamed(t, "File"), {"Extra", Long});
         },
         5},
        {"a kind 0 row other than version", [](auto& t) { AddFileRow(t, 0, "codepage", 4, int64_t(1252)); },
         6},
        {"a role of 9", [](auto& t) { FileRow(t, "First")[4] = int64_t(9); }, 7},
        {"a role held as text",
         [](auto& t)
         {
             auto& row = FileRow(t, "First");
             row[2] = int64_t(3), row[3] = "2"s, row[4] = Value();
         },
         7},
        {"a flag row of 2", [](auto& t) { FileRow(t, "Teacher")[4] = int64_t(2); }, 8},
        {"a File row of kind 3", [](auto& t) { AddFileRow(t, 3, "Old", 4, int64_t(1)); }, 10},
        {"a value field number of 9", [](auto& t) { FileRow(t, "Year")[2] = int64_t(9); }, 10},
        {"no Folders table", [](auto& t) { DropTable(t, "Folders"); }, 11},
        {"Folders of 2 fields", [](auto& t) { Narrow(TableNamed(t, "Folders")); }, 12},
        {"no Subjects table", [](auto& t) { DropTable(t, "Subjects"); }, 15},
        {"Subjects of 2 fields", [](auto& t) { Narrow(TableNamed(t, "Subjects")); }, 16},
    };
    for (const StructureCase& c : cases)
    {
        SCOPED_TRACE(c.change);
        auto tables = SchoolMdbTables();
        c.apply(tables);
        write(tables);
        auto db = std::make_shared<Mdb>();
        try
        {
            db->connect(path.c_str(), true);
            ADD_FAILURE() << "connected";
        }
        catch (const Mdb::BadDbStructureError& e)
        {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_STREQ(e.what(), "Database structure is invalid");
        }
        catch (const Db::NotVeltraneDatabaseError& e)
        {
            EXPECT_EQ(c.number, 0) << e.what();
        }
        EXPECT_FALSE(db->getSchema());
    }
}

TEST_F(MdbTest, RowsAgainstTheLayoutFailTheQueryThatReadsThem)
{
    struct QueryCase
    {
        const char* change;
        Change apply;
        std::function<void(Mdb&)> query;
        int number;
    };
    const std::string room = "R1";
    const QueryCase cases[] = {
        {"a folder without a key", [](auto& t) { TableNamed(t, "Folders").rows[1][0] = jet::Value(); },
         [](Mdb& db)
         {
             Collected rows;
             db.newFoldersQuery()->query(rows);
         },
         14},
        {"a subject without a key", [](auto& t) { TableNamed(t, "Subjects").rows[1][0] = jet::Value(); },
         [&room](Mdb& db)
         {
             Collected rows;
             db.newSubjectsQuery()->query(&room, rows);
         },
         18},
        {"no index _folder_", [](auto& t) { TableNamed(t, "Subjects").indexes.pop_back(); },
         [&room](Mdb& db)
         {
             Collected rows;
             db.newSubjectsQuery()->query(&room, rows);
         },
         2},
        {"no index _key_ on Subjects",
         [](auto& t) { TableNamed(t, "Subjects").indexes.erase(TableNamed(t, "Subjects").indexes.begin()); },
         [](Mdb& db) { db.queryImage("S1"); }, 2},
    };
    for (const QueryCase& c : cases)
    {
        SCOPED_TRACE(c.change);
        auto tables = SchoolMdbTables();
        c.apply(tables);
        write(tables);
        auto db = Open(path);
        try
        {
            c.query(*db);
            ADD_FAILURE() << "no error";
        }
        catch (const Mdb::BadDbStructureError& e)
        {
            EXPECT_EQ(e.number(), c.number);
        }
    }
}

TEST_F(MdbTest, EveryChangeIsRefusedAndTheFileStaysAsItWas)
{
    write();
    const std::string before = Bytes(path);
    auto db = Open(path);
    const VariantList two = {variant::Str("a"), variant::Int(1)};
    const std::string folder = "R1", name = "Room 9";
    const Db::SubjectImage picture("new.jpg");
    std::string key = "unchanged";
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"updateFileValues", [&] { db->updateFileValues(*db->newFileValuesQuery()->query()); }},
        {"insertSubject", [&] { db->insertSubject(key, &folder, &picture, nullptr); }},
        {"updateSubject", [&] { db->updateSubject("S1", &folder, nullptr, nullptr); }},
        {"updateImage", [&] { db->updateImage("S1", picture); }},
        {"deleteSubject", [&] { db->deleteSubject("S2"); }},
        {"insertFolder", [&] { db->insertFolder(key, &folder, &name, &two); }},
        {"updateFolder", [&] { db->updateFolder("R1", nullptr, &name, nullptr); }},
        {"deleteFolder", [&] { db->deleteFolder("G1"); }},
    };
    for (const auto& [operation, write] : writes)
    {
        SCOPED_TRACE(operation);
        try
        {
            write();
            ADD_FAILURE() << "no error";
        }
        catch (const Mdb::DaoError& e)
        {
            EXPECT_EQ(e.hresult(), Mdb::kReadOnly);
            EXPECT_STREQ(e.what(), "Cannot update. Database or object is read-only.");
        }
    }
    EXPECT_EQ(key, "unchanged");

    // What is checked before the row is touched.
    const Db::SubjectImage blob("x.jpg", 3, std::make_shared<const std::vector<uint8_t>>(3, 0));
    try
    {
        db->insertSubject(key, nullptr, &blob, nullptr);
        ADD_FAILURE() << "a blob was taken";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "MDB format does not support image blobs");
    }
    try
    {
        db->updateFolder("", nullptr, &name, nullptr);
        ADD_FAILURE() << "an empty key was taken";
    }
    catch (const Mdb::DaoError& e)
    {
        EXPECT_EQ(e.hresult(), Mdb::kInvalidArgument);
        EXPECT_STREQ(e.what(), "The parameter is incorrect.");
    }
    EXPECT_THROW(db->updateSubject("S9", &folder, nullptr, nullptr), Db::SubjectNotFoundError);
    EXPECT_THROW(db->updateFolder("X9", nullptr, &name, nullptr), Db::FolderNotFoundError);
    EXPECT_FALSE(db->deleteSubject("S9"));
    EXPECT_FALSE(db->deleteFolder("X9"));
    EXPECT_THROW(db->updateFileValues(VariantList(7)), Db::BadFieldValueCount);
    EXPECT_EQ(Bytes(path), before);
}

TEST_F(MdbTest, FilesThatAreNoAccessDatabaseOrAreCutShortGiveAClearError)
{
    write();
    const std::string good = Bytes(path);
    WriteSchoolDb(dir / "school.db");
    struct BadFile
    {
        const char* what;
        std::string bytes;
        uint32_t hresult;
        const char* text;
    };
    const BadFile cases[] = {
        {"a text file", "name,class\nAnn,1\n", Mdb::kUnrecognizedFormat, "Unrecognized database format '"},
        {"a SQLite school database", Bytes(dir / "school.db"), Mdb::kUnrecognizedFormat,
         "Unrecognized database format '"},
        {"an empty file", "", Mdb::kUnrecognizedFormat, "Unrecognized database format '"},
        {"the first 100 bytes", good.substr(0, 100), Mdb::kCorrupt, "or the file may be corrupt."},
        {"cut inside a page", good.substr(0, 4096 * 7 + 1000), Mdb::kCorrupt, "or the file may be corrupt."},
        {"the table definitions cut off", good.substr(0, 4096 * 5), Mdb::kCorrupt,
         "or the file may be corrupt."},
        {"the last data page cut off", good.substr(0, good.size() - 4096), Mdb::kCorrupt,
         "or the file may be corrupt."},
    };
    for (const BadFile& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        auto db = std::make_shared<Mdb>();
        try
        {
            db->connect(path.c_str(), true);
            ADD_FAILURE() << "connected";
        }
        catch (const Mdb::DaoError& e)
        {
            EXPECT_EQ(e.hresult(), c.hresult);
            EXPECT_THAT(e.what(), HasSubstr(c.text));
        }
        EXPECT_FALSE(db->getSchema());
    }
    auto db = std::make_shared<Mdb>();
    EXPECT_THROW(db->connect((dir / "missing.mdb").c_str(), true), Db::DatabaseNotFoundError);
}

TEST_F(MdbTest, ConnectingAndClosing)
{
    write();
    auto db = std::make_shared<Mdb>();
    EXPECT_FALSE(db->getSchema());
    db->connect(path.c_str(), true);
    try
    {
        db->connect(path.c_str(), true);
        ADD_FAILURE() << "connected twice";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Database already connected");
    }
    EXPECT_TRUE(db->getSchema());
    db->close();
    EXPECT_FALSE(db->getSchema());
    // An Access database offers no phone copy.
    EXPECT_EQ(dynamic_cast<ICopySqliteDbFile*>(static_cast<Db*>(db.get())), nullptr);
}

TEST(MdbErrorTest, TheTextOfAnEngineError)
{
    const std::vector<std::tuple<uint32_t, std::vector<std::string>, std::string>> cases = {
        {0x800A0BC0u, {}, "DAO error 800A0BC0"},
        {0x800A0BC0u, {"first", "Couldn't lock table."}, "Couldn't lock table."},
        {0x80040005u, {}, "DAO error 80040005"},
        {0x80070057u, {}, "The parameter is incorrect."},
        {1804u, {}, "The specified datatype is invalid."},
        {0x80030002u, {}, "DAO error 80030002"},
    };
    for (const auto& [code, errors, text] : cases)
        EXPECT_EQ(Mdb::DaoError(code, errors).what(), text) << std::hex << code;
}

TEST_F(MdbTest, TheViewersOpenerConnectsReadOnly)
{
    write();
    const std::shared_ptr<Db> db = OpenAccessSchoolDatabase(path);
    ASSERT_TRUE(std::dynamic_pointer_cast<Mdb>(db));
    EXPECT_EQ(db->getSchema()->version, 2452850);
    EXPECT_EQ(SubjectKeys(*db, nullptr).size(), 4u);
    EXPECT_THROW(db->deleteSubject("S1"), Mdb::DaoError);
}

namespace
{
/// What the viewer's reader gives of a file: the file values, the classes, the students and
/// their picture names, in the reader's order.
struct Reading
{
    VariantList fileValues;
    std::vector<Collected::Row> folders, subjects;
    std::vector<std::string> pictures;
};

Reading ReadWhole(const std::string& path)
{
    auto db = Open(path);
    Reading reading;
    reading.fileValues = *db->newFileValuesQuery()->query();
    Collected rows;
    db->newFoldersQuery()->query(rows);
    db->newSubjectsQuery()->query(nullptr, rows);
    reading.folders = rows.folders;
    reading.subjects = rows.subjects;
    for (const auto& subject : rows.subjects)
        reading.pictures.push_back(db->queryImage(subject.key).fileName);
    return reading;
}

void ExpectSameReading(const Reading& a, const Reading& b)
{
    EXPECT_EQ(a.fileValues, b.fileValues);
    ASSERT_EQ(a.folders.size(), b.folders.size());
    ASSERT_EQ(a.subjects.size(), b.subjects.size());
    for (size_t i = 0; i < a.folders.size(); ++i)
    {
        EXPECT_EQ(a.folders[i].key, b.folders[i].key);
        EXPECT_EQ(a.folders[i].parent, b.folders[i].parent);
        EXPECT_EQ(a.folders[i].name, b.folders[i].name);
        EXPECT_EQ(a.folders[i].values, b.folders[i].values) << a.folders[i].key;
    }
    for (size_t i = 0; i < a.subjects.size(); ++i)
    {
        EXPECT_EQ(a.subjects[i].key, b.subjects[i].key);
        EXPECT_EQ(a.subjects[i].parent, b.subjects[i].parent);
        EXPECT_EQ(a.subjects[i].values, b.subjects[i].values) << a.subjects[i].key;
    }
    EXPECT_EQ(a.pictures, b.pictures);
}

/// The school tables with texts beyond ASCII, as the code page of a Jet 3 file holds them.
std::vector<jet::Table> AccentedTables()
{
    std::vector<jet::Table> tables = SchoolMdbTables();
    TableNamed(tables, "Folders").rows[1][3] = "Mme Lefèvre"s;
    TableNamed(tables, "Subjects").rows[0][4] = "Zoë"s;
    TableNamed(tables, "Subjects").rows[3][3] = "Ådams"s;
    return tables;
}
} // namespace

TEST_F(MdbTest, AJet3FileReadsAsItsJet4TwinInTheViewerAndInMdbtools)
{
    const std::vector<jet::Table> tables = AccentedTables();
    const std::string jet4 = dir / "jet4.mdb";
    jet::WriteJetFile(jet4, tables);
    jet::Options options;
    options.version = jet::Version::Jet3;
    jet::WriteJetFile(path, tables, options);
    EXPECT_EQ(std::filesystem::file_size(path) % 2048, 0u);

    const Reading twin = ReadWhole(jet4), older = ReadWhole(path);
    ExpectSameReading(older, twin);
    ASSERT_EQ(older.subjects.size(), 4u);
    EXPECT_EQ(older.subjects[0].values[1], variant::Str("Zoë"));
    EXPECT_EQ(older.subjects[3].values[0], variant::Str("Ådams"));
    EXPECT_EQ(older.folders[1].values[0], variant::Str("Mme Lefèvre"));

    if (!HaveMdbTools())
        GTEST_SKIP() << "mdbtools is not installed";
    EXPECT_EQ(Output("mdb-ver '" + path + "'"), "JET3\n");
    EXPECT_EQ(Output("mdb-tables -1 '" + path + "'"), "File\nFolders\nSubjects\n");
    for (const char* table : {"File", "Folders", "Subjects"})
    {
        SCOPED_TRACE(table);
        const std::string exported = Output("mdb-export '" + path + "' " + table);
        EXPECT_FALSE(exported.empty());
        EXPECT_EQ(exported, Output("mdb-export '" + jet4 + "' " + table));
        // The column properties, which mdb-prop finds through the catalog's own row.
        const std::string properties = Output("mdb-prop '" + path + "' " + table);
        EXPECT_THAT(properties, HasSubstr("Required"));
        EXPECT_EQ(properties, Output("mdb-prop '" + jet4 + "' " + table));
    }
    EXPECT_THAT(Output("mdb-export '" + path + "' Subjects"),
                HasSubstr("\"S4\",\"R2\",\"1004.JPG\",\"Dunn\",\"Zoë\""));
    // The same schema, but that mdbtools sees the unique keys of the Jet 3 file (it does not
    // read that flag of the Jet 4 writer's indexes).
    std::string schema = Output("mdb-schema '" + path + "' mysql");
    EXPECT_THAT(schema, HasSubstr("ALTER TABLE `Subjects` ADD UNIQUE INDEX `_key_` (`Key`);"));
    for (size_t at; (at = schema.find("UNIQUE ")) != std::string::npos;)
        schema.erase(at, 7);
    EXPECT_EQ(schema, Output("mdb-schema '" + jet4 + "' mysql"));
}

TEST_F(MdbTest, AJet3FileOfAnotherCodePageIsReadInIt)
{
    std::vector<jet::Table> tables = SchoolMdbTables();
    TableNamed(tables, "Subjects").rows[1][3] = "Борисов"s;
    jet::Options options;
    options.version = jet::Version::Jet3;
    options.codePage = 1251;
    jet::WriteJetFile(path, tables, options);
    const Reading reading = ReadWhole(path);
    ASSERT_EQ(reading.subjects.size(), 4u);
    EXPECT_EQ(reading.subjects[1].key, "S2");
    EXPECT_EQ(reading.subjects[1].values[0], variant::Str("Борисов"));
    if (!HaveMdbTools())
        GTEST_SKIP() << "mdbtools is not installed";
    EXPECT_THAT(Output("MDB_JET3_CHARSET=CP1251 mdb-export '" + path + "' Subjects"),
                HasSubstr("\"Борисов\""));
}

TEST_F(MdbTest, ARowMovedToAnotherPageIsReadThroughItsPointer)
{
    const std::vector<jet::Table> tables = AccentedTables();
    for (const jet::Version version : {jet::Version::Jet4, jet::Version::Jet3})
        for (const bool marked : {true, false})
        {
            SCOPED_TRACE(std::string(version == jet::Version::Jet3 ? "Jet 3" : "Jet 4") +
                         (marked ? ", moved rows marked deleted where they lie" : ", unmarked"));
            jet::Options options;
            options.version = version;
            const std::string plain = dir / "plain.mdb";
            jet::WriteJetFile(plain, tables, options);
            // Rows of every table moved, the first and the last of a page among them.
            options.movedRows = {{"Subjects", 0}, {"Subjects", 2}, {"Folders", 2}, {"File", 0}, {"File", 14}};
            options.markMovedRowsDeleted = marked;
            jet::WriteJetFile(path, tables, options);
            ASSERT_NE(Bytes(path), Bytes(plain));
            ExpectSameReading(ReadWhole(path), ReadWhole(plain));
        }
}
