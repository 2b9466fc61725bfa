// Effect records, their defaults and their engine objects.
#include "shared/design/DesignEffects.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns five editable effect records into engine effect objects and back. Reading switches the
// records off, then offers each list item to them in turn; writing clears the list and adds a new
// object for each record that is on. Both walk one array of pointers to the set's own members,
// which has to be linked before the first walk. Beside this sit the scale of the outline size
// slider and the hook through which an effects dialog is installed and run.
template <class I> const CLSID& ClassOf();
template <> const CLSID& ClassOf<jvxImage::IDropShadowEffect>()
{
    return jvxImage::CLSID_DropShadowEffect;
}
template <> const CLSID& ClassOf<jvxImage::IOuterGlowEffect>()
{
    return jvxImage::CLSID_OuterGlowEffect;
}
template <> const CLSID& ClassOf<jvxImage::IInnerGlowEffect>()
{
    return jvxImage::CLSID_InnerGlowEffect;
}
template <> const CLSID& ClassOf<jvxImage::IOutlineEffect>()
{
    return jvxImage::CLSID_OutlineEffect;
}
template <> const CLSID& ClassOf<jvxImage::IBevelEmbossEffect>()
{
    return jvxImage::CLSID_BevelEmbossEffect;
}

// The class comes from ClassOf, whose general form has no body, so an interface without a
// specialisation above cannot be linked. Failing creation or OleRun throws; a missing interface
// gives null instead.
template <class I> ComPtr<I> CreateEffect()
{
    ComPtr<IUnknown> made;
    ComCheck(CoCreateInstance(ClassOf<I>(), nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                              made.ReleaseAndGetVoidAddress()));
    ComCheck(OleRun(made.Get()));
    return made.As<I>();
}

EffectsDialogRunner& DialogRunner()
{
    static EffectsDialogRunner runner;
    return runner;
}
} // namespace

float EffectDistanceDefault(LONG unit)
{
    return unit == kUnitAbstract ? 0.1f : (unit == kUnitMillimetre ? 4.0f : 0.16f);
}

float EffectWideDefault(LONG unit)
{
    return unit == kUnitAbstract ? 0.2f : (unit == kUnitMillimetre ? 8.0f : 0.16f);
}

template <class I> ComPtr<jvxImage::IEffect> CDesignEffects::Record<I>::CreateObject() const
{
    ComPtr<I> object = CreateEffect<I>();
    if (!object)
        return {};
    object->PutParams(&params);
    return object.template As<jvxImage::IEffect>();
}

template <class I> bool CDesignEffects::Record<I>::LoadFrom(jvxImage::IEffect* object)
{
    if (!object)
        return false;
    ComPtr<I> typed = ComPtr<jvxImage::IEffect>(object).As<I>();
    if (!typed)
        return false;
    typed->GetParams(&params);
    return true;
}

void CDesignEffects::DropShadow::SetDefaults(const LayoutSize& size)
{
    const float d = EffectDistanceDefault(size.unit);
    // The braces fill the engine's parameter struct by position, so the values must follow its
    // member order. The same holds for the other defaults below.
    params = {0.5f, -0.125f, 0x000000, size.unit, d, d, 0};
}

void CDesignEffects::OuterGlow::SetDefaults(const LayoutSize& size)
{
    params = {0.8f, 0xE0FFFF, size.unit, EffectDistanceDefault(size.unit), EffectWideDefault(size.unit)};
}

void CDesignEffects::InnerGlow::SetDefaults(const LayoutSize& size)
{
    params = {0.8f, 0xE0FFFF, 0, size.unit, EffectWideDefault(size.unit), EffectDistanceDefault(size.unit)};
}

void CDesignEffects::Outline::SetDefaults(const LayoutSize& size)
{
    const LONG first = params.first; // the engine's own property, carried through
    params = {first, 1.0f, 0xE0FFFF, size.unit, EffectDistanceDefault(size.unit)};
}

void CDesignEffects::BevelEmboss::SetDefaults(const LayoutSize& size)
{
    const float d = EffectDistanceDefault(size.unit);
    params = {0, 0.8f, 0, size.unit, d, d, 0, 0xFFFFFF, 0x000000};
}

ComPtr<jvxImage::IEffect> CDesignEffects::BevelEmboss::CreateObject() const
{
    ComPtr<jvxImage::IBevelEmbossEffect> object = CreateEffect<jvxImage::IBevelEmbossEffect>();
    // Unlike the general record, which returns null here and is then skipped by Write, this one
    // throws.
    if (!object)
        _com_issue_error(E_POINTER);
    object->PutParams(&params);
    return object.As<jvxImage::IEffect>();
}

CDesignEffects::CDesignEffects(const LayoutSize& size) : m_size(size)
{
    // The array starts with null pointers, so it must be linked before the loop walks it.
    LinkEffects();
    for (Effect* effect : m_effects)
        effect->SetDefaults(size);
}

CDesignEffects::CDesignEffects(const CDesignEffects& other)
    : dropShadow(other.dropShadow), outerGlow(other.outerGlow), innerGlow(other.innerGlow),
      outline(other.outline), bevelEmboss(other.bevelEmboss), m_size(other.m_size)
{
    // The pointers must lead to this copy's records; copying the array would leave them aimed into
    // the other set.
    LinkEffects();
}

CDesignEffects& CDesignEffects::operator=(const CDesignEffects& other)
{
    // Member by member, leaving out m_effects: it already points at this object's records, and a
    // default assignment would redirect it to the other's.
    dropShadow = other.dropShadow;
    outerGlow = other.outerGlow;
    innerGlow = other.innerGlow;
    outline = other.outline;
    bevelEmboss = other.bevelEmboss;
    m_size = other.m_size;
    return *this;
}

void CDesignEffects::LinkEffects()
{
    m_effects = {&dropShadow, &outerGlow, &innerGlow, &outline, &bevelEmboss};
}

void CDesignEffects::Read(jvxImage::IEffects* list)
{
    if (!list)
        return;
    // Only the flag is reset, so an effect missing from the list keeps its last parameters while
    // off.
    for (Effect* effect : m_effects)
        effect->on = false;
    LONG count = 0;
    ComCheck(list->GetCount(&count));
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<jvxImage::IEffect> item;
        ComCheck(list->GetItem(i, item.ReleaseAndGetAddressOf()));
        for (Effect* effect : m_effects)
        {
            if (effect->LoadFrom(item.Get()))
            {
                effect->on = true;
                break;
            }
        }
    }
}

void CDesignEffects::Write(jvxImage::IEffects* list) const
{
    if (!list)
        return;
    ComCheck(list->Clear());
    for (const Effect* effect : m_effects)
    {
        if (!effect->on)
            continue;
        // A null object is passed over, so a record that is on may still add nothing.
        if (ComPtr<jvxImage::IEffect> object = effect->CreateObject())
            ComCheck(list->Add(object.Get()));
    }
}

OutlineSizeRange OutlineRange(const LayoutSize& layout, LONG u)
{
    OutlineSizeRange range;
    range.stepsPerUnit = (u >= kUnitAbstract && u <= kUnitInch) ? 100 : (u == kUnitMillimetre ? 10 : 1);
    const double largest =
        u == kUnitRelative ? 1.0 : ConvertLength(std::max(layout.width, layout.height), layout.unit, u);
    // One slider step is 1/stepsPerUnit of the unit, and the cast drops fractions. For 6 by 4
    // inches shown in inches: 6 / 10 * 100 = 60, which is 0.6 inch. In the relative unit the side
    // counts as 1.0, giving 10 steps or 0.1.
    range.maximum = static_cast<int>(largest / 10 * range.stepsPerUnit);
    return range;
}

void SetEffectsDialogRunner(EffectsDialogRunner runner)
{
    DialogRunner() = std::move(runner);
}

bool RunEffectsDialog(CDesignEffects& effects, void* parent, void (*changed)(void*), void* context)
{
    // Calling an empty std::function would throw, hence the test first.
    return DialogRunner() ? DialogRunner()(effects, parent, changed, context) : false;
}

// The Record members are defined in this source file, so other files can link to them only through
// these instantiations. A new effect kind needs a line here and a ClassOf specialisation.
template class CDesignEffects::Record<jvxImage::IDropShadowEffect>;
template class CDesignEffects::Record<jvxImage::IOuterGlowEffect>;
template class CDesignEffects::Record<jvxImage::IInnerGlowEffect>;
template class CDesignEffects::Record<jvxImage::IOutlineEffect>;
template class CDesignEffects::Record<jvxImage::IBevelEmbossEffect>;
