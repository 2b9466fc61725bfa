// The layout interfaces of the imaging engine: composites (a layout of placed elements with
// their effects), the layer effects and an element's effect list, and the image store that keeps
// named layouts in a structured-storage sub-storage. Identifiers are this project's own.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/engine/IGraphic.h"
#include "platform/engine/ITextImage.h"
#include "platform/storage/Interfaces.h"

namespace jvxImage
{
/// The kinds of effect objects.
enum EffectKind : LONG
{
    kEffectDropShadow = 1,
    kEffectOuterGlow = 2,
    kEffectInnerGlow = 3,
    kEffectOutline = 4,
    kEffectBevelEmboss = 5,
};

// The parameters of each effect kind. Opacities run from 0 to 1, angles in turns, colours
// 0x00BBGGRR, distances and sizes in `unit`.
struct DropShadowParams
{
    float opacity = 0;
    float angle = 0;
    COLORREF colour = 0;
    LONG unit = 0;
    float distance = 0;
    float size = 0;
    float spread = 0;
    friend bool operator==(const DropShadowParams&, const DropShadowParams&) = default;
};
struct OuterGlowParams
{
    float opacity = 0;
    COLORREF colour = 0;
    LONG unit = 0;
    float size = 0;
    float spread = 0;
    friend bool operator==(const OuterGlowParams&, const OuterGlowParams&) = default;
};
struct InnerGlowParams
{
    float opacity = 0;
    COLORREF colour = 0;
    USHORT selector = 0;
    LONG unit = 0;
    float choke = 0;
    float size = 0;
    friend bool operator==(const InnerGlowParams&, const InnerGlowParams&) = default;
};
struct OutlineParams
{
    LONG first = 0; ///< kept by the engine; the program neither sets nor reads it
    float opacity = 0;
    COLORREF colour = 0;
    LONG unit = 0;
    float size = 0;
    friend bool operator==(const OutlineParams&, const OutlineParams&) = default;
};
struct BevelEmbossParams
{
    USHORT firstSelector = 0;
    float opacity = 0;
    USHORT secondSelector = 0;
    LONG unit = 0;
    float depth = 0;
    float size = 0;
    float soften = 0;
    COLORREF highlight = 0;
    COLORREF shadow = 0;
    friend bool operator==(const BevelEmbossParams&, const BevelEmbossParams&) = default;
};

/// Any effect object.
struct IEffect : IUnknown
{
    PW_INTERFACE(IUnknown, 0x8a54e81e, 0xbfcb, 0x474f, 0xad, 0x7f, 0x4a, 0xe3, 0x7a, 0xba, 0xe0, 0x95);
    virtual HRESULT GetKind(LONG* kind) = 0;

protected:
    ~IEffect() = default;
};

/// An effect of one kind, its parameters put and got as one record.
template <class Params, LONG Kind> struct IEffectOf : IEffect
{
    using ParamsType = Params;
    static constexpr LONG kind = Kind;
    virtual HRESULT PutParams(const Params* params) = 0;
    virtual HRESULT GetParams(Params* params) = 0;

protected:
    ~IEffectOf() = default;
};

struct IDropShadowEffect : IEffectOf<DropShadowParams, kEffectDropShadow>
{
    PW_INTERFACE(IEffect, 0x407449bc, 0x9f88, 0x438e, 0x99, 0xfb, 0xcc, 0xb1, 0x2e, 0x9d, 0x08, 0x39);

protected:
    ~IDropShadowEffect() = default;
};
struct IOuterGlowEffect : IEffectOf<OuterGlowParams, kEffectOuterGlow>
{
    PW_INTERFACE(IEffect, 0x0234f1fe, 0xc0b3, 0x46a6, 0xb9, 0xff, 0xf9, 0x7d, 0x11, 0xfd, 0x76, 0x82);

protected:
    ~IOuterGlowEffect() = default;
};
struct IInnerGlowEffect : IEffectOf<InnerGlowParams, kEffectInnerGlow>
{
    PW_INTERFACE(IEffect, 0x284c0c16, 0xcb25, 0x40d1, 0xbf, 0x36, 0xdf, 0xcb, 0x14, 0x9c, 0xfc, 0xb1);

protected:
    ~IInnerGlowEffect() = default;
};
struct IOutlineEffect : IEffectOf<OutlineParams, kEffectOutline>
{
    PW_INTERFACE(IEffect, 0xe48823eb, 0x1611, 0x4dcd, 0x8b, 0xc0, 0xd5, 0xb4, 0x5b, 0x03, 0xc8, 0x5a);

protected:
    ~IOutlineEffect() = default;
};
struct IBevelEmbossEffect : IEffectOf<BevelEmbossParams, kEffectBevelEmboss>
{
    PW_INTERFACE(IEffect, 0x341ba8ed, 0xf139, 0x4988, 0xa5, 0x0c, 0x64, 0xbf, 0xc3, 0xdc, 0x4d, 0x94);

protected:
    ~IBevelEmbossEffect() = default;
};

/// The effect list of an element, drawn in list order.
struct IEffects : IUnknown
{
    PW_INTERFACE(IUnknown, 0x2f4a8962, 0x79fd, 0x420e, 0x88, 0xc6, 0xbe, 0xb2, 0x5f, 0xa7, 0x88, 0xca);
    virtual HRESULT GetCount(LONG* count) = 0;
    /// E_INVALIDARG for an index out of range.
    virtual HRESULT GetItem(LONG index, IEffect** effect) = 0;
    virtual HRESULT Clear() = 0;
    /// E_POINTER for null.
    virtual HRESULT Add(IEffect* effect) = 0;

protected:
    ~IEffects() = default;
};

/// A layout: its size and its placed elements (image elements and nested composites), each with
/// a frame in the layout's units and an effect list.
struct IComposite : IUnknown
{
    PW_INTERFACE(IUnknown, 0x87c6d9c8, 0x386d, 0x4a0a, 0xbf, 0xa2, 0x8a, 0x78, 0x3d, 0x4c, 0xdd, 0x76);
    virtual HRESULT GetSize(LayoutSize* size) = 0;
    virtual HRESULT SetSize(const LayoutSize* size) = 0;
    /// A new, independent copy: elements, frames and effects copied, nothing shared.
    virtual HRESULT Copy(IComposite** copy) = 0;
    virtual HRESULT GetCount(LONG* count) = 0;
    /// The element at the index (an IImage or an IComposite).
    virtual HRESULT GetItem(LONG index, IUnknown** element) = 0;
    virtual HRESULT GetItemFrame(LONG index, TJvxFrame* frame) = 0;
    virtual HRESULT SetItemFrame(LONG index, const TJvxFrame* frame) = 0;
    /// The element's own effect list (changes act on the element).
    virtual HRESULT GetItemEffects(LONG index, IEffects** effects) = 0;
    /// Inserts before `index` (-1 or the count: appends). E_INVALIDARG for an element that is
    /// neither an IImage nor an IComposite, or the composite itself.
    virtual HRESULT Insert(LONG index, IUnknown* element, const TJvxFrame* frame) = 0;
    virtual HRESULT Remove(LONG index) = 0;
    /// The composite's stream form (layout in Composite.cpp); it ends where it ends.
    virtual HRESULT SaveToStream(IStream* stream) = 0;
    /// Replaces the content with one stream form read from the position; E_NOT_A_PICTURE for a
    /// damaged form, the content then unchanged.
    virtual HRESULT LoadFromStream(IStream* stream) = 0;

protected:
    ~IComposite() = default;
};

/// Named layouts kept in a sub-storage, one stream per name.
struct IImageStore : IUnknown
{
    PW_INTERFACE(IUnknown, 0x536d29a6, 0xbf3d, 0x4075, 0x92, 0xd8, 0x30, 0x98, 0x32, 0xdd, 0x20, 0x4f);
    /// Binds the store to the storage (which it holds a reference to).
    virtual HRESULT Attach(IStorage* storage) = 0;
    /// S_OK when the name is stored, S_FALSE when not; E_UNEXPECTED before Attach.
    virtual HRESULT Exists(const OLECHAR* name) = 0;
    /// A new independent layout read from the name's stream (an IComposite).
    virtual HRESULT Load(const OLECHAR* name, IUnknown** element) = 0;
    /// Stores the layout (an IComposite) under the name, replacing what was there.
    virtual HRESULT Put(const OLECHAR* name, IUnknown* element, LONG flags) = 0;
    virtual HRESULT Remove(const OLECHAR* name) = 0;

protected:
    ~IImageStore() = default;
};

struct IImageStore2 : IImageStore
{
    PW_INTERFACE(IImageStore, 0x7381c7ef, 0x85e3, 0x45f6, 0x91, 0x50, 0xcc, 0x4d, 0x92, 0x49, 0xe4, 0x61);
    /// Loads for display; this engine gives an independent layout as Load does.
    virtual HRESULT LoadShared(const OLECHAR* name, LONG shared, LONG flags, IUnknown** element) = 0;

protected:
    ~IImageStore2() = default;
};

inline constexpr CLSID CLSID_Composite{
    0x6ce591e9, 0x16e1, 0x4fd0, {0xac, 0xf1, 0x3f, 0xee, 0xd5, 0xf6, 0x4c, 0x68}};
inline constexpr CLSID CLSID_ImageStore{
    0x5151bece, 0xbafe, 0x4be8, {0xac, 0xe6, 0x6c, 0x31, 0xdb, 0x11, 0xdc, 0xb9}};
inline constexpr CLSID CLSID_DropShadowEffect{
    0xc9cf708d, 0xc20b, 0x4797, {0x9a, 0xdc, 0x05, 0x6a, 0x37, 0x3d, 0xa2, 0x9a}};
inline constexpr CLSID CLSID_OuterGlowEffect{
    0x61a6fb94, 0xbb9a, 0x48a5, {0x83, 0xd2, 0x48, 0x79, 0x31, 0x4f, 0x97, 0x71}};
inline constexpr CLSID CLSID_InnerGlowEffect{
    0x30ec2b1e, 0xdc98, 0x46c9, {0xb8, 0xfd, 0xbf, 0x42, 0x52, 0x78, 0x5b, 0xcc}};
inline constexpr CLSID CLSID_OutlineEffect{
    0x733b92b4, 0x31b0, 0x49de, {0xa3, 0xa3, 0xc9, 0x66, 0x6c, 0x93, 0x47, 0x29}};
inline constexpr CLSID CLSID_BevelEmbossEffect{
    0xb5d13369, 0x5383, 0x4a85, {0xa4, 0x46, 0xf3, 0xec, 0xff, 0x19, 0x61, 0x8e}};

/// Registers the composite, image store and effect classes (idempotent); RegisterEngineClasses
/// calls it.
void RegisterCompositeClasses();
} // namespace jvxImage
