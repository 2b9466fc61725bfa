// Pictures of a layout rendered each from its own colour space: a picture marked as one of the
// job's individual images from the job's space (Adobe RGB here), an unmarked one as sRGB, and
// the export's picture over its background the same way; compared with LittleCMS's transform.
#include "plenwick/imaging/render/RenderBitmap.h"
#include "shared/imaging/render/tests/RenderTestSupport.h"

#include "platform/engine/IComposite.h"
#include "platform/icm/ColorProfiles.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/TheDocumentImplDefaults.h"

#include <gtest/gtest.h>

#include <memory>

using namespace rendertest;

namespace
{
const QRgb kStored = qRgb(200, 40, 40);
const QRgb kBackground = qRgb(40, 90, 200);

// A job whose individual images are in Adobe RGB (working space 2), unless a test gives them
// another kind.
class AdobeRgbJob : public CTheDocumentImplDefaults
{
public:
    using CTheDocumentImplDefaults::CTheDocumentImplDefaults;
    bool IsOpen() const override { return true; }
    int GetColorProfileKind(int imageType) const override
    {
        return imageType == IndividualImageType ? individualKind : 0;
    }
    static inline int individualKind = 2;
};

class JobColourSpacesTest : public ::testing::Test
{
protected:
    JobColourSpacesTest() : saved(GetColorManagementSettings())
    {
        jvxImage::RegisterEngineClasses();
        GetColorManagementSettings().Enabled = true;
        GetColorManagementSettings().Intent = 0;
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(AdobeRgbJob),
                                      [](CTheDocument* d) { return std::make_shared<AdobeRgbJob>(d); });
        document = std::make_unique<CTheDocument>(BackEndJobFile);
        converted = DirectTransform(StandardColorSpace(2), kStored);
    }
    ~JobColourSpacesTest() override
    {
        AdobeRgbJob::individualKind = 2;
        document.reset();
        CTheDocument::UnregisterBackEnds();
        GetColorManagementSettings() = saved;
    }

    static QImage Drawn(jvxImage::IBitmap* bitmap)
    {
        return jvxImage::BitmapImage(bitmap).convertToFormat(QImage::Format_RGB32);
    }

    ColorManagementSettings saved;
    std::unique_ptr<CTheDocument> document;
    QRgb converted = 0;
};

TEST_F(JobColourSpacesTest, ALayoutDrawsEachPictureFromItsOwnSpace)
{
    ASSERT_GT(Distance(converted, kStored), 5) << "the test needs a colour the transform moves";
    ComPtr<jvxImage::IComposite> layout;
    ASSERT_EQ(CoCreateInstance(jvxImage::CLSID_Composite, nullptr, CLSCTX_ALL, uuidof<jvxImage::IComposite>(),
                               reinterpret_cast<void**>(layout.ReleaseAndGetAddressOf())),
              S_OK);
    const LayoutSize size{kUnitInch, 2, 1, 0};
    layout->SetSize(&size);
    // The same stored pixels twice: left a picture of the job, right an sRGB one.
    ComPtr<IUnknown> job = MakeRenderedBitmapElement(SolidBitmap(8, 8, kStored).Get(), nullptr, nullptr, {});
    SetElementImageType(job.Get(), IndividualImageType);
    ComPtr<IUnknown> plain =
        MakeRenderedBitmapElement(SolidBitmap(8, 8, kStored).Get(), nullptr, nullptr, {});
    const jvxImage::TJvxFrame left{kUnitInch, 0.5, 0.5, 1, 1, 0}, right{kUnitInch, 1.5, 0.5, 1, 1, 0};
    layout->Insert(-1, job.Get(), &left);
    layout->Insert(-1, plain.Get(), &right);

    const QImage drawn = Drawn(RenderElementToBitmap(document.get(), layout.Get(), 200, 100).Get());
    ASSERT_EQ(drawn.size(), QSize(200, 100));
    EXPECT_LE(Distance(drawn.pixel(50, 50), converted), 1);
    EXPECT_LE(Distance(drawn.pixel(150, 50), kStored), 1);

    // Marked back to 0, the picture counts as sRGB again; without a job every picture is sRGB.
    SetElementImageType(job.Get(), 0);
    EXPECT_LE(
        Distance(Drawn(RenderElementToBitmap(document.get(), layout.Get(), 200, 100).Get()).pixel(50, 50),
                 kStored),
        1);
    SetElementImageType(job.Get(), IndividualImageType);
    EXPECT_LE(
        Distance(Drawn(RenderElementToBitmap(nullptr, layout.Get(), 200, 100).Get()).pixel(50, 50), kStored),
        1);
}

TEST_F(JobColourSpacesTest, APictureOverItsBackgroundKeepsBothSpaces)
{
    // The left half of the picture is opaque, the right half masked out.
    QImage picture(60, 40, QImage::Format_ARGB32);
    picture.fill(kStored);
    for (int y = 0; y < 40; ++y)
        for (int x = 30; x < 60; ++x)
            picture.setPixel(x, y, qRgba(qRed(kStored), qGreen(kStored), qBlue(kStored), 0));
    ComPtr<jvxImage::IBitmap> drawnBitmap = RenderPictureOverBackground(
        document.get(), jvxImage::BitmapFromImage(picture).Get(), SolidBitmap(12, 9, kBackground).Get());
    ASSERT_TRUE(drawnBitmap);
    const QImage drawn = Drawn(drawnBitmap.Get());
    ASSERT_EQ(drawn.size(), QSize(60, 40));
    EXPECT_LE(Distance(drawn.pixel(12, 20), converted), 1);
    EXPECT_LE(Distance(drawn.pixel(48, 20), kBackground), 1);

    // Without a background the picture alone, on white where it is masked out.
    const QImage alone = Drawn(
        RenderPictureOverBackground(document.get(), jvxImage::BitmapFromImage(picture).Get(), nullptr).Get());
    EXPECT_LE(Distance(alone.pixel(12, 20), converted), 1);
    EXPECT_LE(Distance(alone.pixel(48, 20), qRgb(255, 255, 255)), 1);
    EXPECT_FALSE(RenderPictureOverBackground(document.get(), nullptr, nullptr));
}

TEST_F(JobColourSpacesTest, APictureWhoseSpaceCannotBeHadIsStillDrawnOverItsBackground)
{
    QImage picture(60, 40, QImage::Format_ARGB32);
    picture.fill(kStored);
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    // No space (reported once, then sRGB) and an embedded profile the job cannot give: every
    // picture keeps its pixels instead of leaving the background alone.
    for (int kind : {0, -2})
    {
        AdobeRgbJob::individualKind = kind;
        emit document->GetBackEnd()->icmChanged();
        for (int round = 0; round < 2; ++round)
        {
            const QImage drawn =
                Drawn(RenderPictureOverBackground(document.get(), jvxImage::BitmapFromImage(picture).Get(),
                                                  SolidBitmap(6, 4, kBackground).Get())
                          .Get());
            EXPECT_LE(Distance(drawn.pixel(30, 8), kStored), 1) << kind << " " << round;
            EXPECT_LE(Distance(drawn.pixel(30, 32), kBackground), 1) << kind << " " << round;
        }
    }
}
} // namespace
