// Design effects: the defaults of each unit, reading and writing an element's effect list, copy
// and paste between elements, and the outline page's size range.
#include "shared/design/DesignEffects.h"

#include "platform/engine/Composite.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

using namespace jvxImage;

namespace
{
// The engine classes are registered once, before the first test of the suite, because these tests
// create effect objects and lists. The range test at the end works on plain numbers and does
// without the fixture.
class DesignEffectsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

TEST_F(DesignEffectsTest, DefaultsFollowTheLayoutUnit)
{
    struct Case
    {
        LONG unit;
        // `d` is the default for the shadow, outline and bevel lengths and for one length of each
        // glow, and `w` is the other glow length. The two glow records hold them in opposite
        // order. The twip row expects the same numbers as the inch row, not converted ones.
        float d, w;
    } cases[] = {{kUnitMillimetre, 4, 8},
                 {kUnitInch, 0.16f, 0.16f},
                 {kUnitAbstract, 0.1f, 0.2f},
                 {kUnitTwip, 0.16f, 0.16f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unit);
        const CDesignEffects e(LayoutSize{c.unit, 10, 20, 0});
        for (const CDesignEffects::Effect* effect : e.Effects())
            EXPECT_FALSE(effect->on);
        EXPECT_EQ(e.dropShadow.params, (DropShadowParams{0.5f, -0.125f, 0, c.unit, c.d, c.d, 0}));
        EXPECT_EQ(e.outerGlow.params, (OuterGlowParams{0.8f, 0xE0FFFF, c.unit, c.d, c.w}));
        EXPECT_EQ(e.innerGlow.params, (InnerGlowParams{0.8f, 0xE0FFFF, 0, c.unit, c.w, c.d}));
        EXPECT_EQ(e.outline.params, (OutlineParams{0, 1, 0xE0FFFF, c.unit, c.d}));
        EXPECT_EQ(e.bevelEmboss.params, (BevelEmbossParams{0, 0.8f, 0, c.unit, c.d, c.d, 0, 0xFFFFFF, 0}));
    }
}

// Effects are added in the order given, which the tests on write order and on repeated kinds
// depend on.
ComPtr<IEffects> ListOf(std::initializer_list<ComPtr<IEffect>> effects)
{
    ComPtr<Effects> list = MakeCom<Effects>();
    for (const ComPtr<IEffect>& e : effects)
        list->Add(e.Get());
    return ComPtr<IEffects>(list.Get());
}

// The interface has to be named at the call because `ParamsType` cannot be deduced. That also lets
// callers pass the parameters as a plain braced list.
template <class I> ComPtr<IEffect> Make(const typename I::ParamsType& params)
{
    ComPtr<EffectObject<I>> e = MakeCom<EffectObject<I>>();
    e->PutParams(&params);
    return ComPtr<IEffect>(static_cast<IEffect*>(e.Get()));
}

// An effect of a kind no record takes.
class ForeignEffect : public ComObject<IEffect>
{
public:
    HRESULT GetKind(LONG* kind) override
    {
        *kind = 77;
        return S_OK;
    }
};

// Returns the kinds in list order, so a comparison checks order and count as well as content.
std::vector<LONG> Kinds(IEffects* list)
{
    std::vector<LONG> kinds;
    LONG count = 0;
    list->GetCount(&count);
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IEffect> e;
        list->GetItem(i, e.ReleaseAndGetAddressOf());
        LONG kind = 0;
        e->GetKind(&kind);
        kinds.push_back(kind);
    }
    return kinds;
}

TEST_F(DesignEffectsTest, ReadTurnsOnWhatTheElementHasAndWriteAddsInRecordOrder)
{
    const OutlineParams outline{9, 0.7f, 0x00FF00, kUnitRelative, 0.02f};
    const DropShadowParams shadow{0.3f, 0.25f, 0x112233, kUnitInch, 0.5f, 0.1f, 0.2f};
    // The outline is listed before the shadow on purpose. After the write the shadow comes first,
    // so the order comes from the record and not from the element.
    const ComPtr<IEffects> element = ListOf({Make<IOutlineEffect>(outline), Make<IDropShadowEffect>(shadow)});
    CDesignEffects e(LayoutSize{kUnitInch, 6, 4, 0});
    e.innerGlow.on = true; // read switches everything off first
    e.Read(element.Get());
    EXPECT_TRUE(e.outline.on && e.dropShadow.on);
    EXPECT_FALSE(e.innerGlow.on || e.outerGlow.on || e.bevelEmboss.on);
    EXPECT_EQ(e.outline.params, outline);
    EXPECT_EQ(e.dropShadow.params, shadow);
    // Writing into the list that was just read leaves two effects and not four, so Write replaces
    // the contents instead of appending.
    e.Write(element.Get());
    EXPECT_EQ(Kinds(element.Get()), (std::vector<LONG>{kEffectDropShadow, kEffectOutline}));

    const ComPtr<IEffects> none = ListOf({});
    e.Read(none.Get());
    for (const CDesignEffects::Effect* effect : e.Effects())
        EXPECT_FALSE(effect->on);
    e.Write(element.Get());
    EXPECT_TRUE(Kinds(element.Get()).empty()) << "writing a set with nothing on clears the list";
    // A null list is accepted by both calls, and the test only requires that they return.
    e.Read(nullptr);
    e.Write(nullptr);
}

TEST_F(DesignEffectsTest, PasteReproducesKnownEffectsAndDropsForeignOnes)
{
    const BevelEmbossParams bevel{3, 0.6f, 4, kUnitInch, 0.2f, 0.3f, 0.1f, 0xABCDEF, 0x123456};
    const ComPtr<IEffects> first =
        ListOf({Make<IBevelEmbossEffect>(bevel), Make<IInnerGlowEffect>({0.1f, 1, 2, kUnitInch, 3, 4})});
    // The target starts with a foreign effect and an outer glow. Neither survives the paste, since
    // the source has neither and the write replaces the whole list.
    const ComPtr<IEffects> second = ListOf({ComPtr<IEffect>(MakeCom<ForeignEffect>().Get()),
                                            Make<IOuterGlowEffect>({0.9f, 5, kUnitInch, 6, 7})});
    CDesignEffects copied(LayoutSize{kUnitInch, 6, 4, 0});
    copied.Read(first.Get());
    copied.Write(second.Get());
    EXPECT_EQ(Kinds(second.Get()), (std::vector<LONG>{kEffectInnerGlow, kEffectBevelEmboss}));
    ComPtr<IEffect> written;
    second->GetItem(1, written.ReleaseAndGetAddressOf());
    BevelEmbossParams back;
    written.As<IBevelEmbossEffect>()->GetParams(&back);
    EXPECT_EQ(back, bevel) << "bevel and emboss is carried through unchanged";
}

TEST_F(DesignEffectsTest, ALaterEffectOfOneKindWins)
{
    // Both outlines go into the single outline record in list order, so the second overwrites the
    // first and colour 2 remains.
    const ComPtr<IEffects> element = ListOf(
        {Make<IOutlineEffect>({0, 0.1f, 1, kUnitInch, 1}), Make<IOutlineEffect>({0, 0.2f, 2, kUnitInch, 2})});
    CDesignEffects e(LayoutSize{kUnitInch, 6, 4, 0});
    e.Read(element.Get());
    EXPECT_EQ(e.outline.params.colour, 2u);
}

TEST(OutlineRange, StepsAndTopFollowTheUnit)
{
    struct Case
    {
        LayoutSize layout;
        LONG unit;
        // `maximum` counts steps, so the largest size is `maximum / steps`. The rows agree with a
        // tenth of the longer side: 6 inches give 0.6 inch, which is 60 steps of 0.01, 864 twips,
        // or 15.24 mm cut to 152 steps of 0.1. For the relative unit it is 0.1 itself.
        int steps, maximum;
    } cases[] = {
        {{kUnitInch, 6, 4, 0}, kUnitInch, 100, 60},         {{kUnitInch, 6, 4, 0}, kUnitMillimetre, 10, 152},
        {{kUnitInch, 6, 4, 0}, kUnitRelative, 100, 10},     {{kUnitInch, 6, 4, 0}, kUnitTwip, 1, 864},
        {{kUnitAbstract, 3, 5, 0}, kUnitAbstract, 100, 50},
    };
    for (const Case& c : cases)
    {
        const OutlineSizeRange r = OutlineRange(c.layout, c.unit);
        EXPECT_EQ(r.stepsPerUnit, c.steps) << c.unit;
        EXPECT_EQ(r.maximum, c.maximum) << c.unit;
    }
}
} // namespace
