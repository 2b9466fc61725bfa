// The view of a composite image for one control size: the flat list of parse items that
// drawing, hit testing and selection work on. Item 0 stands for the image as a whole; the others
// for the placed elements, bottom to top, nested layouts followed by their own elements. Each
// item keeps the item of the layout that encloses it, the element, the element's frame in that
// layout's units and its frame in view pixels.
#pragma once

#include "pixomer/ControlFramework.h"
#include "pixomer/PixomerHost.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/engine/IComposite.h"

#include <vector>

namespace pixomer
{
/// The engine's view of an image as a list of parse items.
struct ICompositeView : IUnknown
{
    PW_INTERFACE(IUnknown, 0x305D0C97, 0xB6B2, 0x11D0, 0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F);
    virtual HRESULT GetItemCount(LONG* count) = 0;
    /// The item of a VT_I4 index (E_INVALIDARG out of range).
    virtual HRESULT GetItem(VARIANT index, IUnknown** item) = 0;

protected:
    ~ICompositeView() = default;
};

class CImageParseItem final : public IImageParseItem, public IDispatch, private ModuleObject
{
public:
    CImageParseItem(IImageParseItem* parent, IUnknown* element, const jvxImage::TJvxFrame& frame,
                    const jvxImage::TJvxFrame& viewFrame);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;

    HRESULT GetParentItem(IImageParseItem** parent) override;
    HRESULT GetElement(IUnknown** element) override;
    HRESULT GetFrame(jvxImage::TJvxFrame* frame) override;
    HRESULT GetViewFrame(jvxImage::TJvxFrame* frame) override;

    // IDispatch: the item has no members of its own.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

    /// For tests of reference counting.
    ULONG References() const { return m_refs; }

private:
    ~CImageParseItem() = default;
    ULONG m_refs = 0;
    ComPtr<IImageParseItem> m_parent;
    ComPtr<IUnknown> m_element;
    jvxImage::TJvxFrame m_frame;
    jvxImage::TJvxFrame m_viewFrame;
};

class CCompositeView final : public ICompositeView, private ModuleObject
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;
    HRESULT GetItemCount(LONG* count) override;
    HRESULT GetItem(VARIANT index, IUnknown** item) override;

    /// The view of `image` under `mapping` (its frame the image's frame): the root item, then a
    /// layout's elements in list order, each nested layout followed by its own.
    static ComPtr<CCompositeView> Build(IUnknown* image, const CompositeMapping& mapping);
    LONG Count() const { return LONG(m_items.size()); }
    IImageParseItem* Item(LONG index) const { return m_items[size_t(index)].Get(); }

private:
    ~CCompositeView() = default;
    void AddLayout(jvxImage::IComposite* layout, IImageParseItem* parent, const CompositeMapping& mapping,
                   int depth);

    ULONG m_refs = 0;
    std::vector<ComPtr<IImageParseItem>> m_items;
};

/// The item's element, frame and view frame, and its parent (each raising a COM error on failure).
ComPtr<IUnknown> ItemElement(IImageParseItem* item);
ComPtr<IImageParseItem> ItemParent(IImageParseItem* item);
jvxImage::TJvxFrame ItemFrame(IImageParseItem* item);
jvxImage::TJvxFrame ItemViewFrame(IImageParseItem* item);
} // namespace pixomer
