// Frame geometry: unit conversion, turns, rotated bounds, setting bounds, pixel rounding,
// fitting, mappings, size comparison and COM identity; the records' fixed sizes.
#include "platform/engine/FrameGeometry.h"

#include "platform/engine/Composite.h"

#include <gtest/gtest.h>

#include <cmath>

using jvxImage::TJvxFrame;

namespace
{
// Checks geometry functions against small tables of hand-worked numbers. The helper below builds a
// frame from its units, centre, size and a rotation counted in turns, so 0.25 is a quarter turn; x
// and y are the centre, not a corner, and the expected edges depend on that. Results that come
// straight out of sines and cosines are compared with a tolerance, while values that are meant to
// be exact are compared exactly. The tests share no state, so they can run in any order.
TJvxFrame Frame(LONG units, double x, double y, double w, double h, double r = 0)
{
    return TJvxFrame{units, x, y, w, h, r};
}

TEST(LengthConversion, ConvertsAmongInchMillimetreAndTwipOnly)
{
    struct Case
    {
        double value;
        LONG from, to;
        double expected;
    } cases[] = {
        {1, kUnitInch, kUnitMillimetre, 25.4},
        {1440, kUnitTwip, kUnitInch, 1},
        {1, kUnitInch, kUnitTwip, 1440},
        {25.4, kUnitMillimetre, kUnitInch, 1},
        {1, kUnitMillimetre, kUnitTwip, 56.69291338582677},
        {56.69291338582677, kUnitTwip, kUnitMillimetre, 1},
        {2, kUnitRelative, kUnitMillimetre, 2},
        {7, kUnitMillimetre, kUnitMillimetre, 7},
        {3, kUnitAbstract, kUnitInch, 3},
        {5, kUnitInch, kUnitNone, 5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ConvertLength(c.value, c.from, c.to), c.expected)
            << c.value << " " << c.from << "->" << c.to;
}

TEST(LengthConversion, TurnsCountOnlyTheirFractionTowardZero)
{
    struct Case
    {
        double turns, cos, sin;
    } cases[] = {{0, 1, 0},
                 {0.25, 0, 1},
                 {1.25, 0, 1},
                 {-0.25, 0, -1},
                 {0.5, -1, 0},
                 {2.0, 1, 0},
                 {0.125, M_SQRT1_2, M_SQRT1_2}};
    for (const Case& c : cases)
    {
        // The tolerance is needed because a quarter turn in radians is not exactly representable:
        // its computed cosine is a tiny number rather than 0, which a comparison in units of the
        // last place would reject.
        EXPECT_NEAR(TurnCos(c.turns), c.cos, 1e-12) << c.turns;
        EXPECT_NEAR(TurnSin(c.turns), c.sin, 1e-12) << c.turns;
    }
}

TEST(FrameGeometry, RecordsHaveTheirFixedSizes)
{
    // A LONG and five doubles come to 48 bytes only when the LONG takes an eight-byte slot, so a
    // change of packing or of a field's type shows up here.
    EXPECT_EQ(sizeof(TJvxFrame), 48u);
    EXPECT_EQ(sizeof(LayoutSize), 32u);
    EXPECT_EQ(sizeof(LayoutPoint), 24u);
    EXPECT_EQ(sizeof(OptionalFrame), 56u);
    EXPECT_EQ(sizeof(CompositeMapping), 184u);
    // 204 is not a multiple of 8, so this record cannot have eight-byte alignment; default packing
    // around an aligned double would change the size.
    EXPECT_EQ(sizeof(CompositeMappingClip), 204u);
    const TJvxFrame f;
    EXPECT_EQ(f.units, kUnitRelative);
    EXPECT_EQ(f.width, 1);
    const CompositeMapping m(RECT{1, 2, 3, 4});
    EXPECT_EQ(m.frame.units, 1);
    EXPECT_EQ(m.origin.units, 1);
    EXPECT_EQ(m.scale.x, 1);
    EXPECT_EQ(m.scale.y, 1);
    EXPECT_EQ(m.bounds.right, 3);
}

TEST(FrameGeometry, ConvertFrameConvertsCentreAndSizeKeepingRotation)
{
    const TJvxFrame f = ConvertFrame(Frame(kUnitInch, 1, 2, 3, 4, 0.1), kUnitMillimetre);
    EXPECT_EQ(f.units, kUnitMillimetre);
    EXPECT_DOUBLE_EQ(f.x, 25.4);
    EXPECT_DOUBLE_EQ(f.height, 101.6);
    EXPECT_EQ(f.rotation, 0.1);
    // With abstract units only the label changes: the width stays 3 although the result is marked
    // as millimetres.
    const TJvxFrame same = ConvertFrame(Frame(kUnitAbstract, 1, 2, 3, 4), kUnitMillimetre);
    EXPECT_EQ(same.width, 3) << "abstract units are not converted";
    EXPECT_EQ(same.units, kUnitMillimetre);
}

// At an eighth of a turn both half extents of a 4 by 2 frame are (2 + 1) * 0.7071 = 2.1213, since
// each side adds its projection. At a quarter turn width and height trade places, and 1.25 turns
// must give the same as 0.25.
TEST(FrameGeometry, EdgesOfRotatedFrames)
{
    struct Case
    {
        double rotation, halfWidth, halfHeight;
    } cases[] = {{0, 2, 1}, {0.25, 1, 2}, {1.25, 1, 2}, {0.5, 2, 1}, {0.125, 3 * M_SQRT1_2, 3 * M_SQRT1_2}};
    for (const Case& c : cases)
    {
        const FrameBounds b = FrameEdges(Frame(kUnitInch, 10, 20, 4, 2, c.rotation));
        EXPECT_NEAR(b.left, 10 - c.halfWidth, 1e-12) << c.rotation;
        EXPECT_NEAR(b.right, 10 + c.halfWidth, 1e-12) << c.rotation;
        EXPECT_NEAR(b.top, 20 - c.halfHeight, 1e-12) << c.rotation;
        EXPECT_NEAR(b.bottom, 20 + c.halfHeight, 1e-12) << c.rotation;
    }
}

TEST(FrameGeometry, SetEdgesGivesTheEdgesForQuarterTurns)
{
    // Only quarter turns can reach arbitrary edges. At an eighth of a turn the bounds of a frame
    // are square, so the 6 by 3 bounds asked for below could not be met.
    for (double rotation : {0.0, 0.25, 0.5, 0.75})
    {
        TJvxFrame f = Frame(kUnitInch, 10, 20, 4, 2, rotation);
        // The edges are passed as left, right, top, bottom, not in RECT order. At 0.25 and 0.75
        // turns the frame's own width has to become 3 and its height 6, because its width then
        // runs vertically.
        SetFrameEdges(f, 1, 7, 2, 5);
        const FrameBounds b = FrameEdges(f);
        EXPECT_NEAR(b.left, 1, 1e-12) << rotation;
        EXPECT_NEAR(b.right, 7, 1e-12) << rotation;
        EXPECT_NEAR(b.top, 2, 1e-12) << rotation;
        EXPECT_NEAR(b.bottom, 5, 1e-12) << rotation;
        EXPECT_EQ(f.rotation, rotation);
    }
}

TEST(FrameGeometry, BoundingFrameOfRotations)
{
    const TJvxFrame q = BoundingFrame(Frame(kUnitInch, 1, 2, 4, 2, 0.75));
    EXPECT_EQ(q.width, 2) << "exact, without trigonometry";
    EXPECT_EQ(q.height, 4);
    EXPECT_EQ(q.rotation, 0);
    const TJvxFrame e = BoundingFrame(Frame(kUnitInch, 1, 2, 4, 2, 0.125));
    // Each of the two opposite corners can be off by half of 1e-5 after rounding, so their
    // distance can be off by up to 1e-5, which is the tolerance used.
    EXPECT_NEAR(e.width, 3 * std::sqrt(2.0), 1e-5) << "corners rounded to 5 places";
    EXPECT_NEAR(e.height, 3 * std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(e.x, 1, 1e-9);
    EXPECT_NEAR(e.y, 2, 1e-9);
}

// The point starts 4 to the right of the centre, and a positive quarter turn takes it to smaller
// y: (5, 1) becomes (1, -3). At an eighth the offset is 4 * 0.70710678 = 2.828427, rounded to
// 2.82843, giving (3.82843, -1.82843).
TEST(FrameGeometry, RotatePointTurnsQuartersExactlyAndRoundsOtherAngles)
{
    struct Case
    {
        double turns, x, y;
    } cases[] = {
        {0, 5, 1}, {0.25, 1, -3}, {0.5, -3, 1}, {0.75, 1, 5}, {0.125, 3.82843, -1.82843}, {1.0, 5, 1},
    };
    for (const Case& c : cases)
    {
        double x = 5, y = 1; // about (1, 1)
        RotatePoint(x, y, 1, 1, c.turns);
        EXPECT_DOUBLE_EQ(x, c.x) << c.turns;
        EXPECT_DOUBLE_EQ(y, c.y) << c.turns;
    }
}

// One edge per axis is rounded and the other follows from the rounded size, so the size does not
// vary with position. In the last case the right edge 10.3 + 1.7 = 12 and width 3 give left 9,
// while the top 5.2 - 1.3 = 3.9 becomes 4 and height 3 gives bottom 7.
TEST(FrameGeometry, RoundFrameToRectKeepsTheRoundedSize)
{
    struct Case
    {
        TJvxFrame frame;
        RECT expected;
    } cases[] = {
        {Frame(kUnitNone, 0.5, 0.5, 2, 2), {-1, 0, 1, 2}}, // ties: right edge in, top down
        {Frame(kUnitNone, 0, 0, 0.4, 0.4), {-1, 0, 0, 1}}, // below a pixel: one pixel
        {Frame(kUnitNone, 10, 10, 4, 6), {8, 7, 12, 13}},  // exact
        {Frame(kUnitNone, 10.3, 5.2, 3.4, 2.6), {9, 4, 12, 7}},
    };
    for (const Case& c : cases)
    {
        const RECT r = RoundFrameToRect(c.frame);
        EXPECT_EQ(r.left, c.expected.left) << c.frame.x << "," << c.frame.width;
        EXPECT_EQ(r.top, c.expected.top) << c.frame.y << "," << c.frame.height;
        EXPECT_EQ(r.right, c.expected.right) << c.frame.x << "," << c.frame.width;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.frame.y << "," << c.frame.height;
        EXPECT_EQ(r.right - r.left, std::max<LONG>(1, LONG(std::lround(c.frame.width))));
    }
}

TEST(FrameGeometry, AFrameWithoutAUsableSizeRoundsToNoPixels)
{
    // A new layout of no size fitted into a window: 0/0 in the scaling.
    const TJvxFrame fitted =
        FrameScale(Frame(kUnitNone, 50, 50, 100, 100, 0), LayoutSize{kUnitInch, 0, 0, 0});
    const TJvxFrame huge = Frame(kUnitNone, 0, 0, 1e30, 4);
    for (const TJvxFrame& frame : {fitted, Frame(kUnitNone, std::nan(""), 0, 4, 4), huge})
    {
        const RECT r = RoundFrameToRect(frame);
        // Equality is allowed, as an empty rectangle is a valid answer here; an inverted one is
        // not.
        EXPECT_LE(r.left, r.right);
        EXPECT_LE(r.top, r.bottom);
    }
    const RECT none = RoundFrameToRect(Frame(kUnitNone, std::nan(""), 0, 4, 4));
    EXPECT_EQ(none.left, 0);
    EXPECT_EQ(none.right, 0);
    // The right edge would be 5e29, and converting a double that large to an integer type is
    // undefined in C++, so the value has to be limited before the cast.
    EXPECT_EQ(RoundFrameToRect(huge).right, 1 << 29); // held to the coordinate range
}

TEST(FrameGeometry, FrameScaleFitsTheAspectRatio)
{
    const TJvxFrame parent = Frame(kUnitNone, 50, 50, 100, 100, 0);
    const TJvxFrame wide = FrameScale(parent, LayoutSize{kUnitInch, 2, 1, 0});
    EXPECT_EQ(wide.width, 100);
    EXPECT_EQ(wide.height, 50);
    EXPECT_EQ(wide.x, 50);
    const TJvxFrame relative =
        FrameScale(Frame(kUnitNone, 0, 0, 200, 100), LayoutSize{kUnitRelative, 0.5, 0.5, 0});
    EXPECT_EQ(relative.width, 200) << "a relative size keeps the parent's ratio and fills it";
    EXPECT_EQ(relative.height, 100);
    // Only the ratio 1:2 decides the result: the height fills the parent's 254 mm and the width is
    // half of it, 127 mm.
    const TJvxFrame converted =
        FrameScale(Frame(kUnitMillimetre, 0, 0, 254, 254), LayoutSize{kUnitInch, 1, 2, 0});
    EXPECT_DOUBLE_EQ(converted.width, 127);
    EXPECT_DOUBLE_EQ(converted.height, 254);
    try
    {
        FrameScale(Frame(kUnitRelative, 0, 0, 1, 1), LayoutSize{kUnitInch, 1, 1, 0});
        FAIL() << "a relative parent is refused";
    }
    catch (const jvxImage::IllegalParentFrameUnits& e)
    {
        EXPECT_STREQ(e.what(), "Illegal parent frame units");
    }
}

// The frame spans 0 to 6 by 0 to 4 inches and the device rectangle is 600 by 400 pixels, so one
// inch is 100 pixels, offset by the rectangle's corner (100, 50).
TEST(FrameGeometry, BuildMappingMapsLayoutPointsToPixels)
{
    CompositeMapping m(RECT{0, 0, 1, 1});
    const RECT device{100, 50, 700, 450};
    BuildMapping(m, Frame(kUnitInch, 3, 2, 6, 4), device);
    double px = 0, py = 0;
    MapLayoutPoint(m, 0, 0, px, py);
    EXPECT_DOUBLE_EQ(px, 100);
    EXPECT_DOUBLE_EQ(py, 50);
    MapLayoutPoint(m, 6, 4, px, py);
    EXPECT_DOUBLE_EQ(px, 700);
    EXPECT_DOUBLE_EQ(py, 450);
    const CompositeMapping before = m;
    try
    {
        BuildMapping(m, Frame(kUnitInch, 3, 2, 6, 4, 0.1), device);
        FAIL() << "a rotated frame is refused";
    }
    catch (const jvxImage::IllegalMappingParameter& e)
    {
        EXPECT_STREQ(e.what(), "Illegal mapping parameter");
    }
    EXPECT_EQ(std::memcmp(&before, &m, sizeof m), 0) << "nothing changed before the throw";
}

// 25.4 by 50.8 mm equals 1 by 2 inches, so differing units alone do not count. The last member
// takes part too: 1 against 0 makes otherwise equal sizes differ.
TEST(FrameGeometry, LayoutSizeDiffersAfterConversion)
{
    EXPECT_FALSE(
        LayoutSizeDiffers(LayoutSize{kUnitMillimetre, 25.4, 50.8, 0}, LayoutSize{kUnitInch, 1, 2, 0}));
    EXPECT_TRUE(
        LayoutSizeDiffers(LayoutSize{kUnitMillimetre, 25.4, 50.8, 1}, LayoutSize{kUnitInch, 1, 2, 0}));
    EXPECT_TRUE(LayoutSizeDiffers(LayoutSize{kUnitInch, 1, 3, 0}, LayoutSize{kUnitInch, 1, 2, 0}));
}

// Two interface pointers to one object may hold different addresses under multiple inheritance, so
// comparing them directly is not enough. The result is usable as an ordering: null sorts before an
// object and swapping the arguments flips the sign, while the order of two distinct objects is
// left open.
TEST(FrameGeometry, ComIdentityComparesObjectsNotInterfaces)
{
    ComPtr<jvxImage::ImageStore> store = MakeCom<jvxImage::ImageStore>();
    jvxImage::IImageStore* first = store.Get();
    jvxImage::IImageStore2* second = store.Get();
    EXPECT_EQ(CompareComIdentity(first, second), 0);
    EXPECT_EQ(CompareComIdentity(nullptr, nullptr), 0);
    ComPtr<jvxImage::ImageStore> other = MakeCom<jvxImage::ImageStore>();
    const int order = CompareComIdentity(first, other.Get());
    EXPECT_NE(order, 0);
    EXPECT_EQ(CompareComIdentity(other.Get(), first), -order);
    EXPECT_EQ(CompareComIdentity(nullptr, first), -1);
}
} // namespace
