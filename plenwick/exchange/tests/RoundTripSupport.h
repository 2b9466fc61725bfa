// The round trip of a subject list: a job of 300 subjects in 12 folders and 40 families whose
// images carry corrections, crops and keying, the export and import setups that carry them, and
// the comparison of what an import made with what the source job held.
#pragma once

#include "plenwick/exchange/ExportSettings.h"
#include "plenwick/exchange/ImportSettings.h"
#include "plenwick/exchange/tests/ExchangeTestSupport.h"

#include <map>
#include <vector>

// Builds a job, carries its subject list through export and import, and checks what arrives.
// FillRoundTripJob stores values derived from the loop index and returns the same values as
// records, which CompareRoundTrip later takes as the truth. RoundTripExport and RoundTripImport
// both walk the table from RoundTripColumns, so the written and the read positions agree as long
// as both get the same delimiter. The comparison finds subjects by their ID, not by their order.
struct SourceSubject
{
    // An empty family or pose means that the subject has none, and the comparison expects none
    // after the import.
    QString id, last, first, sex, folder, family, label, pose;
    int grade = 0;
    // Image numbers start at 1, so subject i has image i + 1.
    int image = 0;
    ColorCorrect correction;
    CropScale crop;
    ChromaKey key;
};

// 300 subjects give each of the 12 folders 25, and the IDs run from S1000 to S1299, all five
// characters long.
constexpr int kRoundTripSubjects = 300;

/// Fills `job` (which has JobTest's fields and no images) and answers what it wrote.
inline std::vector<SourceSubject> FillRoundTripJob(CTheDocument& job)
{
    // The images must exist first, because the loop below looks them up by the numbers 1 to 300.
    JobTest::AddImagesTo(job, kRoundTripSubjects);
    std::vector<ObjectID> folders, families;
    for (int f = 0; f < 12; ++f)
        folders.push_back(job.AddFolder(ObjectID(), QStringLiteral("Class %1").arg(f + 1), {}));
    // Family names count from 0 and class names from 1: families[5] is "Family Ünal 5", but
    // folders[5] is "Class 6".
    for (int f = 0; f < 40; ++f)
        families.push_back(
            job.AddFamily(ObjectID(), ObjectID(), QStringLiteral("Family Ünal %1").arg(f), {}));
    const DetailsFields fields = job.GetSubjectFields();
    auto key = [&](const char* name) { return fields.GetFieldByName(QString::fromLatin1(name)).key; };
    std::vector<SourceSubject> written;
    for (int i = 0; i < kRoundTripSubjects; ++i)
    {
        SourceSubject s;
        s.id = QStringLiteral("S%1").arg(1000 + i);
        s.last = QStringLiteral("Müller-%1").arg(i);
        s.first = i % 2 ? QStringLiteral("Zoë") : QStringLiteral("Åsa");
        s.sex = i % 2 ? QStringLiteral("F") : QStringLiteral("M");
        s.grade = i % 12 + 1;
        s.folder = QStringLiteral("Class %1").arg(i % 12 + 1);
        s.label = QStringLiteral("L%1").arg(i);
        DetailsValues values;
        values.SetValue(key("ID"), Variant(s.id.toStdU16String()));
        values.SetValue(key("Last"), Variant(s.last.toStdU16String()));
        values.SetValue(key("First"), Variant(s.first.toStdU16String()));
        values.SetValue(key("Sex"), Variant(s.sex.toStdU16String()));
        // Stored as a LONG because the comparison accepts the grade only as VT_I4, not as text.
        values.SetValue(key("Grade"), Variant(LONG(s.grade)));
        const ObjectID subject = job.AddSubject(folders[size_t(i % 12)], s.label, values);
        // The first 120 subjects fill the 40 families with three members each; family 5 gets
        // subjects 5, 45 and 85. The rest stay without a family.
        if (i < 120)
        {
            s.family = QStringLiteral("Family Ünal %1").arg(i % 40);
            job.AddFamilyMember(families[size_t(i % 40)], subject);
        }
        s.image = i + 1;
        const ObjectID image = job.GetImageByNumber(s.image, IndividualImageType);
        job.MatchImageNumberToSubject(s.image, subject);
        // The differing moduli vary the six values independently and give negative, zero and
        // positive numbers: i = 10 passes -3, 0, -3, 5, 4, 7. The record keeps what SetClamped
        // made of them, and the job gets that same object.
        s.correction.SetClamped(i % 9 - 4, i % 5, -(i % 7), i % 11 - 5, i % 13 - 6, i % 17 - 3);
        job.SetImageColorCorrection(image, s.correction);
        // Offsets run from -0.21 to 0.21 and from -0.06 to 0.06, the scale from 1.0 to 1.45; i =
        // 10 gives about 0, -0.06 and 1.3.
        s.crop = MakeCropScale((i % 7) * 0.07 - 0.21, (i % 5) * 0.03 - 0.06, 1.0 + (i % 4) * 0.15);
        job.SetImageCropScale(image, s.crop, ObjectID());
        // Every third image is keyed, 100 in all, and every sixth also has second samples, so both
        // forms of the record make the trip.
        if (i % 3 == 0)
        {
            s.key.mode = 1;
            s.key.enabled = true;
            s.key.keyerSettings = QByteArray("tolerance=") + QByteArray::number(i) + "; spill=2";
            s.key.firstSamples = {ChromaKeySample{{1, i, 2, 3, 4}}, ChromaKeySample{{0, 9, 8, 7, i % 50}}};
            if (i % 6 == 0)
                s.key.secondSamples = {ChromaKeySample{{1, 5, 6, 7, i}}};
            job.SetImageChromaKey(image, s.key);
        }
        else
            s.key = job.GetImageChromaKey(image);
        if (i % 2 == 0)
        {
            s.pose = QStringLiteral("Portrait");
            job.SetImagePose(image, s.pose);
        }
        written.push_back(s);
    }
    return written;
}

/// The columns of the round trip, their fixed widths and the field each is read into.
struct RoundTripColumn
{
    const char* id;   // a token, or null for a field
    const char* name; // a field name
    // Must hold the longest value of the column: "Family Ünal 39" takes 14 of its 16 characters.
    int length;
};

inline const std::vector<RoundTripColumn>& RoundTripColumns()
{
    // The order here sets the order in the file, and the widths add up to the fixed positions: ID
    // is 1-6, Last 7-22, First 23-30, and the pose ends the line at 441.
    static const std::vector<RoundTripColumn> columns = {
        {nullptr, "ID", 6},
        {nullptr, "Last", 16},
        {nullptr, "First", 8},
        {nullptr, "Grade", 3},
        {nullptr, "Sex", 1},
        {"{folder}", nullptr, 10},
        {"{family}", nullptr, 16},
        {"{label}", nullptr, 5},
        {"{image:no}", nullptr, 4},
        {"{image:corrections}", nullptr, 26},
        {"{image:cropping}", nullptr, 16},
        {"{image:chromakey}", nullptr, 120},
        {"{image:chromaprotect}", nullptr, 200},
        {"{image:pose}", nullptr, 10},
    };
    return columns;
}

/// `delimiter` 0 means fixed width, '\t' TAB.
inline DetailsExportSettings RoundTripExport(char delimiter, bool utf8, int format)
{
    DetailsExportSettings s;
    s.fileType = delimiter == 0 ? 0 : 1;
    s.fieldDelimitedTab = delimiter == '\t';
    // For TAB and fixed width the comma is only a filler; fieldDelimitedTab or fileType tells
    // those cases apart.
    s.fieldDelimiter = delimiter == '\t' || delimiter == 0 ? ',' : delimiter;
    s.utf8TextFiles = utf8;
    s.imageCorrectionsFormat = format;
    s.imageCroppingFormat = format;
    for (const RoundTripColumn& c : RoundTripColumns())
    {
        if (c.id)
            s.columns.AddToken(QLatin1String(c.id), c.length);
        else
            s.columns.AddField(QLatin1String(c.name), c.length);
    }
    return s;
}

// Call it with the delimiter given to RoundTripExport; a different one would look for the columns
// in the wrong places.
inline DetailsImportSettings RoundTripImport(char delimiter)
{
    DetailsImportSettings s;
    s.fileType = delimiter == 0 ? 0 : 1;
    s.fieldDelimitedTab = delimiter == '\t';
    s.fieldDelimiter = delimiter == '\t' || delimiter == 0 ? ',' : delimiter;
    s.itemMatchImage = true;
    s.matchBy = 1;
    s.matchImage = 0;
    s.importCorrections = s.importCropping = s.importChromakey = s.importChromaProtect = s.importPose = true;
    s.itemUniqueField = QStringLiteral("ID");
    // Maps each token to the member of `s` that takes its position. The pointers are used only
    // while this local `s` is alive.
    std::map<QString, ImportColumn*> tokens = {
        {"{folder}", &s.fieldFolder},
        {"{family}", &s.fieldFamily},
        {"{label}", &s.fieldLabel},
        {"{image:no}", &s.fieldImage},
        {"{image:corrections}", &s.fieldCorrections},
        {"{image:cropping}", &s.fieldCropping},
        {"{image:chromakey}", &s.fieldChromakey},
        {"{image:chromaprotect}", &s.fieldChromaProtect},
        {"{image:pose}", &s.fieldPose},
    };
    int from = 1;
    int number = 1;
    for (const RoundTripColumn& c : RoundTripColumns())
    {
        // Fixed width uses an inclusive range counted from 1, delimited files a column number
        // counted from 1, with the unused part left 0. Last becomes {7, 22, 0} or {0, 0, 2}.
        const ImportColumn place =
            delimiter == 0 ? ImportColumn{from, from + c.length - 1, 0} : ImportColumn{0, 0, number};
        // at() throws for a token that the map lacks, so a new token column needs an entry there
        // too.
        if (c.id)
            *tokens.at(QLatin1String(c.id)) = place;
        else
            s.fieldMapItem.Set(QLatin1String(c.name), place);
        // The ID is placed twice, as an ordinary mapped field and as fieldItem. The null test
        // comes first because token columns have no name.
        if (c.name && QLatin1String(c.name) == QLatin1String("ID"))
            s.fieldItem = place;
        from += c.length;
        ++number;
    }
    return s;
}

/// What `job` holds after the import, against the source.
inline void CompareRoundTrip(const CTheDocument& job, const std::vector<SourceSubject>& written,
                             const std::string& run)
{
    // Stops this function at a wrong count, since the checks below would then only repeat the
    // failure many times.
    ASSERT_EQ(job.GetSubjects().size(), kRoundTripSubjects) << run;
    EXPECT_EQ(job.GetFolders().size(), 12) << run;
    EXPECT_EQ(job.GetFamilies().size(), 40) << run;
    // A repeated ID would overwrite its entry, but with exactly 300 subjects and all 300 written
    // IDs found below, none can be repeated.
    std::map<QString, ObjectID> byId;
    for (const ObjectID& subject : job.GetSubjects())
        byId[JobTest::ValueOf(job, subject, "ID")] = subject;
    for (const SourceSubject& s : written)
    {
        const std::string where = run + " " + s.id.toStdString();
        // Must come before the lookup, because operator[] would insert an empty ObjectID for an ID
        // that is not there.
        ASSERT_EQ(byId.count(s.id), 1u) << where;
        const ObjectID subject = byId[s.id];
        EXPECT_EQ(JobTest::ValueOf(job, subject, "Last"), s.last) << where;
        EXPECT_EQ(JobTest::ValueOf(job, subject, "First"), s.first) << where;
        EXPECT_EQ(JobTest::ValueOf(job, subject, "Sex"), s.sex) << where;
        const Variant grade = job.GetSubjectDetail(subject, JobTest::KeyOf(job, "Grade"));
        EXPECT_TRUE(grade.vt == VT_I4 && grade.lVal == s.grade) << where;
        EXPECT_EQ(job.GetFolderName(job.GetSubjectHomeFolder(subject)), s.folder) << where;
        const ObjectID family = job.GetSubjectFamily(subject);
        EXPECT_EQ(family.IsEmpty() ? QString() : job.GetFamilyName(family), s.family) << where;
        EXPECT_EQ(job.GetSubjectLabel(subject), s.label) << where;
        const ObjectID image = job.GetImageByNumber(s.image, IndividualImageType);
        // The list must hold this one image and no other, so an image matched to a second subject
        // shows up too.
        EXPECT_EQ(job.GetSubjectImages(subject), ObjectIDList{image}) << where;
        EXPECT_EQ(job.GetImageColorCorrection(image), s.correction) << where;
        const CropScale crop = job.GetImageCropScale(image, ObjectID());
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the exported text has to
        // keep nearly the full precision of a double.
        EXPECT_DOUBLE_EQ(crop.x, s.crop.x) << where;
        EXPECT_DOUBLE_EQ(crop.y, s.crop.y) << where;
        EXPECT_DOUBLE_EQ(crop.scale, s.crop.scale) << where;
        // An image without keying keeps the default record of its own back end.
        if (s.key.mode == 1)
        {
            EXPECT_TRUE(job.GetImageChromaKey(image) == s.key) << where;
        }
        const PoseSet poses = job.GetImagePoses(image);
        EXPECT_EQ(poses.empty() ? QString() : *poses.begin(), s.pose) << where;
    }
}
