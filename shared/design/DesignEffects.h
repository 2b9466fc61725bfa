// CDesignEffects: the editable copy of one element's layer effects (drop shadow, outer glow,
// inner glow, outline, bevel and emboss), with defaults that follow the layout's unit and the
// conversion from and to the engine's effect objects.
#pragma once

#include "platform/engine/IComposite.h"

#include <array>
#include <functional>

class CDesignEffects
{
public:
    /// The base of the five records.
    class Effect
    {
    public:
        virtual ~Effect() = default;
        /// Sets the parameters from the size's unit (not the on flag).
        virtual void SetDefaults(const LayoutSize& size) = 0;
        /// A new engine effect carrying the parameters, or null when the object lacks the
        /// interface; creation failures throw _com_error.
        virtual ComPtr<jvxImage::IEffect> CreateObject() const = 0;
        /// Reads the parameters from an object of this record's kind; false (record unchanged)
        /// for another kind.
        virtual bool LoadFrom(jvxImage::IEffect* object) = 0;

        bool on = false;
    };

    template <class I> class Record : public Effect
    {
    public:
        using Params = typename I::ParamsType;
        ComPtr<jvxImage::IEffect> CreateObject() const override;
        bool LoadFrom(jvxImage::IEffect* object) override;
        Params params{};
    };

    class DropShadow : public Record<jvxImage::IDropShadowEffect>
    {
    public:
        void SetDefaults(const LayoutSize& size) override;
    };
    class OuterGlow : public Record<jvxImage::IOuterGlowEffect>
    {
    public:
        void SetDefaults(const LayoutSize& size) override;
    };
    class InnerGlow : public Record<jvxImage::IInnerGlowEffect>
    {
    public:
        void SetDefaults(const LayoutSize& size) override;
    };
    class Outline : public Record<jvxImage::IOutlineEffect>
    {
    public:
        void SetDefaults(const LayoutSize& size) override;
    };
    class BevelEmboss : public Record<jvxImage::IBevelEmbossEffect>
    {
    public:
        void SetDefaults(const LayoutSize& size) override;
        ComPtr<jvxImage::IEffect> CreateObject() const override;
    };

    /// Copies the size, every effect off with the defaults of the size's unit.
    explicit CDesignEffects(const LayoutSize& size);
    CDesignEffects(const CDesignEffects& other);
    CDesignEffects& operator=(const CDesignEffects& other);

    /// Switches every effect off, then on for each effect of the list a record takes (the first
    /// record in order that takes it; a later effect of one kind wins). Null: nothing changes.
    void Read(jvxImage::IEffects* list);
    /// Clears the list and adds the effects that are on, in record order. Null: nothing.
    void Write(jvxImage::IEffects* list) const;

    const LayoutSize& Size() const { return m_size; }
    /// The records in the order of every walk: drop shadow, outer glow, inner glow, outline,
    /// bevel and emboss.
    const std::array<Effect*, 5>& Effects() const { return m_effects; }

    DropShadow dropShadow;
    OuterGlow outerGlow;
    InnerGlow innerGlow;
    Outline outline;
    BevelEmboss bevelEmboss;

private:
    void LinkEffects();

    LayoutSize m_size;
    std::array<Effect*, 5> m_effects{};
};

/// The distance default of a unit: 0.1 abstract, 4 millimetre, 0.16 otherwise.
float EffectDistanceDefault(LONG unit);
/// The wide default of a unit: 0.2 abstract, 8 millimetre, 0.16 otherwise.
float EffectWideDefault(LONG unit);

/// The outline page's size slider for unit `u`: steps per unit and the slider's top.
struct OutlineSizeRange
{
    int stepsPerUnit = 1;
    int maximum = 0;
};
/// Steps 100 for units 1-3, 10 for 4, 1 otherwise; the top covers a tenth of the layout's larger
/// side in `u` (a tenth of the parent in unit 2).
OutlineSizeRange OutlineRange(const LayoutSize& layout, LONG u);

/// Runs the effects dialog over the set (the editor installs it); the callback is called after
/// every change a page makes. False without an installed dialog or when it is cancelled.
using EffectsDialogRunner =
    std::function<bool(CDesignEffects& effects, void* parent, void (*changed)(void*), void* context)>;
void SetEffectsDialogRunner(EffectsDialogRunner runner);
bool RunEffectsDialog(CDesignEffects& effects, void* parent, void (*changed)(void*), void* context);
