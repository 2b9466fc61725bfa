// Masks and backgrounds of the selected images: from a file, from a detail field (a value names
// a picture only as a plain file name in the job's folders), on and off, and the bad inputs.
#include "ImagesViewTestSupport.h"

#include "plenwick/document/DetailsFields.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace imagesviewtest;

class ImagesMasksTest : public ImagesViewTest
{
protected:
    // A subject with the text field "Mask" set to `value`, matched to image `number`.
    void MatchWithMask(int number, const QString& value)
    {
        const ObjectID subject =
            document->AddSubject(ObjectID(), QStringLiteral("s%1").arg(number), DetailsValues());
        document->SetSubjectDetail(subject, QStringLiteral("MASKKEY"), Variant(value.toStdU16String()));
        document->MatchImageNumberToSubject(number, subject);
    }
    QString Picture(const QString& name)
    {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

TEST_F(ImagesMasksTest, AFieldValueNamesAPictureOnlyAsAPlainNameInTheJobsFolders)
{
    DetailsFields fields = document->GetSubjectFields();
    DetailsField field;
    field.key = QStringLiteral("MASKKEY");
    field.name = QStringLiteral("Mask");
    fields.Add(field);
    document->SetSubjectFields(fields);
    Picture(QStringLiteral("Blue.png"));
    const QString outside = Picture(QStringLiteral("x.png")); // an existing picture by full path

    const QStringList values{QStringLiteral("Blue"),       QStringLiteral("../x.png"),
                             QStringLiteral("/etc/x.png"), outside,
                             QStringLiteral("Missing"),    QStringLiteral("Blue")};
    ObjectIDList images;
    for (int i = 0; i < values.size(); ++i)
        images << Add();
    for (int i = 0; i < values.size(); ++i)
        MatchWithMask(i + 1, values[i]);
    CountingView& v = MakeView(3, 2, 600, 400);
    v.SelectAll(true);
    v.m_chooseField = [](const DetailsFields&, QString& name)
    {
        name = QStringLiteral("mask"); // field names are compared without regard to case
        return true;
    };
    ui.ExpectMessageBox(IDOK, QStringLiteral("../x.png"));
    v.OnCmdMsg(35321, nullptr);

    // Blue is found through the appended extension and loaded once for both of its images.
    EXPECT_EQ(document->GetMasks().size(), 1);
    EXPECT_FALSE(document->GetImageMask(images[0]).IsEmpty());
    EXPECT_EQ(document->GetImageMask(images[5]), document->GetImageMask(images[0]));
    EXPECT_TRUE(document->IsImageMaskOn(images[0]));
    for (int i = 1; i <= 4; ++i)
    {
        EXPECT_TRUE(document->GetImageMask(images[i]).IsEmpty()) << values[i].toStdString();
        EXPECT_FALSE(document->IsImageMaskOn(images[i])) << values[i].toStdString();
    }
    const auto boxes = ui.CallsOf(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 1u);
    for (const QString& refused : {QStringLiteral("/etc/x.png"), outside, QStringLiteral("Missing")})
        EXPECT_TRUE(boxes[0].text.contains(refused)) << refused.toStdString();

    // Off and on switch the selected images' masks.
    v.OnCmdMsg(35314, nullptr);
    EXPECT_FALSE(document->IsImageMaskOn(images[0]));
    v.OnCmdMsg(35313, nullptr);
    EXPECT_TRUE(document->IsImageMaskOn(images[0]));
}

TEST_F(ImagesMasksTest, AFileThatIsNoPictureOrIsMissingIsReportedAndChangesNothing)
{
    const ObjectID image = Add();
    CountingView& v = MakeView();
    v.SelectAll(true);
    const QString bogus = folder.filePath(QStringLiteral("notes.png"));
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture");
    file.close();
    struct Case
    {
        UINT command;
        QString path;
        const char* message;
    };
    const Case cases[] = {
        {35315, bogus, "is not a picture"},
        {35317, folder.filePath(QStringLiteral("gone.jpg")), "cannot be found"},
    };
    for (const Case& test : cases)
    {
        ui.ExpectChooseFile(true, test.path);
        ui.ExpectMessageBox(IDOK, QString::fromLatin1(test.message));
        v.OnCmdMsg(test.command, nullptr);
    }
    EXPECT_TRUE(document->GetMasks().isEmpty());
    EXPECT_TRUE(document->GetImageMask(image).IsEmpty());
    EXPECT_TRUE(document->GetImageBackground(image).IsEmpty());

    // A picture file becomes a new mask entry named after the file, on for the image.
    ui.ExpectChooseFile(true, Picture(QStringLiteral("oval.png")));
    v.OnCmdMsg(35315, nullptr);
    const ObjectID mask = document->GetImageMask(image);
    ASSERT_FALSE(mask.IsEmpty());
    EXPECT_EQ(document->GetMaskCode(mask), QStringLiteral("oval.png"));
    EXPECT_TRUE(document->IsImageMaskOn(image));
}

TEST(PlainPictureNameTest, OnlyAPlainFileNameIsAccepted)
{
    for (const char* name : {"Blue", "Blue.png", "o'neil.jpg"})
        EXPECT_TRUE(IsPlainPictureName(QString::fromLatin1(name))) << name;
    for (const char* name :
         {"", ".", "..", "../x.png", "/etc/x.png", "a/b.png", "a\\b.png", "C:x.png", "x..png"})
        EXPECT_FALSE(IsPlainPictureName(QString::fromLatin1(name))) << name;
}
