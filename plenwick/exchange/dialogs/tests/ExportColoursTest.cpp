// The school export of a job in Adobe RGB draws a keyed picture over its background as the
// program's render devices do: the picture's pixels from the job's space, the background's as
// sRGB, both compared with LittleCMS's transform; the export's preview shows the picture as the
// screen does.
#include "DialogsTestSupport.h"

#include "platform/icm/ColorProfiles.h"
#include "plenwick/exchange/ExportEngine.h"
#include "plenwick/exchange/ExportToSchool.h"
#include "plenwick/exchange/ExportValues.h"
#include "plenwick/exchange/dialogs/ExportDialog.h"
#include "plenwick/exchange/dialogs/SchoolWizard.h"
#include "plenwick/imaging/render/RenderBitmap.h"
#include "shared/color/ColorSpace.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imaging/ChromaKey.h"

#include <QDirIterator>
#include <QLabel>

#include <lcms2.h>

namespace
{
// Checks exported colours by sending solid test images through the export and comparing pixels of
// the written JPEGs, or of the preview, with a conversion made directly by LittleCMS. kStored is a
// picture colour in the job's space and should come out as converted; kBackground counts as sRGB
// already and should come out unchanged. The fixture turns colour management on, gives the job its
// profile and computes converted; the two export tests then fill engine and the global export
// values before Begin, and the destructor restores the globals.
const QRgb kStored = qRgb(200, 40, 40);
const QRgb kBackground = qRgb(40, 90, 200);

// LittleCMS's conversion of the job's pixels to its own sRGB.
QRgb FromAdobeRgb(QRgb rgb)
{
    // The same 2 that the fixture passes to SetColorProfileKind; change one without the other and
    // the reference no longer starts from the job's space.
    const std::shared_ptr<ColorSpace> adobe = StandardColorSpace(2);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // The first 0 is the rendering intent and matches Intent = 0 in the fixture; the second means
    // no flags.
    cmsHTRANSFORM t = cmsCreateTransform(adobe->GetHandle(0), TYPE_RGB_8, srgb, TYPE_RGB_8, 0, 0);
    // A LittleCMS transform does not need its profiles once it is created, so this one can be
    // closed at once. The other handle comes from the shared ColorSpace and is not closed here.
    cmsCloseProfile(srgb);
    const uint8_t in[3] = {uint8_t(qRed(rgb)), uint8_t(qGreen(rgb)), uint8_t(qBlue(rgb))};
    uint8_t out[3] = {};
    cmsDoTransform(t, in, out, 1);
    cmsDeleteTransform(t);
    return qRgb(out[0], out[1], out[2]);
}

// A keyed picture: its upper half is the subject, its lower half transparent.
QImage KeyedPicture()
{
    QImage keyed(400, 500, QImage::Format_ARGB32);
    keyed.fill(kStored);
    // Rows 250 to 499 keep the colour and lose only their alpha, so a renderer that ignored alpha
    // would show the picture's colour there instead of the background.
    for (int y = 250; y < 500; ++y)
        for (int x = 0; x < 400; ++x)
            keyed.setPixel(x, y, qRgba(qRed(kStored), qGreen(kStored), qBlue(kStored), 0));
    return keyed;
}

// A tenth of the keyed picture's size in the same 4:5 shape, so it has to be scaled up to fill the
// 400 by 500 output.
QImage Background()
{
    QImage under(40, 50, QImage::Format_RGB32);
    under.fill(kBackground);
    return under;
}

// The largest difference in one channel, not a sum: (200, 40, 40) against (203, 40, 38) gives 3.
int Distance(QRgb a, QRgb b)
{
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class ExportColoursTest : public JobWindowTest
{
protected:
    // The globals are copied in the initialiser list, before the body changes them.
    ExportColoursTest()
        : engine(doc.get()), saved(GetExportValues()), savedColours(GetColorManagementSettings())
    {
        GetColorManagementSettings().Enabled = true;
        GetColorManagementSettings().Intent = 0;
        EXPECT_TRUE(doc->SetColorProfileKind(2, IndividualImageType));
        converted = FromAdobeRgb(kStored);
    }
    ~ExportColoursTest() override
    {
        GetExportValues() = saved;
        GetColorManagementSettings() = savedColours;
    }

    // Holds the raw document pointer. As a member of the derived fixture it is destroyed before
    // the base destructor closes and frees doc.
    CSchool engine;
    ExportValues saved;
    ColorManagementSettings savedColours;
    QRgb converted = 0;
};
} // namespace

TEST_F(ExportColoursTest, APictureOverItsBackgroundIsWrittenFromEachOnesSpace)
{
    // Guards against an empty pass: an unconverted pixel is then at least 6 away from converted,
    // beyond the tolerance of 3 used below.
    ASSERT_GT(Distance(converted, kStored), 5) << "the test needs a colour the transform moves";
    const DetailsFields fields = doc->GetSubjectFields();
    DetailsValues values;
    values.SetValue(fields.GetFieldByName(QStringLiteral("LastName")).key, Variant(std::u16string(u"Smith")));
    const ObjectID subject = doc->AddSubject(ObjectID(), QString(), values);
    engine.SetNameFields(fields.GetFieldByName(QStringLiteral("LastName")).key,
                         fields.GetFieldByName(QStringLiteral("FirstName")).key);
    engine.SetSubjectFields({fields.GetFieldByName(QStringLiteral("LastName")).key});
    engine.SetFolderName(QStringLiteral("Lincoln"));
    GetExportValues() = ExportValues();
    GetExportValues().path = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(GetExportValues().path);

    const QImage keyed = KeyedPicture(), under = Background();

    CExportToSchool school(&engine);
    // Only the background renderer is set here, without SetJobColours, so this test covers the
    // picture over its background and nothing else.
    school.SetBackgroundRenderer([this](jvxImage::IBitmap* picture, jvxImage::IBitmap* background)
                                 { return RenderPictureOverBackground(doc.get(), picture, background); });
    ASSERT_TRUE(school.Begin());
    ASSERT_TRUE(school.ExportSubject(subject, jvxImage::BitmapFromImage(keyed), nullptr,
                                     jvxImage::BitmapFromImage(under), CropScale(), ChromaKey(), 0));
    // A build without the viewer carries no installer, which the export says at its end.
    if (ViewerInstallerBytes().isEmpty())
        ui.ExpectMessageBox(IDOK, QStringLiteral("SETUP.EXE"));
    school.End(true);

    QDirIterator pictures(GetExportValues().path, {QStringLiteral("*.jpg")}, QDir::Files,
                          QDirIterator::Subdirectories);
    ASSERT_TRUE(pictures.hasNext());
    const QImage written = QImage(pictures.next()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(written.size(), QSize(400, 500));
    // JPEG keeps a solid area's colour within a few levels.
    EXPECT_LE(Distance(written.pixel(200, 120), converted), 3);
    // Row 380 lies in the transparent half, so the background shows and must not have been
    // converted as if it were in the job's space. Both rows checked keep well clear of the edge at
    // 250, where JPEG mixes the colours.
    EXPECT_LE(Distance(written.pixel(200, 380), kBackground), 3);
}

// Every exported picture leaves in sRGB, with a background or without one, masked or not, so
// that the school sees one look, the screen's.
TEST_F(ExportColoursTest, EveryPictureIsWrittenInSrgb)
{
    ASSERT_GT(Distance(converted, kStored), 5) << "the test needs a colour the transform moves";
    const DetailsFields fields = doc->GetSubjectFields();
    const auto last = fields.GetFieldByName(QStringLiteral("LastName")).key;
    engine.SetNameFields(last, fields.GetFieldByName(QStringLiteral("FirstName")).key);
    engine.SetSubjectFields({last});
    engine.SetFolderName(QStringLiteral("Lincoln"));
    GetExportValues() = ExportValues();
    GetExportValues().path = dir.filePath(QStringLiteral("out"));

    // 600 by 750 has the 4:5 shape of the 400 by 500 output, so an uncropped picture fills it and
    // leaves no margin.
    QImage plain(600, 750, QImage::Format_RGB32);
    plain.fill(kStored);
    const QImage keyed = KeyedPicture(), under = Background();
    QImage maskPicture(600, 750, QImage::Format_Grayscale8);
    maskPicture.fill(255);
    // The order matters: the pictures are numbered as they are exported, and the cropped case has
    // to stay second because 0002.jpg is read by name at the end.
    const struct
    {
        const char* name;
        QImage picture;
        QImage mask;
        QImage background;
        CropScale crop;
    } cases[] = {
        {"alone", plain, {}, {}, CropScale()},
        {"alone, cropped past its edge", plain, {}, {}, MakeCropScale(0.2, 0, 1.0)},
        {"with a mask", plain, maskPicture, {}, CropScale()},
        {"over a background", keyed, {}, under, CropScale()},
    };
    CExportToSchool school(&engine);
    // Has to come before the first ExportSubject, since the pictures are converted by what is set
    // here.
    SetJobColours(school, *doc);
    ASSERT_TRUE(school.Begin());
    ObjectIDList subjects;
    for (const auto& c : cases)
    {
        DetailsValues values;
        values.SetValue(last, Variant(std::u16string_view(QString::fromLatin1(c.name).toStdU16String())));
        subjects << doc->AddSubject(ObjectID(), QString(), values);
        // Null stands for a missing mask or background, which is how the cases reach the different
        // ways of drawing a picture.
        ASSERT_TRUE(
            school.ExportSubject(subjects.back(), jvxImage::BitmapFromImage(c.picture),
                                 c.mask.isNull() ? nullptr : jvxImage::BitmapFromImage(c.mask),
                                 c.background.isNull() ? nullptr : jvxImage::BitmapFromImage(c.background),
                                 c.crop, ChromaKey(), 0))
            << c.name;
    }
    if (ViewerInstallerBytes().isEmpty())
        ui.ExpectMessageBox(IDOK, QStringLiteral("SETUP.EXE"));
    school.End(true);

    const QString images = GetExportValues().path + QStringLiteral("/Lincoln/Folidex/images/");
    // File names count from 1 and are padded to four digits, so case 0 is read from 0001.jpg and
    // case 3 from 0004.jpg.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const QImage written = QImage(images + QStringLiteral("%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')))
                                   .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(written.size(), QSize(400, 500)) << cases[i].name;
        // The point (200, 120) shows the picture in all four cases: it is in the opaque upper half
        // of the keyed one and clear of the strip that the crop uncovers at the left.
        EXPECT_LE(Distance(written.pixel(200, 120), converted), 2) << cases[i].name;
    }
    // Past the picture's edge the fill stays the white it was given.
    const QImage shifted = QImage(images + QStringLiteral("0002.jpg")).convertToFormat(QImage::Format_RGB32);
    // x 20 is in the uncovered strip. As x 200 passed as picture in the loop, the shifted edge
    // must fall between the two.
    EXPECT_LE(Distance(shifted.pixel(20, 250), qRgb(255, 255, 255)), 2);
    EXPECT_LE(Distance(shifted.pixel(300, 250), converted), 2);
}

TEST_F(ExportColoursTest, ThePreviewShowsThePictureAsTheScreenDoes)
{
    CExportToSchool school(&engine);
    CExportDlg dialog(*doc, school, nullptr);
    QImage picture(120, 150, QImage::Format_RGB32);
    picture.fill(kStored);
    // The dialog is never shown or run; the preview is filled by this direct call.
    dialog.ShowPreview(jvxImage::BitmapFromImage(picture));
    QLabel* preview = nullptr;
    // The preview is recognised as the label that holds a pixmap; were there several, the last one
    // found would be used.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->pixmap(Qt::ReturnByValue).isNull())
            preview = label;
    ASSERT_TRUE(preview);
    const QImage shown = preview->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
    // The middle avoids whatever surrounds the picture. No JPEG lies between here, so 1 level,
    // enough for rounding, is all that is allowed.
    EXPECT_LE(Distance(shown.pixel(shown.width() / 2, shown.height() / 2), converted), 1);
}
