// Subjects for unmatched images over a job file of 12 pictures: numbers with the digits of the
// image count, tags and file names in the named fields, matched and pre-matched rows, pictures
// turned off, and an error in the middle of the run that leaves the main window enabled and
// the batch closed.
#include "PagesTestSupport.h"

#include "platform/engine/Engine.h"
#include "plenwick/details/pages/UnmatchedImagesSubjects.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/exchange/FromImagesSettings.h"

#include <QImage>
#include <QTimer>

class UnmatchedImagesSubjectsTest : public PagesTest
{
protected:
    /// A job with the fields Number (text), Tag (`tagType`) and File, and 12 pictures named
    /// by `name`; picture 3 is matched to a subject made before, picture 5 is turned off.
    void MakePictureJob(int32_t tagType, const std::function<QString(int)>& name)
    {
        doc = std::make_unique<CTheDocument>(BackEndJobFile, 1);
        ASSERT_TRUE(doc->NewFile(dir.filePath(QStringLiteral("Pictures job.zqb")), 0, PropertyMap(), false));
        DetailsFields fields;
        const std::pair<const char*, int32_t> made[] = {
            {"Number", DetailFieldText}, {"Tag", tagType}, {"File", DetailFieldText}};
        for (const auto& [fieldName, type] : made)
        {
            DetailsField field;
            field.key = NewUniqueKey();
            field.name = QString::fromLatin1(fieldName);
            field.type = type;
            fields.Add(field);
        }
        doc->SetSubjectFields(fields);
        for (int i = 1; i <= 12; ++i)
        {
            ImageImportItem item;
            item.name = name(i);
            item.sourcePath = dir.filePath(item.name);
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 25, 100, 200));
            ASSERT_TRUE(picture.save(item.sourcePath, "JPG"));
            ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
            ASSERT_EQ(bitmap->Init(0), S_OK);
            const std::u16string path = item.sourcePath.toStdU16String();
            ASSERT_EQ(bitmap->LoadFile(path.c_str(), 24), S_OK);
            item.bitmap = bitmap;
            images.append(doc->AddImage(IndividualImageType, -1, item, 0, ImageAdjustments()));
        }
        earlier = doc->AddSubject(ObjectID(), QString(), DetailsValues());
        doc->MatchImageToSubject(doc->GetImageMatchRow(images[2]), earlier);
        doc->SetImageOff(images[4], true);
        doc->Connect(&events);
        events.names.clear();
    }
    QString Value(const ObjectID& subject, const char* field)
    {
        const QString key = doc->GetSubjectFields().GetFieldByName(QString::fromLatin1(field)).key;
        return QString::fromStdU16String(Variant(doc->GetSubjectDetail(subject, key)).ToText());
    }
    ObjectID SubjectOf(int picture)
    {
        const ObjectID row = doc->GetImageMatchRow(images[picture - 1]);
        for (const MatchRow& r : doc->GetMatchRows())
            if (r.key == row && r.kind == 2)
                return r.objectId;
        return ObjectID();
    }
    int Count(const char* name) const { return int(events.names.count(QString::fromLatin1(name))); }

    ObjectIDList images;
    ObjectID earlier;
};

TEST_F(UnmatchedImagesSubjectsTest, EveryUnmatchedPictureGetsASubjectWithItsNumberTagAndFileName)
{
    MakePictureJob(DetailFieldText, [](int i) { return QStringLiteral("pic%1.jpg").arg(i); });
    DetailsFromImagesSettings settings;
    settings.useImageNo = true;
    settings.imageNoField = QStringLiteral("number"); // names match without regard to case
    settings.useImageTag = true;
    settings.imageTagField = QStringLiteral("Tag");
    settings.useImageFilename = true;
    settings.imageFilenameField = QStringLiteral("File");
    QWidget window;
    int reloads = 0;
    const int before = int(doc->GetSubjects().size());
    EXPECT_EQ(CreateSubjectsForUnmatchedImages(*doc, settings, classA, &window, [&] { ++reloads; }), 10);
    EXPECT_EQ(int(doc->GetSubjects().size()), before + 10);
    EXPECT_EQ(SubjectOf(3), earlier) << "a matched picture keeps its subject";
    EXPECT_TRUE(SubjectOf(5).IsEmpty()) << "a picture turned off gets none";
    const ObjectID seventh = SubjectOf(7);
    ASSERT_FALSE(seventh.IsEmpty());
    EXPECT_EQ(Value(seventh, "Number"), QStringLiteral("07")) << "two digits for 12 pictures";
    EXPECT_EQ(Value(SubjectOf(12), "Number"), QStringLiteral("12"));
    EXPECT_EQ(Value(seventh, "Tag"), doc->GetImageName(images[6], false));
    EXPECT_EQ(Value(seventh, "File"), doc->GetImageName(images[6], true));
    EXPECT_EQ(Count("ItemMultipleBeginEvent"), 1);
    EXPECT_EQ(Count("ItemMultipleEndEvent"), 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(window.isEnabled());

    // A second run finds nothing left to do.
    EXPECT_EQ(CreateSubjectsForUnmatchedImages(*doc, settings, ObjectID(), &window, {}), 0);
}

TEST_F(UnmatchedImagesSubjectsTest, AnErrorInTheMiddleLeavesTheWindowEnabledAndTheBatchClosed)
{
    MakePictureJob(DetailFieldText, [](int i) { return QStringLiteral("%1.jpg").arg(i); });
    DetailsFromImagesSettings settings;
    settings.useImageTag = true;
    settings.imageTagField = QStringLiteral("Tag");
    settings.useImageNo = true;
    settings.imageNoField = QStringLiteral("No such field"); // left out, the rest still written
    QWidget window;
    int reloads = 0;
    // The run handles pending messages between rows: at the fourth row the job goes away, so
    // the document's next answer is an error.
    int rows = 0;
    std::function<void()> tick = [&]
    {
        if (++rows == 4)
            doc->Close();
        else
            QTimer::singleShot(0, tick);
    };
    QTimer::singleShot(0, tick);
    EXPECT_ANY_THROW(
        CreateSubjectsForUnmatchedImages(*doc, settings, ObjectID(), &window, [&] { ++reloads; }));
    EXPECT_EQ(rows, 4);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(Count("ItemMultipleBeginEvent"), 1);
    EXPECT_EQ(Count("ItemMultipleEndEvent"), 1) << "the batch is closed";
    EXPECT_EQ(reloads, 1);
}
