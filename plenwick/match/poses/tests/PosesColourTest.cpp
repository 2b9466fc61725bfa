// The Poses mode shows a picture as the Images mode does: converted from the job's colour space
// to the screen, compared with LittleCMS's transform of the stored pixel.
#include "platform/icm/ColorProfiles.h"
#include "plenwick/match/poses/PosesFrame.h"
#include "plenwick/match/poses/PosesImagesView.h"
#include "plenwick/match/poses/PosesItemsView.h"
#include "plenwick/match/poses/tests/PosesTestJob.h"
#include "shared/foundation/EventSource.h"
#include "shared/imaging/render/tests/RenderTestSupport.h"
#include "shared/window/testing/WindowTest.h"

namespace
{
/// Colour management on and new jobs in Adobe RGB (working space 2) while the test runs.
struct AdobeRgbJobs
{
    AdobeRgbJobs() : saved(GetColorManagementSettings())
    {
        GetColorManagementSettings().Enabled = true;
        GetColorManagementSettings().Intent = 0;
        GetColorManagementSettings().BitmapSpace = 2;
    }
    ~AdobeRgbJobs() { GetColorManagementSettings() = saved; }
    ColorManagementSettings saved;
};

class PosesColourTest : public WindowTest
{
protected:
    AdobeRgbJobs settings;
    PosesTestJob job;
    EventSource application;
};

TEST_F(PosesColourTest, APictureOfAnAdobeRgbJobIsShownConvertedToTheScreen)
{
    const ObjectID subject = job.AddSubject(QStringLiteral("Smith"), ObjectID(), 1);
    CPosesFrame frame(job.Doc(), &application);
    ASSERT_TRUE(frame.Create(Host(900, 600), RECT{0, 0, 900, 600}, 3));
    frame.setGeometry(0, 0, 900, 600);
    frame.Activate();
    ProcessEvents();
    frame.ItemsView()->SelectObject(ObjectRef{ObjectKindSubject, subject}, true);
    ProcessEvents();

    CPosesImagesView& images = *frame.ImagesView();
    const RECT r = images.Cells()->CellRect(0);
    QImage surface(r.right, r.bottom, QImage::Format_RGB32);
    surface.fill(Qt::black);
    CDC dc(&surface);
    images.DrawCell(images.Cells(), &dc, 0, r, r, 0);
    const QRgb shown = surface.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2 - 20);
    const QRgb stored = QColor::fromHsv(47, 160, 220).rgb(); // the first picture of the test job
    const QRgb expected = rendertest::DirectTransform(StandardColorSpace(2), stored);
    ASSERT_GT(rendertest::Distance(expected, stored), 5) << "the test needs a colour the transform moves";
    EXPECT_LE(rendertest::Distance(shown, expected), 1)
        << qRed(shown) << "," << qGreen(shown) << "," << qBlue(shown);
}
} // namespace
