// The students of a print run: inclusion by class and by student, the class check marks, the
// class-first order and the records handed out with their pictures.
#include "folidex/data/tests/SchoolFiles.h"

#include "folidex/data/DbInterface.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/data/Variant.h"
#include "folidex/printing/SubjectsForPrint.h"
#include "platform/engine/Engine.h"
#include "platform/win/Text.h"

#include <QImage>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/engine/qt/BitmapImage.h"

using namespace folidex;

namespace
{
// Classes "Room B" and "room b" (the same name but for case), "Alpha"; Dan has no class.
constexpr const char* kStudents =
    "delete from Subjects;delete from Folders;delete from Images;"
    "insert into Folders values('A',null,'Room B','Ms Lee',30);"
    "insert into Folders values('B',null,'room b','Mr Ray',20);"
    "insert into Folders values('C',null,'Alpha',null,null);"
    "insert into Subjects values('s1','A','Zed','Amy','1',null,null,null,null,null,null);"
    "insert into Subjects values('s2','B','Young','Bea','2',null,null,null,null,null,null);"
    "insert into Subjects values('s3','C','Xu','Cal','3',null,null,null,null,null,null);"
    "insert into Subjects values('s4',null,'Web','Dan','4',null,null,null,null,null,null);"
    "insert into Images values('s1','AMY.jpg',null);"
    "insert into Images values('s2',null,null);"
    "insert into Images values('s3','missing.jpg',null);"
    "insert into Images values('s4','../amy.jpg',null);";

// These tests choose students for a print run and walk through the records it hands out, over a
// small school database written afresh for each test. A SubjectsForPrint starts with everyone
// excluded; includeClass and includeStudent move students between the two lists, order() builds
// the run from the included ones, and next() hands out one record at a time until it returns null.
// The picture is loaded on the way, so a bad image file shows up as an exception from next(). The
// empty class key stands for all students, also those without a class.
class SubjectsForPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jvxImage::RegisterEngineClasses();
        fxtest::WriteSchoolDb(dir / "school.db", kStudents);
        std::filesystem::create_directory(dir / "images");
        QImage picture(6, 8, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 10));
        // Saved in lower case while the database says AMY.jpg, so finding it depends on a search
        // that ignores case.
        jvxImage::BitmapFromImage(picture)->SaveFile(Utf8ToUtf16(dir / "images/amy.jpg").c_str(), 90, 24, 0);
        db = std::make_shared<SqliteDb>();
        db->connect(dir / "school.db");
        data = std::make_unique<DbInterface>(*db, dir / "images", dir / "templates", dir / "graphics");
        data->queryFileValues();
        data->queryFolders();
        data->querySubjects("");
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // DbInterface goes before the database it was built on, and the folder with the files goes
    // last.
    fxtest::ScratchFolder dir;
    std::shared_ptr<SqliteDb> db;
    std::unique_ptr<DbInterface> data;
};
} // namespace

TEST_F(SubjectsForPrintTest, InclusionFilesEachStudentOnceUnderItsClass)
{
    SubjectsForPrint subjects(*data);
    EXPECT_EQ(subjects.excludedOf("").size(), 4u);
    EXPECT_TRUE(subjects.includedOf("").empty());
    // Ordering an empty selection is allowed and leaves an empty run.
    subjects.order(true);
    EXPECT_EQ(subjects.remaining(), 0u);
    EXPECT_EQ(subjects.next(), nullptr) << "nothing included, nothing handed out";

    // A key that no student has is answered with false and changes nothing in the lists checked
    // below.
    EXPECT_FALSE(subjects.includeStudent("nobody", true));
    EXPECT_TRUE(subjects.includeStudent("s1", true));
    // Including a student twice still returns true and must not file the key a second time, or the
    // student would be printed twice.
    EXPECT_TRUE(subjects.includeStudent("s1", true));
    EXPECT_EQ(subjects.includedOf("A"), std::vector<std::string>{"s1"});
    EXPECT_TRUE(subjects.excludedOf("A").empty());
    EXPECT_TRUE(subjects.includeStudent("s2", false));
    EXPECT_EQ(subjects.excludedOf("B"), std::vector<std::string>{"s2"}) << "excluded once";

    const struct
    {
        const char* what;
        std::function<void(SubjectsForPrint&)> change;
        // The expected check marks: the whole school, then classes A, B and C.
        bool all, a, b, c;
    } cases[] = {
        {"nobody included", [](SubjectsForPrint&) {}, false, false, false, false},
        {"one student of A", [](SubjectsForPrint& s) { s.includeStudent("s1", true); }, false, true, false,
         false},
        {"class C", [](SubjectsForPrint& s) { s.includeClass("C", true); }, false, false, false, true},
        {"everyone", [](SubjectsForPrint& s) { s.includeClass("", true); }, true, true, true, true},
        {"everyone but Bea",
         [](SubjectsForPrint& s)
         {
             // Bea is the only student of class B, so taking her out clears the mark of B and of
             // the whole school, while A and C keep theirs.
             s.includeClass("", true);
             s.includeStudent("s2", false);
         },
         false, true, false, true},
        {"everyone, then class A out",
         [](SubjectsForPrint& s)
         {
             // A whole class can be taken out again: A and the whole school lose their marks, B
             // and C stay.
             s.includeClass("", true);
             s.includeClass("A", false);
         },
         false, false, true, true},
        {"the class-less student alone", [](SubjectsForPrint& s) { s.includeStudent("s4", true); }, false,
         false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new selection for each case, so that no choice carries over from the one before.
        SubjectsForPrint s(*data);
        c.change(s);
        EXPECT_EQ(s.classState(""), c.all);
        EXPECT_EQ(s.classState("A"), c.a);
        EXPECT_EQ(s.classState("B"), c.b);
        EXPECT_EQ(s.classState("C"), c.c);
        // Each student is in exactly one of the two lists, so the sizes add up to all four
        // whatever was changed.
        EXPECT_EQ(s.includedOf("").size() + s.excludedOf("").size(), 4u);
    }
    SubjectsForPrint everyone(*data);
    everyone.includeClass("", true);
    EXPECT_EQ(everyone.includedOf("").size(), 4u) << "also the student without a class";
}

TEST_F(SubjectsForPrintTest, ThePrintOrderPutsClassesFirstIgnoringCase)
{
    SubjectsForPrint subjects(*data);
    EXPECT_EQ(subjects.sortCaptions().size(), 3u);
    subjects.includeClass("A", true);
    subjects.includeClass("B", true);
    subjects.includeClass("C", true);
    // Dan has no class, so none of the three classes above brings him in.
    subjects.includeStudent("s4", true);
    // As first written, the picture names of these two students make next() throw; with a usable
    // file the whole order can be walked.
    fxtest::ExecFile(dir / "school.db", "update Images set _filename_='amy.jpg' where _key_ in ('s3','s4');");
    // Keys count from 1: first name, last name, ID. Descending turns only the key round, not the
    // classes: in the second row Dan and Cal stay in front, and only Amy and Bea, whose class
    // names are equal but for case, change places.
    const struct
    {
        bool classFirst;
        int key;
        bool descending;
        std::vector<std::string> order;
    } cases[] = {
        {true, 1, false, {"4", "3", "1", "2"}},  // "" < Alpha < Room B = room b, then first names
        {true, 1, true, {"4", "3", "2", "1"}},   // the first names downwards within Room B
        {false, 2, false, {"4", "3", "2", "1"}}, // by last name alone: Web, Xu, Young, Zed
        {false, 1, true, {"4", "3", "2", "1"}},  // first names downwards: Dan, Cal, Bea, Amy
        {false, 3, true, {"4", "3", "2", "1"}},  // IDs downwards
    };
    for (const auto& c : cases)
    {
        subjects.setSort(c.key, c.descending);
        // Has to follow setSort and starts the run anew: all four students are there again, though
        // the previous case handed them out.
        subjects.order(c.classFirst);
        EXPECT_EQ(subjects.sortKey(), c.key);
        std::vector<std::string> ids;
        while (subjects.remaining() > 0)
        {
            const size_t before = subjects.remaining();
            const SubjectPrintRecord* record = subjects.next();
            ASSERT_TRUE(record);
            EXPECT_EQ(subjects.remaining(), before - 1);
            // The values follow the columns last name, first name, ID, so index 2 is the ID.
            ids.push_back(ValueText(record->studentValues[2]));
        }
        EXPECT_EQ(subjects.next(), nullptr);
        EXPECT_EQ(ids, c.order) << c.classFirst << c.key << c.descending;
        // After this nothing remains to hand out; another run needs order() again.
        subjects.rewind();
        EXPECT_EQ(subjects.remaining(), 0u);
    }
}

TEST_F(SubjectsForPrintTest, RecordsCarryTheStudentTheClassTheSchoolAndThePicture)
{
    SubjectsForPrint subjects(*data);
    subjects.includeClass("A", true);
    subjects.includeClass("B", true);
    subjects.setSort(1, false);
    subjects.order(true);
    ASSERT_EQ(subjects.remaining(), 2u);
    const SubjectPrintRecord* amy = subjects.next();
    ASSERT_TRUE(amy);
    EXPECT_EQ(amy->className, "Room B");
    ASSERT_EQ(amy->classValues.size(), 2u);
    EXPECT_EQ(ValueText(amy->classValues[0]), "Ms Lee");
    EXPECT_EQ(ValueText(amy->studentValues[1]), "Amy");
    // Values and columns are parallel lists, matched by index.
    ASSERT_EQ(amy->fileValues.size(), amy->fileColumns.size());
    // A student's row has eleven values; without its own key and the class key nine are left.
    EXPECT_EQ(amy->studentColumns.size(), 9u);
    EXPECT_EQ(amy->classColumns[0].name, "Teacher");
    ASSERT_TRUE(amy->picture) << "AMY.jpg found as amy.jpg";
    LONG w = 0;
    amy->picture->GetWidth(&w);
    EXPECT_EQ(w, 6);
    const SubjectPrintRecord* bea = subjects.next();
    ASSERT_TRUE(bea);
    EXPECT_FALSE(bea->picture) << "no picture is no error";
    // The sort treats this name as equal to "Room B", but the record keeps the spelling of the
    // student's own class.
    EXPECT_EQ(bea->className, "room b");
    EXPECT_EQ(subjects.next(), nullptr);
}

TEST_F(SubjectsForPrintTest, APictureThatCannotBeLoadedStopsWithItsName)
{
    const struct
    {
        const char* key;
        const char* message;
    } cases[] = {
        {"s3", "Missing image file 'missing.jpg'"},
        {"s4", "Missing image file '../amy.jpg'"}, // never a file outside the images folder
    };
    for (const auto& c : cases)
    {
        SubjectsForPrint subjects(*data);
        subjects.includeStudent(c.key, true);
        subjects.order(false);
        try
        {
            subjects.next();
            ADD_FAILURE() << c.key << " printed";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The file exists, so it passes the search and fails only in decoding, which gives the other
    // message, "Cannot load" instead of "Missing". The temporary stream closes at the end of this
    // statement, so the text is on disk before the file is read.
    std::ofstream(dir / "images/bad.jpg") << "not a picture";
    fxtest::ExecFile(dir / "school.db", "update Images set _filename_='bad.jpg' where _key_='s3';");
    DbInterface again(*db, dir / "images", dir / "templates", dir / "graphics");
    again.querySubjects("");
    SubjectsForPrint subjects(again);
    subjects.includeStudent("s3", true);
    subjects.order(false);
    EXPECT_THROW(
        {
            try
            {
                subjects.next();
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ(e.what(), "Cannot load image file 'bad.jpg'");
                // Thrown on so that EXPECT_THROW sees the exception after its text has been
                // checked.
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(SubjectsForPrintTest, OnlyARegularFileOfTheImagesFolderIsPrintedAndNothingWaits)
{
    // A picture outside the folder, named through a link; a FIFO that no one writes.
    std::filesystem::copy_file(dir / "images/amy.jpg", dir / "outside.jpg");
    // The target is a good picture, so following the link would print it; the refusal can only
    // come from the link itself.
    std::filesystem::create_symlink(dir / "outside.jpg", dir / "images/link.jpg");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, so a plain
    // open would hang the print run.
    ASSERT_EQ(::mkfifo((dir / "images/fifo.jpg").c_str(), 0600), 0);
    for (const char* name : {"link.jpg", "fifo.jpg"})
    {
        SCOPED_TRACE(name);
        fxtest::ExecFile(dir / "school.db",
                         std::string("update Images set _filename_='") + name + "' where _key_='s3';");
        DbInterface again(*db, dir / "images", dir / "templates", dir / "graphics");
        again.querySubjects("");
        // Runs in a thread of its own so that the test can give up after five seconds instead of
        // hanging along with it.
        auto printed = std::async(std::launch::async,
                                  [&again]
                                  {
                                      SubjectsForPrint subjects(again);
                                      subjects.includeStudent("s3", true);
                                      subjects.order(false);
                                      try
                                      {
                                          subjects.next();
                                          return std::string("printed");
                                      }
                                      catch (const std::runtime_error& e)
                                      {
                                          return std::string(e.what());
                                      }
                                  });
        if (printed.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the print run waits on the picture";
            // Opening the write end releases a reader that is blocked in its open. O_NONBLOCK
            // keeps this call from blocking in turn when there is no reader.
            const int writer = ::open((dir / "images/fifo.jpg").c_str(), O_WRONLY | O_NONBLOCK);
            printed.wait();
            ::close(writer);
        }
        EXPECT_EQ(printed.get(), std::string("Cannot load image file '") + name + "'");
    }
}
