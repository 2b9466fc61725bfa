// The Match mode shows a picture as the Images mode does: converted from the job's colour space
// to the screen, compared with LittleCMS's transform of the stored pixel.
#include "platform/icm/ColorProfiles.h"
#include "plenwick/match/MatchView.h"
#include "plenwick/match/tests/MatchTestJob.h"
#include "shared/imaging/render/tests/RenderTestSupport.h"
#include "shared/window/testing/WindowTest.h"

namespace
{
const QRgb kStored = qRgb(200, 40, 40);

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

class MatchColourTest : public WindowTest
{
protected:
    AdobeRgbJobs settings;
    MatchTestJob job;
};

TEST_F(MatchColourTest, APictureOfAnAdobeRgbJobIsShownConvertedToTheScreen)
{
    job.AddSubject(QStringLiteral("Smith"));
    job.AddImage(kStored);
    CMatchView view(job.Doc(), nullptr, Host(600, 400));
    ASSERT_TRUE(view.Create());
    view.setGeometry(0, 0, 600, 400);
    view.show();
    view.SetActive(true);
    view.Refill();
    ProcessEvents();
    view.Layout().Arrange = false;
    view.ApplyLayout();

    const RECT r = view.Cells()->CellRect(0);
    QImage surface(r.right, r.bottom, QImage::Format_RGB32);
    surface.fill(Qt::black);
    CDC dc(&surface);
    EXPECT_TRUE(view.DrawCell(view.Cells(), &dc, 0, r, r, 0));
    const QRgb shown = surface.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2 - 20);
    const QRgb expected = rendertest::DirectTransform(StandardColorSpace(2), kStored);
    ASSERT_GT(rendertest::Distance(expected, kStored), 5) << "the test needs a colour the transform moves";
    EXPECT_LE(rendertest::Distance(shown, expected), 1)
        << qRed(shown) << "," << qGreen(shown) << "," << qBlue(shown);
}
} // namespace
