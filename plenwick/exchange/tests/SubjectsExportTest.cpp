// The subject-details text export: the exact bytes of a small job against a file written by
// hand from the layout, the rules of values and lines, the failures that write nothing, and
// the round trip of a large job through every delimiter and encoding.
#include "plenwick/exchange/SubjectsExport.h"
#include "plenwick/exchange/SubjectsImport.h"
#include "plenwick/exchange/tests/RoundTripSupport.h"

namespace
{
// Builds small jobs in the fixture's doc, exports them with chosen columns and settings, and
// compares the result byte for byte with text spelled out in the test. Export() builds the bytes
// in memory through MakeSubjectsExport, while the tests of files and failures go through
// ExportSubjectsFile. The last test feeds the written files back through the import and compares
// the subjects instead of the bytes. A test must fill doc before it exports, since the rows come
// from what the job holds at that moment.
class SubjectsExportTest : public JobTest
{
protected:
    /// Zoë Jones (ID 2, grade 8, 5B, no image) and Ann Smith (ID 1, grade 7, 5A, label a1,
    /// image 1 with a correction and a crop).
    void SmallJob()
    {
        // The image has to exist before GetImageByNumber and MatchImageNumberToSubject below can
        // refer to number 1.
        AddImages(*doc, 1);
        const ObjectID a = doc->AddFolder(ObjectID(), QStringLiteral("5A"), {});
        const ObjectID b = doc->AddFolder(ObjectID(), QStringLiteral("5B"), {});
        DetailsValues ann;
        ann.SetValue(Key("ID"), Variant(u"1"));
        ann.SetValue(Key("Last"), Variant(u"Smith"));
        ann.SetValue(Key("First"), Variant(u"Ann"));
        ann.SetValue(Key("Grade"), Variant(LONG(7)));
        const ObjectID annId = doc->AddSubject(a, QStringLiteral("a1"), ann);
        DetailsValues zoe;
        zoe.SetValue(Key("ID"), Variant(u"2"));
        zoe.SetValue(Key("Last"), Variant(u"Jones"));
        zoe.SetValue(Key("First"), Variant(u"Zoë"));
        zoe.SetValue(Key("Grade"), Variant(LONG(8)));
        // Zoë is added after Ann yet stands first in the expected bytes, so the rows do not follow
        // the order of adding.
        doc->AddSubject(b, QString(), zoe);
        const ObjectID image = doc->GetImageByNumber(1, IndividualImageType);
        doc->MatchImageNumberToSubject(1, annId);
        // The members run R, G, B, I, C, S: the values 0, 0, 0, 5, -3, 2 come out as
        // I+5/C-3/R0/G0/B0/S+2.
        doc->SetImageColorCorrection(image, ColorCorrect{0, 0, 0, 5, -3, 2});
        // Offsets are fractions here and hundredths in the text, and y changes its sign: 0.12,
        // 0.03 and scale 1.0 become +12/-3/100.
        doc->SetImageCropScale(image, MakeCropScale(0.12, 0.03, 1.0), ObjectID());
    }
    QByteArray Export(const DetailsExportSettings& s)
    {
        QByteArray bytes;
        int lines = 0;
        QString error;
        // An ASSERT cannot be used in a function that returns a value, so after a failure the
        // bytes are still returned and the caller's comparison goes on.
        EXPECT_TRUE(MakeSubjectsExport(*doc, s, bytes, lines, error)) << error.toStdString();
        return bytes;
    }
};

TEST_F(SubjectsExportTest, TheBytesOfASmallJobAsTheLayoutSays)
{
    SmallJob();
    DetailsExportSettings s;
    for (const char* id : {"{name}"})
        s.columns.AddToken(QLatin1String(id), 0);
    s.columns.AddField(QStringLiteral("id"), 0); // names compare without case
    s.columns.AddField(QStringLiteral("Grade"), 0);
    s.columns.AddToken(QStringLiteral("{folder}"), 0);
    s.columns.AddToken(QStringLiteral("{label}"), 0);
    s.columns.AddToken(QStringLiteral("{image:no}"), 0);
    s.columns.AddToken(QStringLiteral("{image:corrections}"), 0);
    s.columns.AddToken(QStringLiteral("{image:cropping}"), 0);
    s.columns.AddToken(QStringLiteral("{retouch}"), 0);
    // A field the job does not have still takes its place as an empty column. That is why the
    // expected lines end in "0," with nothing after the comma.
    s.columns.AddField(QStringLiteral("No such field"), 0);
    // Written by hand: no header, "," between columns, CR LF, Windows-1252 (ë is EB).
    const QByteArray ansi = "Zo\xEB Jones,2,8,5B,,,/////,//,0,\r\n"
                            "Ann Smith,1,7,5A,a1,1,I+5/C-3/R0/G0/B0/S+2,+12/-3/100,0,\r\n";
    // Zoë has no image, but the composite columns keep their separators: five slashes for six
    // empty corrections, two for the three empty crop parts.
    EXPECT_EQ(Export(s), ansi);
    s.utf8TextFiles = true;
    // Only the encoding changes: the file now starts with the byte order mark EF BB BF, and ë
    // takes the two bytes C3 AB.
    EXPECT_EQ(Export(s), QByteArray("\xEF\xBB\xBFZo\xC3\xAB Jones,2,8,5B,,,/////,//,0,\r\n"
                                    "Ann Smith,1,7,5A,a1,1,I+5/C-3/R0/G0/B0/S+2,+12/-3/100,0,\r\n"));

    // Fixed width: numbers padded on the left, texts on the right, long values cut.
    DetailsExportSettings fixed;
    // File type 0 is fixed width, where the second argument of AddToken and AddField is the width
    // in characters.
    fixed.fileType = 0;
    fixed.columns.AddToken(QStringLiteral("{name}"), 7);
    fixed.columns.AddField(QStringLiteral("Grade"), 3);
    fixed.columns.AddToken(QStringLiteral("{image:no}"), 4);
    // Width 0 writes nothing, so 5A and 5B are missing from the lines. The others add up to 7 + 3
    // + 4 + 3 = 17 characters.
    fixed.columns.AddToken(QStringLiteral("{folder}"), 0);
    fixed.columns.AddToken(QStringLiteral("{label}"), 3);
    EXPECT_EQ(Export(fixed), QByteArray("Zo\xEB Jon  8       \r\n"
                                        "Ann Smi  7   1a1 \r\n"));

    const QString path = Path("subjects.txt");
    // The file must hold the same bytes as the export in memory, and the line count is 2 because
    // there is no header.
    const SubjectsExportResult written = ExportSubjectsFile(*doc, path, s);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    EXPECT_EQ(written.lines, 2);
    EXPECT_EQ(ReadFile(path), Export(s));
}

TEST_F(SubjectsExportTest, ValuesNeverSplitARecord)
{
    DetailsValues values;
    // The value holds a comma, a CR, an LF and a tab, so each delimiter below meets a character it
    // would clash with. CR and LF become "_" in all the runs, but a comma or tab is replaced only
    // while it is the delimiter.
    values.SetValue(Key("Last"), Variant(u"Smith, John\r\nsecond\tline"));
    doc->AddSubject(ObjectID(), QString(), values);
    DetailsExportSettings s;
    s.columns.AddField(QStringLiteral("Last"), 0);
    s.columns.AddToken(QStringLiteral("{image:corrections}"), 0);
    EXPECT_EQ(Export(s), QByteArray("Smith_ John__second\tline,/////\r\n"));
    // The tab flag wins over fieldDelimiter, which still holds the comma. The comma in the value
    // therefore survives now and the tab becomes "_".
    s.fieldDelimitedTab = true;
    EXPECT_EQ(Export(s), QByteArray("Smith, John__second_line\t/////\r\n"));
    s.fieldDelimitedTab = false;
    s.fieldDelimiter = ';';
    // In format 3 the separators are ";" here, like the delimiter: one delimiter and five
    // separators give the six in a row.
    s.imageCorrectionsFormat = 3;
    EXPECT_EQ(Export(s), QByteArray("Smith, John__second\tline;;;;;;\r\n"))
        << "format 3 keeps its separators";
    s.columns.RemoveAll();
    EXPECT_EQ(Export(s), QByteArray("\r\n")) << "no columns: one empty line per record";
}

TEST_F(SubjectsExportTest, ALinePerImageWritesThePrimaryImageLast)
{
    AddImages(*doc, 3);
    const ObjectID subject = doc->AddSubject(ObjectID(), QString(), {});
    doc->AddSubject(ObjectID(), QString(), {}); // no image: one line with empty image columns
    for (int n = 1; n <= 3; ++n)
        doc->MatchImageNumberToSubject(n, subject);
    // The middle image is made primary so that the expected order 1, 3, 2 differs from both rising
    // and falling numbers.
    doc->SetImagePrimary(doc->GetImageByNumber(2, IndividualImageType));
    DetailsExportSettings s;
    // With how set to 1 a subject gets a line for each of its images instead of a single line.
    s.how = 1;
    s.columns.AddToken(QStringLiteral("{image:no}"), 0);
    s.columns.AddToken(QStringLiteral("{image:cropping}"), 0);
    const QByteArray bytes = Export(s);
    // Neither subject has a name or other value to order them by, so both orders of the subjects
    // are accepted. Within the first subject the order of the images is fixed. An untouched image
    // gives the crop 0/0/100.
    EXPECT_TRUE(bytes == "1,0/0/100\r\n3,0/0/100\r\n2,0/0/100\r\n,//\r\n" ||
                bytes == ",//\r\n1,0/0/100\r\n3,0/0/100\r\n2,0/0/100\r\n")
        << bytes.toStdString();
}

TEST_F(SubjectsExportTest, FailuresWriteNothingAndSaySo)
{
    doc->AddSubject(ObjectID(), QString(), {});
    DetailsExportSettings s;
    s.columns.AddToken(QStringLiteral("{key}"), 0);
    // No delimiter character and no tab flag: the export is refused before a file is created.
    s.fieldDelimiter = 0;
    const SubjectsExportResult noDelimiter = ExportSubjectsFile(*doc, Path("a.txt"), s);
    EXPECT_FALSE(noDelimiter.ok);
    EXPECT_TRUE(noDelimiter.error.contains(QLatin1String("no field delimiter")));
    EXPECT_FALSE(QFile::exists(Path("a.txt")));
    // The delimiter is put back so that the missing folder is the one thing wrong in the next
    // call.
    s.fieldDelimiter = ',';
    const SubjectsExportResult noFolder = ExportSubjectsFile(*doc, Path("missing/a.txt"), s);
    EXPECT_FALSE(noFolder.ok);
    EXPECT_TRUE(noFolder.error.contains(Path("missing/a.txt"))) << noFolder.error.toStdString();
}

TEST_F(SubjectsExportTest, ALargeJobComesBackTheSameInEveryDelimiterAndEncoding)
{
    const std::vector<SourceSubject> written = FillRoundTripJob(*doc);
    struct Run
    {
        // 0 stands for fixed width, as the name built below shows.
        char delimiter;
        bool utf8;
        int format;
    };
    const Run runs[] = {{',', false, 0},  {',', true, 1},  {';', false, 4}, {';', true, 0},
                        {'\t', false, 1}, {'\t', true, 4}, {0, true, 4}};
    int n = 0;
    for (const Run& run : runs)
    {
        const std::string name = std::string("delimiter ") +
                                 (run.delimiter == '\t' ? "TAB"
                                  : run.delimiter       ? std::string(1, run.delimiter)
                                                        : "fixed") +
                                 (run.utf8 ? " utf-8" : " cp-1252") + " format " + std::to_string(run.format);
        const QString path = dir.filePath(QStringLiteral("export%1.txt").arg(n));
        const SubjectsExportResult exported =
            ExportSubjectsFile(*doc, path, RoundTripExport(run.delimiter, run.utf8, run.format));
        ASSERT_TRUE(exported.ok) << name << exported.error.toStdString();
        EXPECT_EQ(exported.lines, kRoundTripSubjects) << name;
        // The number goes up here, after the export's path has used it, so a run's file and its
        // target job share one number.
        std::unique_ptr<CTheDocument> target = NewJob(QStringLiteral("target%1").arg(n++));
        AddImages(*target, kRoundTripSubjects);
        // The import settings are made from the delimiter alone. The encoding and the corrections
        // format of the run are not passed on, so the import has to cope with them from the file
        // itself.
        const SubjectsImportResult imported =
            ImportSubjectsFile(*target, path, RoundTripImport(run.delimiter));
        ASSERT_TRUE(imported.ok) << name << imported.error.toStdString();
        CompareRoundTrip(*target, written, name);
        target->Close();
    }
}
} // namespace
