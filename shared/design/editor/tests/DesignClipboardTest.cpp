/*
 * Checks that the design clipboard stores elements by relative position and hands out a fresh copy
 * on each paste. Copy divides absolute frames by the source layout's size, and Paste multiplies
 * them by the target's and takes over its units. Independence is tested by comparing COM
 * identities and by changing the flags of one element and looking at the others.
 */
#include "shared/design/editor/DesignClipboard.h"

#include "EditorTestSupport.h"

#include "platform/engine/FrameGeometry.h"

#include <gtest/gtest.h>

TEST(DesignClipboardTest, FramesAreNormalisedOnCopyAndScaledOnPasteIntoAnotherSize)
{
    ComPtr<jvxImage::IComposite> source =
        MakeLayout(4, 100, 50, {{4, 30, 10, 20, 10, 0.25}, {2, 0.5, 0.5, 0.2, 0.1, 0}});
    CDesignClipboard clipboard;
    // With a source of 100 x 50, the first frame becomes x 30/100 = 0.3, width 20/100 = 0.2 and y
    // 10/50 = 0.2, while its original units are still remembered.
    clipboard.Copy(source.Get(), {0, 1});
    ASSERT_EQ(clipboard.Count(), 2u);
    EXPECT_DOUBLE_EQ(clipboard.Frame(0).x, 0.3);
    EXPECT_DOUBLE_EQ(clipboard.Frame(0).width, 0.2);
    EXPECT_DOUBLE_EQ(clipboard.Frame(0).y, 0.2);
    EXPECT_EQ(clipboard.Frame(0).units, 4);

    ComPtr<jvxImage::IComposite> target = MakeLayout(3, 200, 100, {});
    EXPECT_EQ(clipboard.Paste(target.Get()), 2);
    // The target is 200 x 100, so x is 0.3 * 200 = 60, width 0.2 * 200 = 40, and height 10/50 *
    // 100 = 20. Rotation is not scaled.
    const jvxImage::TJvxFrame absolute = FrameAt(target.Get(), 0);
    EXPECT_EQ(absolute.units, 3); // the target's units
    EXPECT_DOUBLE_EQ(absolute.x, 60);
    EXPECT_DOUBLE_EQ(absolute.width, 40);
    EXPECT_DOUBLE_EQ(absolute.y, 20);
    EXPECT_DOUBLE_EQ(absolute.height, 20);
    EXPECT_DOUBLE_EQ(absolute.rotation, 0.25);
    // A frame in units 2 is already relative to the layout, so it passes through with units and
    // numbers unchanged.
    const jvxImage::TJvxFrame relative = FrameAt(target.Get(), 1);
    EXPECT_EQ(relative.units, 2);
    EXPECT_DOUBLE_EQ(relative.x, 0.5);
    EXPECT_DOUBLE_EQ(relative.width, 0.2);
}

TEST(DesignClipboardTest, PastingTwiceGivesIndependentElements)
{
    ComPtr<jvxImage::IComposite> layout = MakeLayout(4, 100, 100, {{4, 10, 10, 5, 5, 0}});
    CDesignClipboard clipboard;
    clipboard.Copy(layout.Get(), {0});
    clipboard.Paste(layout.Get());
    clipboard.Paste(layout.Get());
    // Equal flags show that the state was copied; the identity checks that follow show that the
    // objects differ, between the pastes as well as from the original.
    ASSERT_EQ(FlagsOf(layout.Get()), (std::vector<LONG>{100, 100, 100}));
    EXPECT_NE(CompareComIdentity(ItemAt(layout.Get(), 1).Get(), ItemAt(layout.Get(), 0).Get()), 0);
    EXPECT_NE(CompareComIdentity(ItemAt(layout.Get(), 1).Get(), ItemAt(layout.Get(), 2).Get()), 0);
    // An edit of one pasted element, or of the original, changes nothing else.
    SetFlagsAt(layout.Get(), 1, 7);
    // The original is changed after both pastes, so an element still tied to it would show 8 as
    // well.
    SetFlagsAt(layout.Get(), 0, 8);
    EXPECT_EQ(FlagsOf(layout.Get()), (std::vector<LONG>{8, 7, 100}));
    // Nor the clipboard: a third paste still gives the element as it was copied.
    clipboard.Paste(layout.Get());
    EXPECT_EQ(FlagsOf(layout.Get()).back(), 100);
}

TEST(DesignClipboardTest, PasteIntoAnotherLayoutInsertsACopyNotTheOriginal)
{
    ComPtr<jvxImage::IComposite> source = MakeLayout(4, 100, 100, {{4, 10, 10, 5, 5, 0}});
    ComPtr<jvxImage::IComposite> target = MakeLayout(4, 100, 100, {});
    CDesignClipboard clipboard;
    clipboard.Copy(source.Get(), {0});
    clipboard.Paste(target.Get());
    EXPECT_NE(CompareComIdentity(ItemAt(target.Get(), 0).Get(), ItemAt(source.Get(), 0).Get()), 0);
}

TEST(DesignClipboardTest, CopyOfABadIndexThrowsAndLeavesTheClipboardEmpty)
{
    ComPtr<jvxImage::IComposite> layout = MakeLayout(4, 100, 100, {{4, 10, 10, 5, 5, 0}});
    CDesignClipboard clipboard;
    clipboard.Copy(layout.Get(), {0});
    // Index 0 is valid and 3 is not, so the failure comes with a good element in the list. The
    // earlier copy gives the clipboard something to lose: neither it nor a partial new copy may
    // remain.
    EXPECT_ANY_THROW(clipboard.Copy(layout.Get(), {0, 3}));
    EXPECT_TRUE(clipboard.IsEmpty());
}
