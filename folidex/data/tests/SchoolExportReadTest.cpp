// The school folder that the main program's export writes, read by the viewer's data layer: a
// test program makes a job and exports it through the exporter (so these tests follow the real
// writer), then the folder's settings file, database and pictures are read here.
#include "SchoolFiles.h"

#include "folidex/data/DbInterface.h"
#include "folidex/data/ExportFolder.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/data/TempFile.h"

#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

using namespace fxtest;

namespace
{
// A separator at the end of the line yields one more, empty field: getline alone would drop it, so
// "a\t\t" gives "a", "" and "". A record whose last value is empty therefore keeps its full number
// of fields. An empty line gives no fields.
std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, separator))
        fields.push_back(field);
    if (!line.empty() && line.back() == separator)
        fields.emplace_back();
    return fields;
}

// "section/key" → value of an INI file with CR LF lines.
std::map<std::string, std::string> ReadIni(const std::string& path)
{
    // Keys that stand before the first section are filed under an empty section name, and a key
    // that occurs twice keeps its last value.
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line))
    {
        // getline takes off the LF, so the CR is still there; left in place, it would hide the "]"
        // of a section line and end up in the values.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines that are neither a section nor hold a "=" are skipped. The split is at the first
        // "=", so a value may contain more of them.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else if (const size_t eq = line.find('='); eq != std::string::npos)
            values[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The export runs once for the suite and its folder is shared, while the printed manifest is
// parsed anew for each test object. Tests must leave the shared folder as it is; a test that
// writes works on a copy.
class SchoolExportReadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
#ifndef PW_SCHOOL_EXPORT_FIXTURE
        // The skip comes before s_dir is set, and a null s_dir is what makes SetUp skip the tests
        // too.
        GTEST_SKIP() << "the export's test program is not built in this tree";
#else
        s_dir = new ScratchFolder;
        // The program gets the target folder as its argument and prints to its standard output
        // what it exported. That output is the manifest the tests compare with.
        FILE* pipe = popen(
            ("'" + std::string(PW_SCHOOL_EXPORT_FIXTURE) + "' '" + (*s_dir / "out") + "'").c_str(), "r");
        ASSERT_TRUE(pipe);
        char buffer[4096];
        size_t n;
        // The output is read to its end before pclose, since a program that still has to write
        // would otherwise stall or be cut off on the pipe.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            s_manifest.append(buffer, n);
        ASSERT_EQ(pclose(pipe), 0) << s_manifest;
#endif
    }
    static void TearDownTestSuite()
    {
        // Deleting the object removes the exported folder with its files.
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (!s_dir)
            GTEST_SKIP();
        folder = *s_dir / "out/Lincoln/Folidex";
        // The manifest's final line break makes Split add an empty last line, which is skipped
        // here. Each stored record thus has at least one field, which Records relies on when it
        // reads r[0].
        for (const std::string& line : Split(s_manifest, '\n'))
            if (!line.empty())
                records.push_back(Split(line, '\t'));
    }
    // Returns the records of one kind in manifest order. Field 0 stays the kind, so the data of a
    // record starts at index 1.
    std::vector<std::vector<std::string>> Records(const char* kind) const
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& r : records)
            if (r[0] == kind)
                out.push_back(r);
        return out;
    }

    static ScratchFolder* s_dir;
    static std::string s_manifest;
    std::string folder;
    std::vector<std::vector<std::string>> records;
};
ScratchFolder* SchoolExportReadTest::s_dir = nullptr;
std::string SchoolExportReadTest::s_manifest;
} // namespace

TEST_F(SchoolExportReadTest, TheViewersSettingsFileOpensTheFreshExport)
{
    const auto ini = ReadIni(folder + "/folidex.ini");
    // An assertion rather than an expectation, because at() on the next line would throw on a
    // missing key.
    ASSERT_TRUE(ini.count("Database/Path")) << "no folidex.ini with [Database] Path";
    // The path in the settings file is taken relative to the folder that holds the file.
    const std::string database = AbsolutePath(folder + "/" + ini.at("Database/Path"));
    EXPECT_EQ(ini.at("Database/Title"), "Lincoln 2026");
    EXPECT_EQ(ini.at("Images/ImportAR"), "0.8");
    struct stat st;
    EXPECT_EQ(::stat(ResolveIgnoringCase(database, "school.db").c_str(), &st), 0);
    for (const char* sub : {"images", "templates", "graphics"})
    {
        // This stops the test on failure, as st would otherwise still hold the result of an
        // earlier call.
        ASSERT_EQ(::stat(ResolveIgnoringCase(database, sub).c_str(), &st), 0) << sub;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << sub;
    }
}

TEST_F(SchoolExportReadTest, WhatWasExportedReadsBackEqual)
{
    const ExportFolder found = FindExportFolder(folder);
    EXPECT_EQ(found.imagesDir, folder + "/images");
    auto db = std::make_shared<SqliteDb>();
    db->connect(found.databasePath);
    DbInterface data(*db, found.imagesDir, found.templatesDir, found.graphicsDir);
    const Db::Schema& schema = data.schema();
    EXPECT_EQ(schema.version, SqliteDb::kCurrentVersion);
    EXPECT_EQ(schema.lastNameColumn, "Last");
    EXPECT_EQ(schema.firstNameColumn, "First");
    EXPECT_EQ(schema.idColumn, "ID");
    std::vector<std::pair<std::string, variant_type>> columns;
    // Name and type are compared in column order. The order matters beyond this check, as the
    // values of a student's row are matched to the columns by position below.
    for (const Db::Column& c : schema.subjectColumns)
        columns.emplace_back(c.name, c.type);
    EXPECT_EQ(columns, (std::vector<std::pair<std::string, variant_type>>{{"Last", vt_str},
                                                                          {"First", vt_str},
                                                                          {"ID", vt_str},
                                                                          {"Grade", vt_int},
                                                                          {"Height", vt_double},
                                                                          {"Birthday", vt_date},
                                                                          {"Fee", vt_cy},
                                                                          {"Paid", vt_bool}}));

    ASSERT_TRUE(data.queryFileValues());
    const auto files = Records("FILE");
    ASSERT_EQ(data.fileValues()->size(), files.size());
    // Values and columns run in parallel, but their order need not be the manifest's, so they are
    // looked up by name.
    std::map<std::string, variant> byName;
    for (size_t i = 0; i < files.size(); ++i)
        byName[data.fileValueColumns()[i].name] = (*data.fileValues())[i];
    EXPECT_EQ(byName["School Name"], variant::Str(files[0][2]));
    EXPECT_EQ(byName["Year"], variant::Int(std::stoi(files[1][2])));

    ASSERT_TRUE(data.queryFolders());
    const auto folders = Records("FOLDER");
    ASSERT_EQ(data.folders()->size(), folders.size());
    // A FOLDER record holds key, parent key, name and the text of the one folder value. Together
    // with the equal sizes above, finding each key shows that neither side has extra folders.
    for (const auto& f : folders)
    {
        const DbInterface::FOLDER& row = data.folders()->at(f[1]);
        EXPECT_EQ(row.parent, f[2]);
        EXPECT_EQ(row.name, f[3]);
        ASSERT_EQ(row.values.size(), 1u);
        EXPECT_EQ(ValueText(row.values[0]), f[4]);
    }

    // The empty string has to bring the students of the whole export here, whatever their folder,
    // as the count is compared with all SUBJECT records.
    ASSERT_TRUE(data.querySubjects(""));
    const auto subjects = Records("SUBJECT");
    ASSERT_EQ(data.subjects()->size(), subjects.size());
    // A SUBJECT record holds key, folder key, last name, first name, ID, grade, height, birthday,
    // fee and paid. The birthday is an OLE day number and is shifted to the viewer's day count;
    // the fee is the stored whole number, without scaling.
    for (const auto& s : subjects)
    {
        SCOPED_TRACE(s[3]);
        const DbInterface::SUBJECT& row = data.subjects()->at(s[1]);
        EXPECT_EQ(row.folder, s[2]);
        EXPECT_EQ(row.values, (VariantList{variant::Str(s[3]), variant::Str(s[4]), variant::Str(s[5]),
                                           variant::Int(std::stoi(s[6])), variant::Double(std::stod(s[7])),
                                           variant::Date(std::stod(s[8]) + kOleToViewerDays),
                                           variant::CyInt(std::stoll(s[9])), variant::Bool(s[10] == "1")}));
        const Db::SubjectImage image = data.queryImage(s[1]);
        EXPECT_EQ(image.kind, 1);
        EXPECT_EQ(image.fileName, s[5] + ".jpg");
        struct stat st;
        EXPECT_EQ(::stat(ResolveIgnoringCase(data.imagesDir(), image.fileName).c_str(), &st), 0);
    }

    SubjectSorter sorter(data);
    ASSERT_TRUE(sorter.setKey(2, false)); // last name
    // The rows come from a map ordered by key, so they are copied to a list that the sorter can
    // rearrange.
    std::vector<DbInterface::SUBJECT> list;
    for (const auto& [key, row] : *data.subjects())
        list.push_back(row);
    std::sort(list.begin(), list.end(), sorter);
    std::string order;
    for (const auto& row : list)
        order += SubjectNames(schema, row.values).displayName + ";";
    // Case is ignored: "baker" stands beside "Baker", where the first names Abe and Bob decide,
    // and before "Cole". Compared by bytes, the small "b" would put it behind "Müller".
    EXPECT_EQ(order, "Ann Adams;Abe Baker;Bob baker;Cy Cole;Zoë Müller;");
}

TEST_F(SchoolExportReadTest, TheViewersChangesToAnExportReadBackInTheShell)
{
    // On a copy, so that the tests do not depend on each other.
    const std::string path = *s_dir / "changed.db";
    {
        // The inner block ends this connection to the shared export before the copy is opened.
        auto db = std::make_shared<SqliteDb>();
        db->connect(ResolveIgnoringCase(folder, "school.db"));
        db->copyFile(path);
    }
    auto db = std::make_shared<SqliteDb>();
    db->connect(path);
    DbInterface data(*db, "i", "t", "g");
    // insertFolder fills in the key it gives the new folder, and the new student below is placed
    // in the folder by that key.
    std::string room;
    const std::string name = "Room C", grade = Records("FOLDER")[0][1];
    data.insertFolder(room, &grade, &name, nullptr);
    std::string student;
    const VariantList values{variant::Str("Dean"),    variant::Str("Dee"),
                             variant::Str("S006"),    variant::Int(6),
                             variant::Double(1.5),    variant::Date(45000 + kOleToViewerDays),
                             variant::CyInt(-250000), variant::Bool(true)};
    data.insertSubject(student, &room, std::string("S006.jpg"), &values);
    const std::string first = Records("SUBJECT")[0][1];
    // The first student gets the new student's values except for the last name; folder and picture
    // are passed as null.
    VariantList edited = values;
    edited[0] = variant::Str("Adams-Smith");
    data.updateSubject(first, nullptr, nullptr, &edited);
    // The fifth student goes, not the first one edited above. One insertion and one deletion leave
    // the count as exported, which the last check expects.
    ASSERT_TRUE(data.deleteSubject(Records("SUBJECT")[4][1]));

    EXPECT_EQ(Shell(path, "PRAGMA integrity_check"), "ok");
    // The joins give a line only if the student's folder row and picture row both exist. The
    // birthday must be back at 45000.0, the shift of the viewer's day count undone, and the fee
    // must be stored as an integer.
    EXPECT_EQ(
        Shell(path,
              "select f._parent_,s.Last,s.ID,s.Grade,s.Birthday,typeof(s.Fee),s.Fee,s.Paid,i._filename_ from "
              "Subjects s join Folders f on f._key_=s._folder_ join Images i on i._key_=s._key_ where "
              "s._key_='" +
                  student + "'"),
        grade + "|Dean|S006|6|45000.0|integer|-250000|1|S006.jpg");
    EXPECT_EQ(Shell(path, "select Last from Subjects where _key_='" + first + "'"), "Adams-Smith");
    EXPECT_EQ(Shell(path, "select count(*) from Subjects"), std::to_string(Records("SUBJECT").size()));
}
