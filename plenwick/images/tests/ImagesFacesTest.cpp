// Faces and heights of the selected images: the quarter-area filter, the crop that places the
// first face, a face list found once per image, and the head and feet marks of a keyed picture.
#include "ImagesViewTestSupport.h"

#include "platform/detect/BarcodeReader.h"
#include "platform/engine/IImportHelper.h"
#include "platform/engine/IViewHelper.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/BusyIndicator.h"
#include "shared/foundation/CellLayout.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

using namespace imagesviewtest;

namespace
{
jvxImage::FaceData Face(LONG left, LONG top, LONG right, LONG bottom)
{
    jvxImage::FaceData face{};
    face.left = left;
    face.top = top;
    face.right = right;
    face.bottom = bottom;
    return face;
}

// A detector that finds one face, centred at (0.40, 0.50) and 0.2 high, in 200-pixel-wide
// pictures and none in others, and counts its searches.
class FakeDetector : public jvxImage::DetectorBackend
{
public:
    HRESULT ReadBarcode(const jvxImage::PixelBuffer&, std::u16string& text) override
    {
        text.clear();
        return S_FALSE;
    }
    HRESULT FindFaces(const jvxImage::PixelBuffer& picture, bool,
                      std::vector<jvxImage::FaceData>& faces) override
    {
        ++searches;
        faces.clear();
        if (picture.width == 200)
            faces.push_back(Face(70, 40, 90, 60)); // in a 200 x 100 picture
        return S_OK;
    }
    int searches = 0;
};

FaceRecord At(double x, double y, double w, double h)
{
    FaceRecord face{};
    face.values[0] = x;
    face.values[1] = y;
    face.values[2] = w;
    face.values[3] = h;
    return face;
}

QImage Silhouette(int first, int last)
{
    QImage image(40, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(10, 200, 30, 255));
    return image;
}
} // namespace

TEST(FaceRecordsTest, FacesUnderAQuarterOfTheLargestAreaAreDropped)
{
    // In a 100 x 100 picture: areas 0.04 and 0.009 (dropped), then 0.04 and 0.011 (kept).
    const auto dropped = FaceRecordsOf({Face(0, 0, 20, 20), Face(50, 50, 59, 60)}, 100, 100);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_DOUBLE_EQ(dropped[0].values[0], 0.10);
    const auto kept = FaceRecordsOf({Face(50, 50, 61, 60), Face(0, 0, 20, 20)}, 100, 100);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_DOUBLE_EQ(kept[0].values[2], 0.11); // the detector's order stays
}

TEST(CropToFaceTest, TheFirstFaceIsPlacedAsTheOptionsAsk)
{
    struct Case
    {
        FaceRecord face;
        FaceCropOptions options;
        bool cropped;
        double x, y, scale;
    };
    FaceCropOptions sized;
    sized.sizeOn = true;
    const Case cases[] = {
        {At(0.40, 0.50, 0.2, 0.2), {}, true, 0.10, 0.08, 1.0},     // the defaults: 50 % across, 42 % up
        {At(0.40, 0.50, 0.1, 0.05), sized, false, 0, 0, 0},        // scale 7 would exceed 5
        {At(0.40, 0.50, 0.2, 0.35), sized, true, 0.10, 0.08, 1.0}, // already the asked height
        {At(0.50, 0.50, 0.2, 0.175), sized, true, 0.0, 0.08 - 0.0, 2.0},
    };
    for (const Case& test : cases)
    {
        const std::optional<CropScale> crop = CropToFace(test.face, CropScale(), test.options);
        ASSERT_EQ(crop.has_value(), test.cropped);
        if (!crop)
            continue;
        EXPECT_DOUBLE_EQ(crop->x, test.x);
        EXPECT_DOUBLE_EQ(crop->y, test.y);
        EXPECT_DOUBLE_EQ(crop->scale, test.scale);
    }
    // An offset beyond 1.5 leaves the crop as it was.
    FaceCropOptions far;
    far.dx = 250;
    EXPECT_FALSE(CropToFace(At(0.40, 0.50, 0.2, 0.2), CropScale(), far).has_value());
}

void SetOptionsFaceLines(bool on)
{
    GetOptions().faceLinesOn = on;
}

class ImagesFacesTest : public ImagesViewTest
{
protected:
    ImagesFacesTest() { jvxImage::SetDetectorBackend(detector); }
    ~ImagesFacesTest() override { jvxImage::SetDetectorBackend(nullptr); }
    std::shared_ptr<FakeDetector> detector = std::make_shared<FakeDetector>();
};

TEST_F(ImagesFacesTest, DetectAndCropPlacesTheFaceAndSearchesEachImageOnce)
{
    const ObjectID face = Add(Qt::red, {}, -1, 200, 100), noFace = Add(Qt::blue, {}, -1, 120, 90);
    CountingView& v = MakeView();
    v.SelectAll(true);
    v.OnCmdMsg(35416, nullptr);
    const CropScale crop = document->GetImageViewCropScale(face, ObjectID());
    EXPECT_DOUBLE_EQ(crop.x, 0.10);
    EXPECT_DOUBLE_EQ(crop.y, 0.08);
    EXPECT_DOUBLE_EQ(crop.scale, 1.0);
    ASSERT_EQ(v.m_FaceMap.size(), 2u);
    EXPECT_EQ(v.m_FaceMap[face].size(), 1u);
    EXPECT_TRUE(v.m_FaceMap[noFace].empty());
    EXPECT_DOUBLE_EQ(document->GetImageViewCropScale(noFace, ObjectID()).x, 0.0);

    // Found once: a second run does not search again.
    const int searches = detector->searches;
    v.OnCmdMsg(35415, nullptr);
    EXPECT_EQ(detector->searches, searches);
}

// The faces found are drawn over the picture in their colour, as a frame around the face's
// place; the face-lines option takes them away.
TEST_F(ImagesFacesTest, TheFacesFoundAreDrawnAsLinesOverThePicture)
{
    Add(Qt::red, {}, -1, 200, 100);
    CountingView& v = MakeView(1, 1, 400, 300);
    v.SetTool(1);
    const auto faceLine = [this]
    {
        const QImage surface = Painted();
        const RECT cell = CellRect(0);
        int count = 0, left = INT_MAX, right = -1;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                if (At(surface, x, y) == RGB(0xFF, 0xFF, 0xBE))
                {
                    ++count;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::tuple{count, left, right};
    };
    EXPECT_EQ(std::get<0>(faceLine()), 0);
    v.SelectAll(true);
    v.OnCmdMsg(35415, nullptr); // detect faces
    const auto [count, left, right] = faceLine();
    // The face is a tenth of the picture wide, 0.35 to 0.45 of its width, framed by one pixel.
    const RECT cell = CellRect(0);
    const RECT area{cell.left + CellMargin(), cell.top + CellMargin(), cell.right - CellMargin(),
                    cell.bottom - CellLineHeight()};
    const QRect picture = FitInside(QRectOf(area), 200, 100);
    EXPECT_GT(count, 0);
    EXPECT_NEAR(left, picture.left() + 0.35 * picture.width(), 1.5);
    EXPECT_NEAR(right - left + 1, 0.1 * picture.width(), 1.5);
    SetOptionsFaceLines(false);
    EXPECT_EQ(std::get<0>(faceLine()), 0);
    SetOptionsFaceLines(true);
}

TEST_F(ImagesFacesTest, HeightsComeFromTheKeyedPicturesAlphaChannel)
{
    const ObjectID body = Add(), empty = Add();
    Backend().keyed[body.Text()] = Silhouette(20, 79);
    Backend().keyed[empty.Text()] = Silhouette(1, 0); // fully transparent
    CountingView& v = MakeView();
    v.SetTool(4);
    v.SelectAll(true);
    CCmdUI state(35429);
    v.OnCmdMsg(35429, &state);
    EXPECT_TRUE(state.IsEnabled());
    v.OnCmdMsg(35429, nullptr);
    // Rows 20 and 78 of 100: head 1 - 40 / 200, feet 1 - 156 / 200.
    const ImageMarks marks = document->GetImageMarks(body);
    EXPECT_DOUBLE_EQ(marks.head, 0.8);
    EXPECT_DOUBLE_EQ(marks.feet, 0.22);
    const ImageMarks none = document->GetImageMarks(empty);
    EXPECT_LT(none.head, 0);
    EXPECT_LT(none.feet, 0);
}

namespace
{
// Finds a face in every picture and, at its first search, presses Cancel in the busy window
// after noting the window's text.
class CancellingDetector : public FakeDetector
{
public:
    HRESULT FindFaces(const jvxImage::PixelBuffer& picture, bool eyes,
                      std::vector<jvxImage::FaceData>& faces) override
    {
        if (searches == 0)
            for (QWidget* w : QApplication::allWidgets())
                if (auto* busy = dynamic_cast<CBusyDlg*>(w))
                {
                    text = busy->Message()->text();
                    busy->CancelButton()->click();
                }
        return FakeDetector::FindFaces(picture, eyes, faces);
    }
    QString text;
};
} // namespace

TEST_F(ImagesFacesTest, CancelInTheBusyWindowEndsTheLoopBeforeTheNextImage)
{
    auto cancelling = std::make_shared<CancellingDetector>();
    jvxImage::SetDetectorBackend(cancelling);
    const ObjectID first = Add(Qt::red, {}, -1, 200, 100);
    Add(Qt::red, {}, -1, 200, 100);
    Add(Qt::red, {}, -1, 200, 100);
    CountingView& v = MakeView(3, 1, 600, 200);
    v.SelectAll(true);
    v.OnCmdMsg(35416, nullptr);
    EXPECT_EQ(cancelling->text, QStringLiteral("Detecting faces and cropping - image 1 of 3"));
    EXPECT_EQ(cancelling->searches, 1);
    ASSERT_EQ(v.m_FaceMap.size(), 1u);
    EXPECT_EQ(v.m_FaceMap.begin()->first, first);
    EXPECT_DOUBLE_EQ(document->GetImageViewCropScale(first, ObjectID()).x, 0.10);
    EXPECT_EQ(CBusyIndicator::NestingCount(), 0);
}

namespace
{
// The images view with the program's own detector (OpenCV's cascades) in place of the fake.
class ImagesRealFacesTest : public ImagesViewTest
{
protected:
    ImagesRealFacesTest() { jvxImage::RegisterDetectorClasses(); }
    ~ImagesRealFacesTest() override { jvxImage::SetDetectorBackend(nullptr); }

    ObjectID AddPicture(const QImage& picture, const QString& name)
    {
        ImageImportItem item;
        item.bitmap = jvxImage::BitmapFromImage(picture.convertToFormat(QImage::Format_RGB32));
        item.name = name;
        return document->AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
    }
};
} // namespace

TEST_F(ImagesRealFacesTest, APhotographsFaceIsFoundAndCroppedToAndAPictureWithoutOneIsLeft)
{
    // A public-domain portrait (the astronaut Eileen Collins, from NASA's image collection):
    // her face lies about 0.38-0.55 across and 0.13-0.38 down the 512 x 512 picture.
    const QImage portrait(QStringLiteral(PW_TEST_DATA "/astronaut.jpg"));
    ASSERT_FALSE(portrait.isNull());
    QImage plain(400, 300, QImage::Format_RGB32);
    plain.fill(QColor(90, 140, 200));
    const ObjectID face = AddPicture(portrait, QStringLiteral("astronaut.jpg"));
    const ObjectID noFace = AddPicture(plain, QStringLiteral("sky.png"));
    CountingView& v = MakeView();
    v.SelectAll(true);
    v.OnCmdMsg(35416, nullptr);

    // The sitter's face comes first, whatever else in the picture looks like a face.
    ASSERT_FALSE(v.m_FaceMap[face].empty());
    const FaceRecord& found = v.m_FaceMap[face][0];
    EXPECT_NEAR(found.values[0], 0.46, 0.06); // the centre across
    EXPECT_NEAR(found.values[1], 0.25, 0.07); // and down
    EXPECT_GT(found.values[3], 0.12);
    EXPECT_LT(found.values[3], 0.35);
    // With the options' defaults the face's centre comes to half-way across and 42 % up, to the
    // hundredth the offsets are kept in.
    const CropScale crop = document->GetImageViewCropScale(face, ObjectID());
    EXPECT_NEAR(found.values[0] + crop.x, 0.50, 0.005);
    EXPECT_NEAR(found.values[1] + crop.y, 0.58, 0.005);
    EXPECT_DOUBLE_EQ(crop.scale, 1.0);

    EXPECT_TRUE(v.m_FaceMap[noFace].empty());
    const CropScale untouched = document->GetImageViewCropScale(noFace, ObjectID());
    EXPECT_DOUBLE_EQ(untouched.x, 0.0);
    EXPECT_DOUBLE_EQ(untouched.y, 0.0);
}
