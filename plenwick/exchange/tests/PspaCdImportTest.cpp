// A new job from a school-association CD made by the test: its classes, subjects, fields and
// pictures, the volume and picture questions, and the lines that are refused.
#include "plenwick/exchange/PspaCdImport.h"
#include "plenwick/exchange/tests/ExchangeTestSupport.h"

namespace
{
class PspaCdImportTest : public JobTest
{
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        // The base fixture leaves a job open, but the import makes a job of its own. Each test
        // therefore replaces this closed document with a new one.
        doc->Close();
        cd = dir.filePath(QStringLiteral("cd"));
        QDir().mkpath(cd + QStringLiteral("/PICS/5A"));
        QDir().mkpath(cd + QStringLiteral("/PICS/5B"));
        WriteFile(cd + QStringLiteral("/PICS/5A/001.bmp"), testsupport::BmpFile(6, 4, 10));
        WriteFile(cd + QStringLiteral("/PICS/5A/002.bmp"), testsupport::BmpFile(6, 4, 20));
        WriteFile(cd + QStringLiteral("/PICS/5B/003.bmp"), testsupport::BmpFile(6, 4, 30));
        WriteFile(dir.filePath(QStringLiteral("secret.bmp")), testsupport::BmpFile(6, 4, 40));
    }
    // The names are joined in field order, so one comparison checks the names, their number and
    // their order.
    QString FieldNames() const
    {
        QStringList names;
        const DetailsFields fields = doc->GetSubjectFields();
        for (int i = 0; i < fields.GetCount(); ++i)
            names << fields.GetAt(i).name;
        return names.join(QLatin1Char(','));
    }
    QString cd;
};

TEST_F(PspaCdImportTest, ACdBecomesANewJobWithItsClassesSubjectsAndPictures)
{
    // The definition numbers count the columns of INDEX.TXT, so #11 names the seventh subject
    // field. #6 is the first name, whose field keeps its fixed name, so "Surname" must not appear.
    // Blanks around names and values are trimmed, and a line without a value is passed over.
    WriteFile(cd + QStringLiteral("/README.TXT"), "  [School Name] = Lincoln High  \r\n"
                                                  "[Field Definition #11] = Locker\r\n"
                                                  "[Field Definition #6] = Surname\r\n"
                                                  "[# Fields] = 7\r\n"
                                                  "not a value line\r\n"
                                                  "[Principal]=Ms Ray\r\n");
    // The columns are volume, picture folder, picture file, class, last name, first name and then
    // the further fields. Lines may stop early, as for Jones, or run past the named columns: the x
    // and y of Brown are columns 12 and 13, which become Field8 and Field9.
    WriteFile(cd + QStringLiteral("/INDEX.TXT"),
              "DISC1\tPICS/5A\t001.bmp\t5A\tSmith\tAnn\tR1\tP1\tMrs Lee\tT1\tL12\r\n"
              "DISC1\tPICS/5A\t002.bmp\t5a\tJones\tBob\r\n"
              "\r\n"
              "DISC2\tPICS/5B\t003.bmp\t5A\tBrown\tCy\t\t\t\t\t\tx\ty\r\n"
              "DISC2\t../..\tsecret.bmp\t\tEvil\tEve\r\n"
              "DISC2\tPICS\tmissing.bmp\t\tLost\tLou\r\n");
    // The busy window is closed while each question is on the screen.
    int busy = 0;
    // Notes the busy count at the moment of each question and then lets the script answer. It
    // holds a reference to the count, which must therefore be declared before it.
    struct Questions : MessageScript
    {
        explicit Questions(const int& busy) : m_busy(busy) {}
        int MessageBox(const QString& text, const QString& caption, unsigned type) override
        {
            busyWhileAsked.push_back(m_busy);
            return MessageScript::MessageBox(text, caption, type);
        }
        const int& m_busy;
        std::vector<int> busyWhileAsked;
    } ui(busy);
    ui.answers = {IDOK, IDIGNORE}; // the second CD is in; the missing picture is passed over
    doc = std::make_unique<CTheDocument>(BackEndJobFile);
    PspaCdOptions options;
    // A count instead of a flag also shows calls that don't pair up: it returns to 0 only if each
    // start has its end.
    options.setBusy = [&](bool on) { busy += on ? 1 : -1; };
    const PspaCdResult result = ImportPspaCd(*doc, cd, options);
    ASSERT_TRUE(result.created);
    EXPECT_EQ(busy, 0) << "the busy state ends";
    EXPECT_EQ(ui.busyWhileAsked, (std::vector<int>{0, 0}));
    // The change to DISC2 asks once, not again for its later lines, and the refused picture path
    // asks nothing.
    EXPECT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages.value(0), QStringLiteral("Insert CD with volume name DISC2"));
    EXPECT_TRUE(ui.messages.value(1).startsWith(QLatin1String("Insert CD containing bitmap image file")))
        << ui.messages.value(1).toStdString();
    EXPECT_EQ(result.refused, QStringList{"../../secret.bmp"});
    EXPECT_EQ(result.subjects, 5) << "the blank line makes no subject";
    // Only 001, 002 and 003 are read. Evil and Lost become subjects without a picture, because a
    // refused or ignored picture doesn't drop its line.
    EXPECT_EQ(result.pictures, 3);

    EXPECT_EQ(FieldNames(),
              QStringLiteral("Lastname,Firstname,HomeRoom,Period,TeacherName,Track,Locker,Field8,Field9"));
    const DetailsFields files = doc->GetFileFields();
    // README entries other than the field settings become fields of the job file, with their
    // values.
    EXPECT_TRUE(files.HasFieldName(QStringLiteral("School Name")));
    EXPECT_TRUE(files.HasFieldName(QStringLiteral("Principal")));
    const DetailsValues jobValues = doc->GetFileDetails();
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(
                  jobValues.GetValue(files.GetFieldByName(QStringLiteral("School Name")).key).bstrVal)),
              QStringLiteral("Lincoln High"));

    QStringList folders;
    for (const ObjectID& f : doc->GetFolders())
        folders << doc->GetFolderName(f);
    folders.sort();
    // Classes that differ only in case stay separate folders. Sorting makes the check independent
    // of the order in which the folders come.
    EXPECT_EQ(folders, (QStringList{"5A", "5a"}));
    const ObjectID ann = SubjectByValue("Lastname", QStringLiteral("Smith"));
    ASSERT_FALSE(ann.IsEmpty());
    EXPECT_EQ(Value(*doc, ann, "Locker"), QStringLiteral("L12"));
    EXPECT_EQ(Value(*doc, ann, "TeacherName"), QStringLiteral("Mrs Lee"));
    EXPECT_EQ(doc->GetFolderName(doc->GetSubjectHomeFolder(ann)), QStringLiteral("5A"));
    ASSERT_EQ(doc->GetSubjectImages(ann).size(), 1);
    // The home folder follows the class column, 5A, and not the picture folder, which is PICS/5B
    // for this line.
    EXPECT_EQ(
        doc->GetFolderName(doc->GetSubjectHomeFolder(SubjectByValue("Lastname", QStringLiteral("Brown")))),
        QStringLiteral("5A"));
    const ObjectID eve = SubjectByValue("Lastname", QStringLiteral("Evil"));
    ASSERT_FALSE(eve.IsEmpty());
    EXPECT_TRUE(doc->GetSubjectImages(eve).isEmpty()) << "a picture outside the CD folder is not read";
    // An empty class column leaves the subject without a home folder.
    EXPECT_TRUE(doc->GetSubjectHomeFolder(eve).IsEmpty());
}

TEST_F(PspaCdImportTest, StoppingAtTheVolumeQuestionKeepsWhatWasRead)
{
    WriteFile(cd + QStringLiteral("/INDEX.TXT"), "DISC1\tPICS/5A\t001.bmp\t5A\tSmith\tAnn\r\n"
                                                 "DISC2\tPICS/5B\t003.bmp\t5B\tBrown\tCy\r\n"
                                                 "DISC2\tPICS/5B\t003.bmp\t5B\tGreen\tDi\r\n");
    MessageScript ui;
    // The cancel answers the question for DISC2, raised by the line of Brown. Brown is already
    // made by then, Green is never reached, and only the picture of Smith is in: two subjects and
    // one picture.
    ui.answers = {IDCANCEL};
    doc = std::make_unique<CTheDocument>(BackEndJobFile);
    // The recorder was connected during SetUp and may hold events of the first document, so it is
    // emptied before it listens to the new one.
    events.names.clear();
    doc->Connect(&events);
    const PspaCdResult result = ImportPspaCd(*doc, cd);
    ASSERT_TRUE(result.created);
    EXPECT_EQ(result.pictures, 1);
    EXPECT_EQ(doc->GetSubjects().size(), 2) << "the subject of the line asked about is made first";
    // The closing event must come after a stop too, or listeners would be left inside an
    // unfinished series of images.
    EXPECT_TRUE(events.names.contains(QStringLiteral("ImageMultipleEndEvent")));
    doc->Disconnect(&events);
}

TEST_F(PspaCdImportTest, AMissingIndexIsToldAndNoJobIsMade)
{
    MessageScript ui;
    doc = std::make_unique<CTheDocument>(BackEndJobFile);
    // SetUp makes the picture folders but no INDEX.TXT. The index is checked before a job is made,
    // so the document must still be closed afterwards.
    EXPECT_FALSE(ImportPspaCd(*doc, cd).created);
    EXPECT_EQ(ui.messages, QStringList{cd + QStringLiteral("/INDEX.TXT file missing or invalid")});
    EXPECT_FALSE(doc->IsOpen());
}
} // namespace
