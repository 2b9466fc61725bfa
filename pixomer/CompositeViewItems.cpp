/*
 * Builds the flat item list by walking a layout depth first, and hands it out through COM
 * interfaces. Build makes the root item, then AddLayout appends a layout's elements and calls
 * itself for each nested layout with a mapping made for that element's pixel rectangle. Frames are
 * computed once, while building, and the items then just return them. An item holds a reference to
 * its parent but none to its children or the view, so there is no cycle, and an item kept by a
 * caller keeps its ancestors alive.
 */
#include "pixomer/CompositeViewItems.h"
#include "pixomer/CompositeMapping.h"

#include "platform/com/ComError.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/engine/IComposite.h"
#include "shared/design/CompositeView.h"

#include <cmath>

namespace pixomer
{
// The reference count starts at 0, so a new item has to go straight into a ComPtr, which takes the
// first reference.
CImageParseItem::CImageParseItem(IImageParseItem* parent, IUnknown* element, const jvxImage::TJvxFrame& frame,
                                 const jvxImage::TJvxFrame& viewFrame)
    : m_parent(parent), m_element(element), m_frame(frame), m_viewFrame(viewFrame)
{
}

HRESULT CImageParseItem::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IUnknown is inherited twice, through IImageParseItem and through IDispatch. Answering with
    // the same base each time keeps the object's COM identity stable.
    if (riid == IUnknown::iid || riid == IImageParseItem::iid)
        *object = static_cast<IImageParseItem*>(this);
    else if (riid == IDispatch::iid)
        *object = static_cast<IDispatch*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CImageParseItem::Release()
{
    // The count is copied because m_refs no longer exists after the delete.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// The caller receives its own reference. The root item has no parent and gives null with S_FALSE,
// which is still a success code.
HRESULT CImageParseItem::GetParentItem(IImageParseItem** parent)
{
    if (!parent)
        return E_POINTER;
    *parent = ComPtr<IImageParseItem>(m_parent).Detach();
    return *parent ? S_OK : S_FALSE;
}

HRESULT CImageParseItem::GetElement(IUnknown** element)
{
    if (!element)
        return E_POINTER;
    *element = ComPtr<IUnknown>(m_element).Detach();
    return S_OK;
}

HRESULT CImageParseItem::GetFrame(jvxImage::TJvxFrame* frame)
{
    if (!frame)
        return E_POINTER;
    *frame = m_frame;
    return S_OK;
}

HRESULT CImageParseItem::GetViewFrame(jvxImage::TJvxFrame* frame)
{
    if (!frame)
        return E_POINTER;
    *frame = m_viewFrame;
    return S_OK;
}

HRESULT CImageParseItem::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CImageParseItem::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids)
{
    // Every id is filled in, since a caller may look at the array even when the call fails.
    for (UINT i = 0; ids && i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT CImageParseItem::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CCompositeView::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid != IUnknown::iid && riid != ICompositeView::iid)
        return E_NOINTERFACE;
    *object = static_cast<ICompositeView*>(this);
    AddRef();
    return S_OK;
}

ULONG CCompositeView::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CCompositeView::GetItemCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = Count();
    return S_OK;
}

HRESULT CCompositeView::GetItem(VARIANT index, IUnknown** item)
{
    if (!item)
        return E_POINTER;
    *item = nullptr;
    // The conversion also accepts other types that can become a VT_I4, such as a short or the
    // string "3".
    Variant i;
    HRESULT hr = VariantChangeType(&i, &index, 0, VT_I4);
    if (FAILED(hr))
        return hr;
    if (i.lVal < 0 || i.lVal >= Count())
        return E_INVALIDARG;
    *item = ComPtr<IUnknown>(m_items[size_t(i.lVal)].Get()).Detach();
    return S_OK;
}

ComPtr<CCompositeView> CCompositeView::Build(IUnknown* image, const CompositeMapping& mapping)
{
    ComPtr<CCompositeView> view(new CCompositeView);
    ComPtr<IImageParseItem> root(
        new CImageParseItem(nullptr, image, mapping.frame, MapFrameToDevice(mapping.frame, mapping)));
    // The root goes in before the walk so that it gets index 0. An image that is not a composite
    // yields this one item.
    view->m_items.push_back(root);
    if (auto layout = ComPtr<IUnknown>(image).As<jvxImage::IComposite>())
        view->AddLayout(layout.Get(), root.Get(), mapping, 0);
    return view;
}

// An item is appended before its nested layout is walked, so a parent has a lower index than its
// elements. A failing count, element or frame throws out of Build, and the unfinished view is
// released on the way.
void CCompositeView::AddLayout(jvxImage::IComposite* layout, IImageParseItem* parent,
                               const CompositeMapping& mapping, int depth)
{
    LONG count = 0;
    ComCheck(layout->GetCount(&count));
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IUnknown> element;
        jvxImage::TJvxFrame frame;
        ComCheck(layout->GetItem(i, element.ReleaseAndGetAddressOf()));
        ComCheck(layout->GetItemFrame(i, &frame));
        // Asking for IUnknown gives the element's identity pointer, which can be compared with
        // other identity pointers.
        ComPtr<IUnknown> identity = element.As<IUnknown>();
        const jvxImage::TJvxFrame view = MapFrameToDevice(frame, mapping);
        ComPtr<IImageParseItem> item(new CImageParseItem(parent, identity.Get(), frame, view));
        m_items.push_back(item);
        // A nested layout fills its item's place with its own size, as it is drawn.
        auto nested = element.As<jvxImage::IComposite>();
        LayoutSize size;
        // The element stays in the list even when its own elements are left out. The depth limit
        // ends the recursion for a layout that contains itself, and a layout without a positive
        // size could not be scaled.
        if (!nested || depth >= 16 || FAILED(nested->GetSize(&size)) || size.width <= 0 || size.height <= 0)
            continue;
        const RECT place = pixomer::RoundFrameToRect(view);
        // A side under half a pixel rounds to 0 here; such a place has no pixels to map the inner
        // layout onto.
        if (place.right <= place.left || place.bottom <= place.top)
            continue;
        CompositeMapping inner(place);
        // The frame's position is its centre, so half the size puts the layout's corner at 0, 0: a
        // size of 200 by 100 is centred on 100, 50 and spans 0 to 200 and 0 to 100.
        const jvxImage::TJvxFrame own{size.unit, size.width / 2, size.height / 2, size.width, size.height, 0};
        BuildMapping(inner, own, place);
        AddLayout(nested.Get(), item.Get(), inner, depth + 1);
    }
}

ComPtr<IUnknown> ItemElement(IImageParseItem* item)
{
    if (!item)
        _com_issue_error(E_POINTER);
    ComPtr<IUnknown> element;
    ComCheck(item->GetElement(element.ReleaseAndGetAddressOf()));
    return element;
}

// Gives a null pointer for the root item; that is no error, unlike passing a null item.
ComPtr<IImageParseItem> ItemParent(IImageParseItem* item)
{
    if (!item)
        _com_issue_error(E_POINTER);
    ComPtr<IImageParseItem> parent;
    ComCheck(item->GetParentItem(parent.ReleaseAndGetAddressOf()));
    return parent;
}

jvxImage::TJvxFrame ItemFrame(IImageParseItem* item)
{
    if (!item)
        _com_issue_error(E_POINTER);
    jvxImage::TJvxFrame frame;
    ComCheck(item->GetFrame(&frame));
    return frame;
}

jvxImage::TJvxFrame ItemViewFrame(IImageParseItem* item)
{
    if (!item)
        _com_issue_error(E_POINTER);
    jvxImage::TJvxFrame frame;
    ComCheck(item->GetViewFrame(&frame));
    return frame;
}
} // namespace pixomer
