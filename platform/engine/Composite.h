// The engine's layout classes: the composite, the element effect list, the five effect objects
// and the image store.
#pragma once

#include "platform/engine/IComposite.h"
#include "platform/engine/ImageEventSinks.h"

#include <vector>

namespace jvxImage
{
// Holds its effects through ComPtr, so an effect stays alive while it is in the list even if the
// caller has released it.
class Effects final : public ComObject<IEffects>
{
public:
    HRESULT GetCount(LONG* count) override;
    HRESULT GetItem(LONG index, IEffect** effect) override;
    HRESULT Clear() override;
    HRESULT Add(IEffect* effect) override;

    // Returns a reference to the list itself, not a copy: it must not outlive this object, and
    // adding or clearing effects invalidates iterators into it.
    const std::vector<ComPtr<IEffect>>& Items() const { return m_items; }

private:
    std::vector<ComPtr<IEffect>> m_items;
};

// One body serves the different effect interfaces: `I` supplies the parameter struct as
// `ParamsType` and the constant `kind`, so the objects differ only in these.
template <class I> class EffectObject final : public ComObject<I>
{
public:
    using Params = typename I::ParamsType;
    HRESULT GetKind(LONG* kind) override
    {
        if (!kind)
            return E_POINTER;
        *kind = I::kind;
        return S_OK;
    }
    // Replaces the whole block. To change one field, call GetParams, edit the copy and put it
    // back.
    HRESULT PutParams(const Params* params) override
    {
        if (!params)
            return E_POINTER;
        m_params = *params;
        return S_OK;
    }
    HRESULT GetParams(Params* params) override
    {
        if (!params)
            return E_POINTER;
        *params = m_params;
        return S_OK;
    }

private:
    // The braces value-initialise the block, so GetParams before the first PutParams returns
    // defined values.
    Params m_params{};
};

class Composite final : public ComObject<IComposite, IImageEventSource>
{
public:
    HRESULT GetSize(LayoutSize* size) override;
    HRESULT SetSize(const LayoutSize* size) override;
    HRESULT Copy(IComposite** copy) override;
    HRESULT GetCount(LONG* count) override;
    HRESULT GetItem(LONG index, IUnknown** element) override;
    HRESULT GetItemFrame(LONG index, TJvxFrame* frame) override;
    HRESULT SetItemFrame(LONG index, const TJvxFrame* frame) override;
    HRESULT GetItemEffects(LONG index, IEffects** effects) override;
    HRESULT Insert(LONG index, IUnknown* element, const TJvxFrame* frame) override;
    HRESULT Remove(LONG index) override;
    HRESULT SaveToStream(IStream* stream) override;
    HRESULT LoadFromStream(IStream* stream) override;
    /// The sinks hear OnChanged after every change of the size, a frame or the element list.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override { return m_sinks.Advise(sink, cookie); }
    HRESULT Unadvise(DWORD cookie) override { return m_sinks.Unadvise(cookie); }

    // Element, frame and effects share one entry, so an insertion or removal cannot shift them
    // against each other.
    struct Item
    {
        ComPtr<IUnknown> element;
        TJvxFrame frame;
        // The concrete class rather than IEffects, which gives the composite access to Items().
        ComPtr<Effects> effects;
    };

private:
    // With three items 0 to 2 pass, while -1 and 3 fail; in an empty composite every index fails.
    // The count itself is refused, so this test does not fit an insertion at the end.
    bool Valid(LONG index) const { return index >= 0 && static_cast<size_t>(index) < m_items.size(); }

    LayoutSize m_size;
    std::vector<Item> m_items;
    ImageEventSinks m_sinks;
};

class ImageStore final : public ComObject<IImageStore2>
{
public:
    HRESULT Attach(IStorage* storage) override;
    HRESULT Exists(const OLECHAR* name) override;
    HRESULT Load(const OLECHAR* name, IUnknown** element) override;
    HRESULT Put(const OLECHAR* name, IUnknown* element, LONG flags) override;
    HRESULT Remove(const OLECHAR* name) override;
    HRESULT LoadShared(const OLECHAR* name, LONG shared, LONG flags, IUnknown** element) override;

private:
    // Attach is the one method handed a storage; the methods taking a name depend on it.
    ComPtr<IStorage> m_storage;
};
} // namespace jvxImage
