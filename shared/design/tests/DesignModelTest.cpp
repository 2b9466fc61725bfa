// The design model's kinds and their traits, version names, the base design's answers, the holder
// and the per-kind default sizes with their profile values.
#include "shared/design/Design.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "platform/win/RegistryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// One row of expected answers. previewCustomer serves two queries, because the preview and the
// customer version are allowed or refused together for every kind in the table.
struct Traits
{
    int kind;
    int abstract;
    int flagA;
    bool flagB, cutMarks, holes, orientation, previewCustomer;
};

TEST(DesignKinds, EveryKindHasItsTraits)
{
    // The values bind to the members of Traits by position. The row for kind 5 reads: not
    // abstract, flag A 0, flag B false, cut marks, holes and orientation versions allowed, no
    // preview or customer version. A member added to Traits needs a value at the same place in
    // every row.
    const Traits table[] = {
        {0, 0, 1, false, true, true, false, true},    {1, 1, 0, true, false, true, true, false},
        {2, 0, 0, true, false, true, true, false},    {4, 0, 0, false, true, true, true, false},
        {5, 0, 0, false, true, true, true, false},    {6, 1, 0, true, false, true, false, false},
        {7, 1, 0, true, false, true, false, false},   {8, 0, 1, false, true, true, false, false},
        {9, 0, 1, false, true, false, false, false},  {10, 0, 0, false, true, false, false, false},
        {11, 0, 1, false, true, true, false, false},  {12, 0, 1, false, true, true, false, false},
        {13, 1, 0, false, false, true, false, false},
    };
    for (const Traits& t : table)
    {
        SCOPED_TRACE(t.kind);
        const std::unique_ptr<CDesignTemplate> d = CreateDesignTemplate(t.kind);
        // The lines below dereference d, so a kind without a template has to end the test here.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->GetKind(), t.kind);
        EXPECT_EQ(d->IsAbstract(), t.abstract);
        EXPECT_EQ(d->KindFlagA(), t.flagA);
        EXPECT_EQ(d->KindFlagB(), t.flagB);
        EXPECT_EQ(d->AllowsCutMarks(), t.cutMarks);
        EXPECT_EQ(d->AllowsHoles(), t.holes);
        EXPECT_EQ(d->AllowsOrientationVersions(), t.orientation);
        EXPECT_EQ(d->AllowsPreviewVersion(), t.previewCustomer);
        EXPECT_EQ(d->AllowsCustomerVersion(), t.previewCustomer);
        EXPECT_FALSE(d->KindFlagC() || d->KindFlagD() || d->KindFlagE());
        EXPECT_TRUE(d->IsResizable() && d->IsEditable());
        EXPECT_FALSE(d->IsOpen());
        EXPECT_TRUE(d->IsEditMode());
    }
    // Numbers next to the known kinds: 3 is the gap in the table, 14 follows the last kind and -1
    // precedes the first. For these the factory returns an empty pointer and does not throw.
    for (int none : {3, 14, -1})
        EXPECT_FALSE(CreateDesignTemplate(none)) << none;
}

TEST(DesignKinds, VersionNames)
{
    const auto layout = CreateDesignTemplate(0);
    const auto page = CreateDesignTemplate(5);
    // The names are raw character pointers, so they are wrapped in a string to compare the text
    // and not the address.
    EXPECT_EQ(std::u16string(layout->GetVersionName(1)), u"Preview");
    EXPECT_EQ(std::u16string(layout->GetHorizontalVersionName(2)), u"Customer-Horizontal");
    EXPECT_EQ(std::u16string(layout->GetVerticalVersionName(0)), u"Vertical");
    // An index without a name gives null. It is compared as a pointer, since a string must not be
    // built from null.
    EXPECT_EQ(layout->GetVersionName(3), nullptr);
    EXPECT_EQ(std::u16string(page->GetVersionName(0)), u"Default");
    EXPECT_EQ(std::u16string(page->GetHorizontalVersionName(0)), u"Rotated");
    EXPECT_EQ(std::u16string(page->GetVerticalVersionName(0)), u"NonRotated");
    // Version 1 has a name for kind 0 but none for kind 5, which allows neither preview nor
    // customer version.
    EXPECT_EQ(page->GetVersionName(1), nullptr);
}

// A design that keeps the base operations.
class PlainDesign : public CDesignInstance
{
public:
    // A number outside the trait table, so no template kind is mistaken for this design.
    int GetKind() const override { return 99; }
    int IsAbstract() const override { return 0; }
    int KindFlagA() const override { return 0; }
    bool KindFlagB() const override { return false; }
    bool AllowsCutMarks() const override { return false; }
    ComPtr<jvxImage::IComposite> GetVersionImage(bool) override { return {}; }
    CutMarks* GetCutMarks() override { return &marks; }
    // Held by value: the pointer from GetCutMarks is valid only as long as the design lives.
    CutMarks marks;
};

TEST(DesignBase, ADesignThatIsNoTemplateHasOneVersionWithoutVariants)
{
    PlainDesign d;
    EXPECT_TRUE(d.HasVersion(0));
    EXPECT_FALSE(d.HasVersion(1));
    for (int v : {0, 1, 2})
        EXPECT_FALSE(d.HasOrientationVersions(v));
    // Asking for a variant that the base does not have throws, where asking for its name just
    // gives null.
    EXPECT_THROW(d.GetHorizontalImage(false), _com_error);
    EXPECT_THROW(d.GetVerticalImage(1, true), _com_error);
    EXPECT_EQ(d.GetVersionName(0), nullptr);
    EXPECT_FALSE(d.IsResizable());
    EXPECT_EQ(d.GetAuxQuad().values[3], 0);
    EXPECT_TRUE(d.GetAuxEntry(1, 2).text.isEmpty());
}

// The size table and the unit source live outside the fixture, so both are reset before and after
// each test to keep one test's values out of the next.
class DesignSizes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DesignSizeTable().clear();
        // The lambda reads the member at each call, so a test switches units by assigning metric.
        // It captures this, so TearDown has to replace it before the fixture is destroyed.
        SetMetricOptionSource([this] { return metric; });
    }
    void TearDown() override
    {
        SetMetricOptionSource({});
        DesignSizeTable().clear();
    }
    bool metric = false;
    QTemporaryDir dir;
};

TEST_F(DesignSizes, DefaultIsSixByFourInchesInTheCurrentUnit)
{
    RegistryStore profile(u"DesignTest", dir.path().toStdString());
    LoadDesignSizes(profile);
    EXPECT_EQ(GetDesignSize(2), (LayoutSize{kUnitInch, 6, 4, 0}));
    metric = true;
    const LayoutSize mm = GetDesignSize(2);
    EXPECT_EQ(mm.unit, kUnitMillimetre);
    // 6 x 25.4 = 152.4 and 4 x 25.4 = 101.6. Nothing is reloaded after the switch, so the
    // conversion happens when the size is asked for.
    EXPECT_DOUBLE_EQ(mm.width, 152.4);
    EXPECT_DOUBLE_EQ(mm.height, 101.6);
}

TEST_F(DesignSizes, StoredValuesAreTakenOnlyWhenTheyFit)
{
    // A stored size is the text "unit width height": "4 100 150" is 100 by 150 millimetres, and
    // unit 3 is inches.
    struct Case
    {
        const char16_t* stored;
        LayoutSize expected;
    } cases[] = {
        {u"4 100 150", {kUnitMillimetre, 100, 150, 0}},
        {u" 3 5 7", {kUnitInch, 5, 7, 0}},
        {u"1 5 7", {kUnitInch, 6, 4, 0}}, // abstract against an inch default
        {u"0 5 7", {kUnitInch, 6, 4, 0}}, // no unit
        {u"4 100", {kUnitInch, 6, 4, 0}}, // two fields
        {u"garbage", {kUnitInch, 6, 4, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(QString::fromStdU16String(c.stored).toStdString());
        RegistryStore profile(u"DesignTest", dir.path().toStdString());
        profile.WriteProfileString(u"Design", u"Size2", c.stored);
        // The table is not cleared between cases. A refused value therefore has to put the default
        // back: after " 3 5 7" the entry is 5 by 7, and "1 5 7" must turn it into 6 by 4 again.
        LoadDesignSizes(profile);
        // Reads the table itself, since GetDesignSize would convert the millimetres of the first
        // case to inches.
        EXPECT_EQ(DesignSizeTable()[2], c.expected);
    }
}

TEST_F(DesignSizes, AKindWithoutSizeGetsAZeroEntryThatIsSavedToo)
{
    RegistryStore profile(u"DesignTest", dir.path().toStdString());
    LoadDesignSizes(profile);
    EXPECT_EQ(GetDesignSize(0), (LayoutSize{kUnitInch, 0, 0, 0}));
    SetDesignSize(7, LayoutSize{kUnitAbstract, 3, 2, 0});
    EXPECT_EQ(GetDesignSize(7), (LayoutSize{kUnitAbstract, 3, 2, 0})) << "abstract sizes are not converted";
    SaveDesignSizes(profile);
    // The saved unit is 0 although GetDesignSize answered in inches: reading converts the answer
    // and leaves the entry alone.
    EXPECT_EQ(profile.GetProfileString(u"Design", u"Size0"), u"0 0 0");
    EXPECT_EQ(profile.GetProfileString(u"Design", u"Size2"), u"3 6 4");
    EXPECT_EQ(profile.GetProfileString(u"Design", u"Size7"), u"1 3 2");
}

TEST(DesignProxy, ShowsTheHorizontalVariantWhenTheDefaultVersionHasVariants)
{
    jvxImage::RegisterEngineClasses();
    auto plate = CreateDesignTemplate(2);
    plate->New();
    plate->MakeOrientationVersions(0);
    // The proxy takes over the design, so the variants have to be made before the move.
    const CDesignProxy withVariants(std::move(plate));
    EXPECT_EQ(withVariants.shown, 1);
    auto single = CreateDesignTemplate(2);
    single->New();
    const CDesignProxy plain(std::move(single));
    EXPECT_EQ(plain.shown, 0);
    EXPECT_EQ(plain.version, 0);
}
} // namespace
