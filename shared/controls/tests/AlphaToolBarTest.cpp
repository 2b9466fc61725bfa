// The alpha tool bar: the hot and disabled formulas, 24-bit pictures with the grey mask colour
// and 32-bit pictures with alpha, the buttons of the resource, failures leaving no pictures, and
// the command a click sends to the owner.
#include "shared/controls/AlphaToolBar.h"
#include "shared/controls/AlphaToolBarPictures.h"

#include "shared/window/testing/WindowTest.h"

#include <QAction>

namespace
{
using namespace alphatoolbar;

// Checks both formulas on greys and pure colours. Black and white stay as they are, while mid grey
// 128 becomes 180 when disabled and 97 when hot. Pure red and pure green give different disabled
// greys, 139 and 195, so swapped channels would show.
TEST(AlphaToolBarPicturesTest, DisabledAndHotValuesFollowTheirFormulas)
{
    struct Case
    {
        int r, g, b;
        int disabled;
        int hotR, hotG, hotB;
    };
    const Case cases[] = {
        {255, 255, 255, 255, 255, 255, 255}, {128, 128, 128, 180, 97, 97, 97}, {0, 0, 0, 0, 0, 0, 0},
        {255, 0, 0, 139, 255, 0, 0},         {0, 255, 0, 195, 0, 255, 0},
    };
    for (const Case& c : cases)
    {
        // Names the colour in a failure message, since the cases share the same expectations.
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        EXPECT_EQ(DisabledGrey(c.r, c.g, c.b), c.disabled);
        EXPECT_EQ(HotChannel(c.r), c.hotR);
        EXPECT_EQ(HotChannel(c.g), c.hotG);
        EXPECT_EQ(HotChannel(c.b), c.hotB);
    }
}

// Gives each test a new tool bar whose owner is a recorder window, so that a test can look at the
// pictures made and at the messages the owner received.
class AlphaToolBarTest : public WindowTest
{
protected:
    static constexpr UINT kId = 701;
    AlphaToolBarTest()
    {
        owner = new MessageRecorder(Host());
        owner->Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 100}, Host(), 9);
        bar = new CAlphaToolBar(owner);
    }
    // Two 4 x 3 pictures side by side: the first mid grey with one mask pixel, the second white.
    static QImage Strip(QImage::Format format, int alpha)
    {
        // Columns 0 to 3 form the first picture and 4 to 7 the second. The alpha has an effect
        // only in a format that stores it, so RGB888 drops it.
        QImage strip(8, 3, format);
        strip.fill(QColor(128, 128, 128, alpha));
        for (int y = 0; y < 3; ++y)
            for (int x = 4; x < 8; ++x)
                strip.setPixelColor(x, y, QColor(255, 255, 255, alpha));
        // The grey 192 is the mask colour; it stands in one corner so that its neighbour at (1, 0)
        // can show the ordinary colour.
        strip.setPixelColor(0, 0, QColor(192, 192, 192, alpha));
        return strip;
    }

    MessageRecorder* owner = nullptr;
    CAlphaToolBar* bar = nullptr;
};

// Three ids go with two pictures: the 0 in the middle takes none, so the second picture belongs to
// 32772.
TEST_F(AlphaToolBarTest, A24BitPictureKeepsItsMaskPixelsOutOfEveryPicture)
{
    CAlphaToolBar::RegisterResource(kId, CAlphaToolBar::MakeToolBarResource(4, 3, {32771, 0, 32772}),
                                    Strip(QImage::Format_RGB888, 255));
    ASSERT_TRUE(bar->LoadToolBar(kId, 1));
    EXPECT_EQ(bar->ColourDepth(), 32);
    EXPECT_EQ(bar->ButtonIds(), (std::vector<UINT>{32771, 0, 32772}));
    EXPECT_EQ(bar->iconSize(), QSize(4, 3));
    ASSERT_EQ(bar->NormalImages().size(), 2u);
    ASSERT_EQ(bar->HotImages().size(), 2u);
    ASSERT_EQ(bar->DisabledImages().size(), 2u);
    // The mask pixel must be transparent in all three lists; had the formulas treated it as a
    // colour, it would show as a grey dot.
    for (const auto* list : {&bar->NormalImages(), &bar->HotImages(), &bar->DisabledImages()})
        EXPECT_EQ(qAlpha((*list)[0].pixel(0, 0)), 0);
    EXPECT_EQ(QColor(bar->NormalImages()[0].pixel(1, 0)), QColor(128, 128, 128));
    // 180 and 97 are the values for grey 128 from the formula test above.
    EXPECT_EQ(QColor(bar->DisabledImages()[0].pixel(1, 0)), QColor(180, 180, 180));
    EXPECT_EQ(QColor(bar->HotImages()[0].pixel(1, 0)), QColor(97, 97, 97));
    // Pixel (0, 0) of the second picture is column 4 of the strip, which is white and so unchanged
    // by both formulas.
    EXPECT_EQ(QColor(bar->DisabledImages()[1].pixel(0, 0)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(bar->HotImages()[1].pixel(0, 0)), QColor(255, 255, 255));
    EXPECT_FALSE(bar->ActionOf(32772)->icon().isNull());
}

TEST_F(AlphaToolBarTest, A32BitPictureKeepsItsAlphaAndHasNoMaskColour)
{
    CAlphaToolBar::RegisterResource(kId, CAlphaToolBar::MakeToolBarResource(4, 3, {32771, 32772}),
                                    Strip(QImage::Format_ARGB32, 200));
    ASSERT_TRUE(bar->LoadToolBar(kId, 1));
    const QRgb grey = bar->DisabledImages()[0].pixel(0, 0); // the mask colour is a colour here
    EXPECT_EQ(qAlpha(grey), 200);
    // The corner goes through the disabled formula like any other pixel, and its alpha of 200 is
    // carried over instead of becoming 0.
    EXPECT_EQ(qRed(grey), DisabledGrey(192, 192, 192));
    EXPECT_EQ(qAlpha(bar->HotImages()[0].pixel(1, 1)), 200);
    EXPECT_EQ(qAlpha(bar->NormalImages()[0].pixel(0, 0)), 200);
}

TEST_F(AlphaToolBarTest, AnotherModeMakesOnlyTheNormalPictures)
{
    CAlphaToolBar::RegisterResource(kId, CAlphaToolBar::MakeToolBarResource(4, 3, {32771, 32772}),
                                    Strip(QImage::Format_ARGB32, 255));
    // The strip is 32-bit as in the test before, but with mode 0 the bar uses a depth of 4 and
    // masks the corner out, even though the strip has an alpha channel.
    ASSERT_TRUE(bar->LoadToolBar(kId, 0));
    EXPECT_EQ(bar->ColourDepth(), 4);
    EXPECT_EQ(bar->NormalImages().size(), 2u);
    EXPECT_TRUE(bar->HotImages().empty());
    EXPECT_TRUE(bar->DisabledImages().empty());
    EXPECT_EQ(qAlpha(bar->NormalImages()[0].pixel(0, 0)), 0);
}

// Three failures in turn: an id never registered here, a resource cut to nine bytes, and a whole
// resource with a null picture. The same id is registered again, and the later entry counts.
TEST_F(AlphaToolBarTest, AMissingOrShortResourceLeavesTheBarWithoutPictures)
{
    EXPECT_FALSE(bar->LoadToolBar(999, 1));
    CAlphaToolBar::RegisterResource(kId, CAlphaToolBar::MakeToolBarResource(4, 3, {1, 2}).left(9), QImage());
    EXPECT_FALSE(bar->LoadToolBar(kId, 1));
    CAlphaToolBar::RegisterResource(kId, CAlphaToolBar::MakeToolBarResource(4, 3, {1, 2}), QImage());
    EXPECT_FALSE(bar->LoadToolBar(kId, 1));
    EXPECT_TRUE(bar->NormalImages().empty());
    // The last load fails at the picture, after the ids were taken from the resource, so they
    // remain.
    EXPECT_EQ(bar->ButtonIds(), (std::vector<UINT>{1, 2}));
}

TEST_F(AlphaToolBarTest, AClickSendsTheCommandToTheOwner)
{
    CAlphaToolBar::RegisterResource(kId, CAlphaToolBar::MakeToolBarResource(4, 3, {32771, 0, 32772}),
                                    Strip(QImage::Format_RGB888, 255));
    ASSERT_TRUE(bar->LoadToolBar(kId, 1));
    // Triggers the action directly, without a mouse. The owner must get exactly one WM_COMMAND,
    // with the button's id as its first parameter and 0 as its second.
    bar->ActionOf(32772)->trigger();
    EXPECT_EQ(owner->Of({WM_COMMAND}), (std::vector<MessageRecorder::Message>{{WM_COMMAND, 32772, 0}}));
}
} // namespace
