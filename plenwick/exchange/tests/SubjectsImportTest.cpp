// The subjects text import into a job file: folders, families and subjects found or created,
// the merge modes, images matched and set, the refusals that leave the job as it was, and a
// failure of the job that is taken back.
#include "plenwick/exchange/SubjectsImport.h"
#include "plenwick/exchange/ImageColumns.h"
#include "plenwick/exchange/tests/ExchangeTestSupport.h"

#include <QFileInfo>

namespace
{
// Writes small rosters to a file, imports them into the fixture's doc, and checks the subjects,
// folders, families and images the job then holds. Roster() gives the column setup most tests
// start from and change. Import() replaces the file, clears the recorded events and runs the
// import, so events.names tells of the latest run alone. A test that swaps doc for a new job must
// connect the events to it again if it is to see that job's events.
class SubjectsImportTest : public JobTest
{
protected:
    /// Delimited by ',': ID, Last, First, Grade, folder, family, label.
    static DetailsImportSettings Roster()
    {
        DetailsImportSettings s;
        // A position is {first, last, column}. Delimited files use the third number, counted from
        // 1; fixed-width files use the first two, as the tests with fileType 0 do.
        s.fieldMapItem.Set(QStringLiteral("ID"), {0, 0, 1});
        s.fieldMapItem.Set(QStringLiteral("Last"), {0, 0, 2});
        s.fieldMapItem.Set(QStringLiteral("First"), {0, 0, 3});
        s.fieldMapItem.Set(QStringLiteral("Grade"), {0, 0, 4});
        s.fieldFolder = {0, 0, 5};
        s.fieldFamily = {0, 0, 6};
        s.fieldLabel = {0, 0, 7};
        // The name is in lower case although the field is "ID", because field names are found
        // without regard to case. It says which field identifies a subject, and fieldItem says
        // where in the row that value stands.
        s.itemUniqueField = QStringLiteral("id");
        s.fieldItem = {0, 0, 1};
        return s;
    }
    SubjectsImportResult Import(const QByteArray& bytes, const DetailsImportSettings& s,
                                const SubjectsImportOptions& options = {})
    {
        const QString path = Path("roster.txt");
        WriteFile(path, bytes);
        // Events from the test's own setup or from an earlier import would otherwise be mixed with
        // those of this run.
        events.names.clear();
        return ImportSubjectsFile(*doc, path, s, options);
    }
    QStringList FolderNames() const
    {
        QStringList names;
        for (const ObjectID& f : doc->GetFolders())
            names << doc->GetFolderName(f);
        // Sorting makes the comparison independent of the order in which the job lists its
        // folders. Capitals sort first, so "Class 1" comes before "class 1".
        names.sort();
        return names;
    }
    QStringList Bracket() const
    {
        QStringList kept;
        // Keeps just the events that open and close a run and drops those for single folders,
        // subjects or images, whose number depends on the data.
        for (const QString& name : events.names)
            if (name.contains(QLatin1String("Multiple")))
                kept << name;
        return kept;
    }
    // The pairs are not nested: folders begin first and also end first.
    const QStringList kBracket = {"FolderMultipleBeginEvent", "ItemMultipleBeginEvent",
                                  "FolderMultipleEndEvent", "ItemMultipleEndEvent"};
};

TEST_F(SubjectsImportTest, RowsBecomeFoldersFamiliesAndSubjects)
{
    // Rows 1 and 2 differ in the case of folder and family, the blank line must not count as a
    // row, and row 3 has a comma inside quotes and no family.
    const QByteArray file = "1,Smith,Ann,7,Class 1,Smith,a1\r\n"
                            "2,SMITH,Bob,7,class 1,SMITH,b2\r\n"
                            "\r\n"
                            "3,\"Jones, Jr.\",Cy,8,Class 1,,\r\n";
    const SubjectsImportResult result = Import(file, Roster());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(Bracket(), kBracket);
    EXPECT_EQ(FolderNames(), (QStringList{"Class 1", "class 1"})) << "folder names differ by case";
    ASSERT_EQ(doc->GetFamilies().size(), 1) << "family names do not";
    const ObjectID family = doc->GetFamilies().front();
    // Ann and Bob share the family although one row says Smith and the other SMITH. Cy's family
    // column is empty, so he joins none.
    EXPECT_EQ(doc->GetFamilyMembers(family).size(), 2);
    const ObjectID cy = SubjectByValue("ID", QStringLiteral("3"));
    ASSERT_FALSE(cy.IsEmpty());
    EXPECT_EQ(Value(*doc, cy, "Last"), QStringLiteral("Jones, Jr."));
    // The file holds the text "8", but the value is stored as the integer type of the Grade field.
    EXPECT_EQ(doc->GetSubjectDetail(cy, Key("Grade")).vt, VT_I4);
    EXPECT_EQ(doc->GetFolderName(doc->GetSubjectHomeFolder(cy)), QStringLiteral("Class 1"));
    EXPECT_EQ(doc->GetSubjectLabel(SubjectByValue("ID", QStringLiteral("2"))), QStringLiteral("b2"));

    // The same file again finds every subject by its ID and makes nothing new.
    ASSERT_TRUE(Import(file, Roster()).ok);
    // The first run left three subjects and two folders, so the same counts now show that rows
    // were matched, not added.
    EXPECT_EQ(doc->GetSubjects().size(), 3);
    EXPECT_EQ(doc->GetFolders().size(), 2);
}

TEST_F(SubjectsImportTest, AnEmptyFileStillBracketsTheRun)
{
    // An empty line and a line of blanks are no rows, so the run succeeds with nothing to do, yet
    // the begin and end events are still sent.
    const SubjectsImportResult result = Import("\r\n  \r\n", Roster());
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(Bracket(), kBracket);
    EXPECT_TRUE(doc->GetSubjects().isEmpty());
}

TEST_F(SubjectsImportTest, MergeModesOnExistingSubjects)
{
    struct Case
    {
        // The value of "different" in the settings. Mode 0 leaves the subject alone, 2 fills
        // values that were empty, and 1 and 3 overwrite; this row gives the same result for both.
        int mode;
        const char* first; // was "Ann"
        const char* grade; // was empty
        const char* label; // was "old"
        bool joinsFamily;  // the family had a member before the run
    };
    // The incoming row says Anna, 9, new and family lee. In mode 2 the empty grade becomes 9,
    // while the name and label, which had values, stay. Mode 2 does not add Ann to the family
    // either.
    const Case cases[] = {{0, "Ann", "<none>", "old", false},
                          {1, "Anna", "9", "new", true},
                          {2, "Ann", "9", "old", false},
                          {3, "Anna", "9", "new", true}};
    for (const Case& c : cases)
    {
        // A new job for each mode, since the run before it has changed the subject.
        doc = NewJob(QStringLiteral("merge%1").arg(c.mode));
        DetailsValues values;
        values.SetValue(Key("ID"), Variant(u"7"));
        values.SetValue(Key("First"), Variant(u"Ann"));
        const ObjectID ann = doc->AddSubject(ObjectID(), QStringLiteral("old"), values);
        // This subject exists to be the family's member before the run; it has no ID, so the row
        // cannot match it.
        const ObjectID other = doc->AddSubject(ObjectID(), QString(), {});
        const ObjectID family = doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("Lee"), {});
        doc->AddFamilyMember(family, other);
        DetailsImportSettings s = Roster();
        s.different = c.mode;
        const SubjectsImportResult result = ImportSubjectsFile(
            *doc,
            [&]
            {
                // The family is written "lee" and must find the existing "Lee". The empty Last and
                // folder columns give the row nothing to set there.
                WriteFile(Path("merge.txt"), "7,,Anna,9,,lee,new\r\n");
                return Path("merge.txt");
            }(),
            s);
        ASSERT_TRUE(result.ok) << c.mode;
        // Still Ann and the other member: the row found Ann by ID 7 and no subject was added.
        EXPECT_EQ(doc->GetSubjects().size(), 2) << c.mode;
        EXPECT_EQ(Value(*doc, ann, "First"), QLatin1String(c.first)) << c.mode;
        EXPECT_EQ(Value(*doc, ann, "Grade"), QLatin1String(c.grade)) << c.mode;
        EXPECT_EQ(doc->GetSubjectLabel(ann), QLatin1String(c.label)) << c.mode;
        EXPECT_EQ(doc->GetFamilyMembers(family).contains(ann), c.joinsFamily) << c.mode;
        doc->Close();
    }
}

TEST_F(SubjectsImportTest, AValueTwoSubjectsShareUpdatesBothAndMatchesNoImage)
{
    // An image is there for the row to take, so the empty image lists below come from the doubtful
    // match and not from a lack of images.
    AddImages(*doc, 2);
    for (int i = 0; i < 2; ++i)
    {
        DetailsValues values;
        values.SetValue(Key("ID"), Variant(u"5"));
        doc->AddSubject(ObjectID(), QString(), values);
    }
    DetailsImportSettings s = Roster();
    s.different = 3;
    s.itemMatchImage = true;
    ASSERT_TRUE(Import("5,Twin,,,,,\r\n", s).ok);
    // Both subjects have ID 5, so both take the new Last value. An image cannot be given to two
    // candidates, so it goes to neither.
    for (const ObjectID& subject : doc->GetSubjects())
    {
        EXPECT_EQ(Value(*doc, subject, "Last"), QStringLiteral("Twin"));
        EXPECT_TRUE(doc->GetSubjectImages(subject).isEmpty());
    }
}

TEST_F(SubjectsImportTest, ARepeatedValueUpdatesTheSubjectItMadeButARepeatedKeyMakesTwo)
{
    DetailsImportSettings s = Roster();
    s.different = 3;
    // The second row must find the subject the first row has just made, so the lookup by ID has to
    // include subjects added during the run. A lookup built once at the start would give two
    // subjects.
    ASSERT_TRUE(Import("9,First,,,,,\r\n9,Second,,,,,\r\n", s).ok);
    ASSERT_EQ(doc->GetSubjects().size(), 1);
    EXPECT_EQ(Value(*doc, doc->GetSubjects().front(), "Last"), QStringLiteral("Second"));
    // With {key} as the unique field, neither K1 row finds the other. Two subjects are added to
    // the one already there, which makes three.
    s.itemUniqueField = QStringLiteral("{key}");
    ASSERT_TRUE(Import("K1,A,,,,,\r\nK1,B,,,,,\r\n", s).ok);
    EXPECT_EQ(doc->GetSubjects().size(), 3) << "the file's key is stored nowhere";
}

TEST_F(SubjectsImportTest, IgnoreWithShiftKeepsTheRestOfTheRunSilent)
{
    DetailsImportSettings s = Roster();
    s.itemMatchImage = true;
    // These two settings make the import take the image from the file named in fieldImage, here
    // column 8, instead of counting lines.
    s.matchBy = 1;
    s.matchImage = 3;
    s.fieldImage = {0, 0, 8};
    int asked = 0;
    SubjectsImportOptions options;
    // The callback answers for the user. Its return value decides about this image, and ignoreAll,
    // passed by reference, decides about the later ones.
    options.askLoadFailure = [&](const QString&, bool& ignoreAll)
    {
        ++asked;
        ignoreAll = true; // Shift was held
        return IDIGNORE;
    };
    ASSERT_TRUE(Import("1,A,,,,,,a.jpg\r\n2,B,,,,,,b.jpg\r\n3,C,,,,,,c.jpg\r\n", s, options).ok);
    // All three files are missing, but after the first answer the other two rows raise no
    // question. Their subjects are still added, without images.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(doc->GetSubjects().size(), 3);
    EXPECT_TRUE(doc->GetImages(IndividualImageType).isEmpty());
}

TEST_F(SubjectsImportTest, EveryLineIsOneRowWhateverItsQuotes)
{
    // Six rows; the third holds the case's Last field (and what follows it on the line).
    struct Case
    {
        const char* name;
        const char* third; // the line's text after "3,"
        const char* last;  // the Last value it gives
        // Counts rows in which a quoted field is still open at the end of the line. Stray quotes
        // inside a field do not count.
        int openQuotes;
    };
    // An opening quote that is never closed takes the rest of the line as text, commas included. A
    // quote followed by something other than the delimiter is kept as a character, as in Bu"d, and
    // one right before the delimiter closes the field. In the last case both pairs of doubled
    // quotes are text, which leaves the field open.
    const Case cases[] = {
        {"a quote opening a field, never closed", "\"Bud,C3,,,,", "Bud,C3,,,,", 1},
        {"a quoted field closed with a stray quote in its middle", "\"Bu\"d\",C3,,,,", "Bu\"d", 0},
        {"a quoted field ending in a stray quote", "\"Bud\"\",C3,,,,", "Bud\"", 0},
        {"a quote in an unquoted field", "O\"Neil,C3,,,,", "O\"Neil", 0},
        {"a quote at the end of an unquoted field", "Bud\",C3,,,,", "Bud\"", 0},
        {"a last field opened and never closed", "Bud,C3,,,,\"a label", "Bud", 1},
        {"a last field of doubled quotes never closed", "Bud,C3,,,,\"say \"\"hi\"\"", "Bud", 1},
    };
    int jobs = 0;
    for (const char* end : {"\r\n", "\n"})
        for (const Case& c : cases)
        {
            // For "\n" the second character is the terminating zero, so end[1] tells the two line
            // ends apart.
            const std::string label = std::string(c.name) + (end[1] ? " (CR LF)" : " (LF)");
            // The listener is taken off before the old job closes and put on the new one below.
            // Import() can then clear and fill the same events object for every job.
            doc->Disconnect(&events);
            doc->Close();
            // The counter gives each of the 14 jobs, seven cases with two line ends, a name of its
            // own.
            doc = NewJob(QStringLiteral("quotes %1").arg(++jobs));
            doc->Connect(&events);
            QByteArray file;
            // Rows other than the third are plain, such as "2,Last2,First,,,,", so damage to them
            // can only come from the third.
            for (int row = 1; row <= 6; ++row)
                file +=
                    (row == 3 ? QByteArray("3,") + c.third
                              : QByteArray::number(row) + ",Last" + QByteArray::number(row) + ",First,,,,") +
                    end;
            const SubjectsImportResult result = Import(file, Roster());
            ASSERT_TRUE(result.ok) << label << ": " << result.error.toStdString();
            // If the open quote ran on past its line, following rows would be swallowed and the
            // count would fall below 6.
            EXPECT_EQ(result.rows, 6) << label;
            EXPECT_EQ(result.openQuoteRows, c.openQuotes) << label;
            EXPECT_EQ(doc->GetSubjects().size(), 6) << label;
            EXPECT_EQ(Value(*doc, SubjectByValue("ID", QStringLiteral("3")), "Last"),
                      QString::fromUtf8(c.last))
                << label;
            // Row 2 comes before the odd line, row 4 right after it, and row 6 is the last. Their
            // values show that reading recovers at the next line.
            for (int row : {2, 4, 6})
                EXPECT_EQ(Value(*doc, SubjectByValue("ID", QString::number(row)), "Last"),
                          QStringLiteral("Last%1").arg(row))
                    << label << ": row " << row;
        }
}

TEST_F(SubjectsImportTest, AnUnclosedQuoteInTheFirstOfManyLinesStaysOneRow)
{
    // A quote never closed must not carry the rest of the file into its row (and rescan the
    // growing record for every line): each line is a row of its own.
    QByteArray file = "0,\"Open,First,,,,\n";
    // The IDs run from 0 to 5000 without repeats, so each row makes a subject of its own: 1 + 5000
    // = 5001.
    for (int row = 1; row <= 5000; ++row)
        file += QByteArray::number(row) + ",Last,First,,,,\n";
    const SubjectsImportResult result = Import(file, Roster());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.rows, 5001);
    EXPECT_EQ(result.openQuoteRows, 1);
    EXPECT_EQ(doc->GetSubjects().size(), 5001);
}

TEST_F(SubjectsImportTest, FixedWidthWithOneCharacterFields)
{
    DetailsImportSettings s;
    s.fileType = 0;
    // Positions count from 1 and include both ends. In "Smith   F5A" the name fills 1 to 8, F
    // stands at 9 and 5A at 10 to 11.
    s.fieldMapItem.Set(QStringLiteral("Last"), {1, 8, 0});
    // First and last are equal for a field of one character; this is a width of one, not of none.
    s.fieldMapItem.Set(QStringLiteral("Sex"), {9, 9, 0});
    s.fieldFolder = {10, 11, 0};
    ASSERT_TRUE(Import("Smith   F5A\r\nJones   M5B\r\n", s).ok);
    // The name is found without its padding, so the blanks that fill up the fixed column are
    // removed.
    const ObjectID smith = SubjectByValue("Last", QStringLiteral("Smith"));
    ASSERT_FALSE(smith.IsEmpty());
    EXPECT_EQ(Value(*doc, smith, "Sex"), QStringLiteral("F"));
    EXPECT_EQ(doc->GetFolderName(doc->GetSubjectHomeFolder(smith)), QStringLiteral("5A"));
}

TEST_F(SubjectsImportTest, FixedColumnsMayOverlapAsTheSameDelimitedSetupDoes)
{
    // The class is the folder and the Grade field; the ID is also the label.
    DetailsImportSettings fixed;
    // In "Smith   A10705" positions 9 to 12 give A107 for both ID and label, and 13 to 14 give 05
    // for both Grade and folder.
    fixed.fileType = 0;
    fixed.fieldMapItem.Set(QStringLiteral("Last"), {1, 8, 0});
    fixed.fieldMapItem.Set(QStringLiteral("ID"), {9, 12, 0});
    fixed.fieldMapItem.Set(QStringLiteral("Grade"), {13, 14, 0});
    fixed.fieldLabel = {9, 12, 0};
    fixed.fieldFolder = {13, 14, 0};
    DetailsImportSettings delimited;
    delimited.fieldMapItem.Set(QStringLiteral("Last"), {0, 0, 1});
    delimited.fieldMapItem.Set(QStringLiteral("ID"), {0, 0, 2});
    delimited.fieldMapItem.Set(QStringLiteral("Grade"), {0, 0, 3});
    delimited.fieldLabel = {0, 0, 2};
    delimited.fieldFolder = {0, 0, 3};
    // Captures this and not the job, so a later call reads whatever job doc holds by then. The
    // rows are sorted because the order of subjects is not what is compared.
    auto imported = [this]
    {
        QStringList rows;
        for (const ObjectID& s : doc->GetSubjects())
            rows << Value(*doc, s, "Last") + "|" + Value(*doc, s, "ID") + "|" + Value(*doc, s, "Grade") +
                        "|" + doc->GetSubjectLabel(s) + "|" +
                        doc->GetFolderName(doc->GetSubjectHomeFolder(s));
        rows.sort();
        return rows;
    };
    const SubjectsImportResult fromFixed = Import("Smith   A10705\r\nJones   B20908\r\n", fixed);
    ASSERT_TRUE(fromFixed.ok) << fromFixed.error.toStdString();
    const QStringList fixedRows = imported();
    // The same two characters end up in two forms: as Grade 05 is the number 5, as folder name it
    // stays the text "05".
    EXPECT_EQ(fixedRows, (QStringList{"Jones|B209|8|B209|08", "Smith|A107|5|A107|05"}));
    // The second import needs an empty job; in the old one its rows would be mixed with those of
    // the fixed-width run.
    doc->Disconnect(&events);
    doc->Close();
    doc = NewJob(QStringLiteral("delimited"));
    doc->Connect(&events);
    ASSERT_TRUE(Import("Smith,A107,05\r\nJones,B209,08\r\n", delimited).ok);
    EXPECT_EQ(imported(), fixedRows);
}

TEST_F(SubjectsImportTest, ImagesMatchedByOrderAndSetFromTheColumns)
{
    AddImages(*doc, 4);
    DetailsImportSettings s = Roster();
    s.skipFirstLine = true;
    s.itemMatchImage = true;
    // Each kind of image data has a switch of its own beside the position of its column, and this
    // test sets both.
    s.importCropping = s.importCorrections = s.importChromakey = s.importPose = s.importPrimary = true;
    s.fieldPose = {0, 0, 8};
    s.fieldCropping = {0, 0, 9};
    s.fieldCorrections = {0, 0, 10};
    s.fieldChromakey = {0, 0, 11};
    s.fieldPrimary = {0, 0, 12};
    ChromaKey key;
    key.mode = 1;
    key.keyerSettings = "screen=green";
    // mid(4) drops the prefix, which the row writes again as "pmt%". Only the hex digits are in
    // upper case, so the test shows that their case does not matter.
    const QString hex = FormatChromaKeyColumn(key).mid(4).toUpper();
    // Ann's corrections have no separators between the letters, and Bob's crop uses X, Y and S in
    // place of slashes. The column formats must be told apart by their text.
    const QByteArray file = "ID,Last,First,Grade,Folder,Family,Label,Pose,Crop,Corr,Key,Primary\r\n"
                            "1,Smith,Ann,,,,,Portrait; Profile;;,+12/-3/100,I+5C0R-3G0B0S0,pmt%" +
                            hex.toLatin1() +
                            ",yes\r\n"
                            "\r\n"
                            "2,Jones,Bob,,,,,,X+0Y+0S150,,,\r\n";
    ASSERT_TRUE(Import(file, s).ok);
    const ObjectID ann = SubjectByValue("ID", QStringLiteral("1"));
    const ObjectID bob = SubjectByValue("ID", QStringLiteral("2"));
    const ObjectID image2 = doc->GetImageByNumber(2, IndividualImageType);
    const ObjectID image4 = doc->GetImageByNumber(4, IndividualImageType);
    EXPECT_EQ(doc->GetSubjectImages(ann), ObjectIDList{image2}) << "line 2 matches image 2";
    EXPECT_EQ(doc->GetSubjectImages(bob), ObjectIDList{image4}) << "the blank line counts";
    const PoseSet poses = doc->GetImagePoses(image2);
    // "Portrait; Profile;;" gives two poses: the blank after the semicolon is removed and the
    // empty parts at the end are dropped.
    EXPECT_EQ(QStringList(poses.begin(), poses.end()), (QStringList{"Portrait", "Profile"}));
    const CropScale crop = doc->GetImageCropScale(image2, ObjectID());
    EXPECT_DOUBLE_EQ(crop.x, 0.12);
    // The text has -3 for y and the stored value is +0.03, the reverse of the sign change the
    // export makes.
    EXPECT_DOUBLE_EQ(crop.y, 0.03);
    // R-3 lands in the first member and I+5 in the fourth, whatever their order in the text.
    EXPECT_EQ(doc->GetImageColorCorrection(image2), (ColorCorrect{-3, 0, 0, 5, 0, 0}));
    const ChromaKey read = doc->GetImageChromaKey(image2);
    EXPECT_EQ(read.mode, 1);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.keyerSettings, key.keyerSettings) << "upper-case hex decodes";
    // S150 is a percentage, so the scale is 150 / 100 = 1.5.
    EXPECT_DOUBLE_EQ(doc->GetImageCropScale(image4, ObjectID()).scale, 1.5);
    EXPECT_EQ(doc->GetSubjectPrimaryImage(ann), image2);
}

TEST_F(SubjectsImportTest, RowsNamingMissingImagesAskAndGoOn)
{
    // The picture is put beside the roster, where a bare file name in the image column is looked
    // for.
    const QString folder = QFileInfo(Path("roster.txt")).absolutePath();
    WriteFile(folder + QStringLiteral("/IMG_0007.bmp"), testsupport::BmpFile(6, 4, 20));
    QDir().mkpath(dir.filePath(QStringLiteral("outside")));
    DetailsImportSettings s = Roster();
    s.itemMatchImage = true;
    s.matchBy = 1;
    s.matchImage = 3;
    s.fieldImage = {0, 0, 8};
    QStringList asked;
    SubjectsImportOptions options;
    // Records the text and ignores this one image. The flag is left alone, so the next missing
    // image asks again.
    options.askLoadFailure = [&](const QString& text, bool&)
    {
        asked << text;
        return IDIGNORE;
    };
    const QByteArray file = "1,A,,,,,,missing.jpg\r\n"
                            "2,B,,,,,,IMG_0007.bmp\r\n"
                            "3,C,,,,,,../../etc/passwd\r\n";
    const SubjectsImportResult result = Import(file, s, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Rows 1 and 3 ask and row 2 does not. The name is shown as it stands in the file.
    EXPECT_EQ(asked, (QStringList{"Cannot find bitmap image file missing.jpg",
                                  "Cannot find bitmap image file ../../etc/passwd"}));
    // Ignoring an image does not drop the row: all three subjects exist, and just the one picture
    // was loaded.
    EXPECT_EQ(doc->GetSubjects().size(), 3);
    ASSERT_EQ(doc->GetImages(IndividualImageType).size(), 1);
    EXPECT_EQ(doc->GetSubjectImages(SubjectByValue("ID", QStringLiteral("2"))).size(), 1);

    // Abort stops at the row; the rows before it stay.
    options.askLoadFailure = [](const QString&, bool&) { return IDABORT; };
    // Row 4 has no image file and gets IDABORT as its answer. Its subject is already made and
    // stays, while row 5 is not reached.
    const SubjectsImportResult stopped = Import("4,D,,,,,,none.jpg\r\n5,E,,,,,,\r\n", s, options);
    // A stop asked for by the user is not an error: ok stays true and aborted tells the
    // difference. The job is not taken back as it is after a failure.
    EXPECT_TRUE(stopped.ok);
    EXPECT_TRUE(stopped.aborted);
    EXPECT_FALSE(SubjectByValue("ID", QStringLiteral("4")).IsEmpty());
    EXPECT_TRUE(SubjectByValue("ID", QStringLiteral("5")).IsEmpty());
}

TEST_F(SubjectsImportTest, MasksAndBackgroundsAreLoadedOnceAndOnlyFromInsideTheFolders)
{
    // The roster in a folder of its own, a picture beside that folder; the job file is elsewhere.
    const QString folder = dir.filePath(QStringLiteral("in"));
    // The folder has to exist before the pictures and the roster can be written into it.
    QDir().mkpath(folder);
    WriteFile(folder + QStringLiteral("/oval.bmp"), testsupport::BmpFile(8, 6, 50));
    WriteFile(folder + QStringLiteral("/sky.bmp"), testsupport::BmpFile(8, 6, 60));
    WriteFile(dir.filePath(QStringLiteral("outside.bmp")), testsupport::BmpFile(8, 6, 70));
    doc->Close();
    doc = std::make_unique<CTheDocument>(BackEndJobFile);
    ASSERT_TRUE(doc->NewFile(QString(), 0, PropertyMap(), false)); // untitled: no job folder
    // The untitled job takes its subject fields from a job made for this purpose. That temporary
    // job lives until the end of the statement, long enough for the call.
    doc->SetSubjectFields(NewJob(QStringLiteral("fields"))->GetSubjectFields());
    AddImages(*doc, 3);
    DetailsImportSettings s = Roster();
    s.itemMatchImage = true;
    s.importMask = s.importBackground = true;
    s.fieldMask = {0, 0, 8};
    s.fieldBackground = {0, 0, 9};
    const QString roster = folder + QStringLiteral("/roster.txt");
    // Rows 1 and 2 name the same mask, row 2 leaves the background empty, and row 3 names a
    // picture that does exist, but one folder up.
    WriteFile(roster, "1,A,,,,,,oval.bmp,sky.bmp\r\n2,B,,,,,,oval.bmp,\r\n3,C,,,,,,../outside.bmp,\r\n");
    ASSERT_TRUE(ImportSubjectsFile(*doc, roster, s).ok);
    // A count of one also shows that the picture of row 3 was not added to the job.
    EXPECT_EQ(doc->GetMasks().size(), 1) << "the second row reuses the mask";
    EXPECT_EQ(doc->GetBackgrounds().size(), 1);
    for (int n : {1, 2})
    {
        const ObjectID image = doc->GetImageByNumber(n, IndividualImageType);
        // The code of a loaded mask is its file name, and both images must refer to the one mask
        // and have it switched on.
        EXPECT_EQ(doc->GetMaskCode(doc->GetImageMask(image)), QStringLiteral("oval.bmp"));
        EXPECT_TRUE(doc->IsImageMaskOn(image));
    }
    EXPECT_TRUE(doc->IsImageBackgroundOn(doc->GetImageByNumber(1, IndividualImageType)));
    EXPECT_TRUE(doc->GetImageMask(doc->GetImageByNumber(3, IndividualImageType)).IsEmpty())
        << "a name leading out of the import's folder is not followed";
}

TEST_F(SubjectsImportTest, BadInputIsRefusedAndTheJobStaysAsItWas)
{
    // One subject is there beforehand, so the count of 1 after each case shows both that nothing
    // was added and that nothing was lost.
    doc->AddSubject(ObjectID(), QStringLiteral("kept"), {});
    DetailsImportSettings noWidth;
    noWidth.fileType = 0;
    noWidth.fieldMapItem.Set(QStringLiteral("Last"), {1, 10, 0});
    // The last position lies before the first, which leaves the column no width.
    noWidth.fieldFolder = {12, 11, 0};
    DetailsImportSettings pastTheLines = noWidth;
    // The first line has 14 characters, but the last two are blanks. The column is still refused
    // as past the end, so trailing blanks do not count as text.
    pastTheLines.fieldFolder = {13, 14, 0};
    TextLimits small;
    small.maxLineChars = 64;
    SubjectsImportOptions limited;
    limited.limits = small;
    struct Case
    {
        const char* name;
        QByteArray bytes;
        DetailsImportSettings settings;
        SubjectsImportOptions options;
        const char* says;
    };
    // The first case gives its length, 9, because the bytes contain zeros that would end a plain
    // string. In the second the literal is split after BF so that the digit 1 is not read as part
    // of the hex escape; its C3 lacks the byte that must follow it. In the last case row 1 is
    // good, yet it must not be imported either.
    const Case cases[] = {
        {"not text", QByteArray("1,A\r\n\0\0\x01\x02", 9), Roster(), {}, "not a text file"},
        {"encoding error",
         QByteArray("\xEF\xBB\xBF"
                    "1,Zo\xC3\r\n"),
         Roster(),
         {},
         "not valid UTF-8"},
        {"long line", "1,A\r\n2," + QByteArray(100, 'x') + "\r\n", Roster(), limited, "line 2 is longer"},
        {"a column of no width", "Smith     5A\r\n", noWidth, {}, "no width"},
        {"a column past every line", "Smith     5A  \r\nJones     5B\r\n", pastTheLines, {}, "past the end"},
        {"value the field refuses", "1,A,,7\r\n2,B,,seven\r\n", Roster(), {}, "Line 2"},
    };
    for (const Case& c : cases)
    {
        const SubjectsImportResult result = Import(c.bytes, c.settings, c.options);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.error.contains(QLatin1String(c.says)))
            << c.name << ": " << result.error.toStdString();
        EXPECT_EQ(doc->GetSubjects().size(), 1) << c.name;
        EXPECT_TRUE(doc->GetFolders().isEmpty()) << c.name;
        // An empty file does send the begin and end events; a refused one must not. The checks,
        // those of the field values included, therefore have to be done before the run is opened
        // and the job is touched.
        EXPECT_TRUE(events.names.isEmpty()) << c.name << ": nothing was begun";
    }
    const SubjectsImportResult unreadable = ImportSubjectsFile(*doc, Path("nowhere.txt"), Roster());
    EXPECT_FALSE(unreadable.ok);
    EXPECT_TRUE(unreadable.error.contains(Path("nowhere.txt")));
}

TEST_F(SubjectsImportTest, AFailureOfTheJobTakesTheWholeRunBack)
{
    DetailsValues values;
    values.SetValue(Key("ID"), Variant(u"1"));
    values.SetValue(Key("First"), Variant(u"Ann"));
    // Ann is added before the failure is set up, so she is not one of the new subjects counted.
    const ObjectID ann = doc->AddSubject(ObjectID(), QStringLiteral("a"), values);
    DetailsImportSettings s = Roster();
    s.different = 3;
    // Row 1 updates Ann, so the new subjects are B, C and D, and the failure comes at row 4. By
    // then Ann has been changed, and B and C, folders and families have been added, which gives
    // the run something of each kind to take back.
    FailingJobFile::FailAt() = 3; // the third new subject fails
    const SubjectsImportResult result =
        Import("1,Smith,Anna,,Class 1,Smith,x\r\n2,B,,,Class 2,Lee,\r\n3,C,,,,,\r\n4,D,,,Class 3,,\r\n", s);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QLatin1String("store failed"))) << result.error.toStdString();
    // Listeners that saw the run begin must also see it end when it fails, or they would go on
    // waiting for it.
    EXPECT_EQ(Bracket(), kBracket) << "the end events follow the begin events";
    // B and C were added without an error and must be gone too, not just D, at which the run
    // failed.
    EXPECT_EQ(doc->GetSubjects(), ObjectIDList{ann});
    // Changed values are put back as well as added objects removed: Anna is Ann again, and the
    // label x is a again.
    EXPECT_EQ(Value(*doc, ann, "First"), QStringLiteral("Ann"));
    EXPECT_EQ(doc->GetSubjectLabel(ann), QStringLiteral("a"));
    EXPECT_TRUE(doc->GetFolders().isEmpty());
    EXPECT_TRUE(doc->GetFamilies().isEmpty());
}
} // namespace
