/*
 * Keeps a list of raw item pointers and does by hand the reference counting of each entry's whole
 * parent chain. Add, RemoveAt and RefreshFromView pair AddChain with ReleaseChain, so a chain must
 * have the same parents when it is released as when it was added. Automation calls come in through
 * Invoke, which reaches the entries by way of get_Count and Item. RefreshFromView swaps stored
 * items for a view's current ones by comparing the elements behind them.
 */
#include "pixomer/ImageCollection.h"

#include "pixomer/CompositeViewItems.h"
#include "pixomer/TypeLibrary.h"
#include "platform/com/ComError.h"
#include "platform/engine/FrameGeometry.h"

#include <algorithm>

namespace pixomer
{
namespace
{
// The call's result is ignored: a null parent, whatever the reason, simply ends the chain. `item`
// must not be null.
ComPtr<IImageParseItem> Parent(IImageParseItem* item)
{
    ComPtr<IImageParseItem> parent;
    item->GetParentItem(parent.ReleaseAndGetAddressOf());
    return parent;
}
} // namespace

ComPtr<CImageCollection> CImageCollection::Create()
{
    // Attach takes over the reference that m_refs starts with, so none is added here.
    return ComPtr<CImageCollection>::Attach(new CImageCollection);
}

CImageCollection::CImageCollection()
{
    CPixomerModule::Instance().Lock();
}

CImageCollection::~CImageCollection()
{
    // The entries are raw pointers that the vector would not release, so their chains go first,
    // while the module is still locked.
    RemoveAll();
    CPixomerModule::Instance().Unlock();
}

HRESULT CImageCollection::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid != IUnknown::iid && riid != IDispatch::iid && riid != IImageCollection::iid)
        return E_NOINTERFACE;
    *object = static_cast<IImageCollection*>(this);
    AddRef();
    return S_OK;
}

ULONG CImageCollection::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CImageCollection::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CImageCollection::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    const TypeEntry* type = ModuleTypeLibrary().Find(IImageCollection::iid);
    return type ? IdsOfNames(*type, names, count, ids) : DISP_E_UNKNOWNNAME;
}

HRESULT CImageCollection::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO* exception, UINT*)
{
    if (result)
        VariantInit(result);
    HRESULT hr = S_OK;
    VARIANT value;
    VariantInit(&value);
    // Writing to a known member is refused here; a write to an unknown id falls through to
    // DISP_E_MEMBERNOTFOUND.
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) &&
        (id == collection::Count || id == collection::Item || id == collection::NewEnum))
        hr = CTL_E_SETNOTSUPPORTED;
    else if (id == collection::Count)
    {
        value.vt = VT_I4;
        hr = get_Count(&value.lVal);
    }
    else if (id == collection::Item)
    {
        const DispArgs args(params);
        if (args.Count() < 1)
            return DISP_E_BADPARAMCOUNT;
        value.vt = VT_UNKNOWN;
        value.punkVal = nullptr;
        hr = Item(args[0], &value.punkVal);
        // Back to empty, so the variant does not claim an object it lacks.
        if (FAILED(hr))
            value.vt = VT_EMPTY;
    }
    else if (id == collection::NewEnum)
        hr = E_NOTIMPL;
    else
        return DISP_E_MEMBERNOTFOUND;
    // A member's own failure is reported as DISP_E_EXCEPTION with the real code in scode, while a
    // missing argument or an unknown id is returned directly.
    if (FAILED(hr))
    {
        if (exception)
        {
            *exception = EXCEPINFO{};
            exception->scode = hr;
        }
        return DISP_E_EXCEPTION;
    }
    // The result takes over the reference Item added; with no result wanted, VariantClear releases
    // it.
    if (result)
        *result = value;
    else
        VariantClear(&value);
    return S_OK;
}

HRESULT CImageCollection::get__NewEnum(IUnknown** enumerator)
{
    if (enumerator)
        *enumerator = nullptr;
    return E_NOTIMPL;
}

HRESULT CImageCollection::get_Item(VARIANT index, IUnknown** item)
{
    return Item(index, item);
}

HRESULT CImageCollection::Item(const VARIANT& index, IUnknown** item) const
{
    if (!item)
        return E_POINTER;
    *item = nullptr;
    return Guarded(
        [&]
        {
            Variant i;
            // The index may be anything that converts to a LONG, such as the text "2".
            HRESULT hr = VariantChangeType(&i, &index, 0, VT_I4);
            if (FAILED(hr))
                return hr;
            // With three entries 0 to 2 are valid; -1 and 3 give E_INVALIDARG.
            if (i.lVal < 0 || i.lVal >= GetCount())
                return E_INVALIDARG;
            IDispatch* dispatch = nullptr;
            // The reference added by this query passes to the caller.
            hr = m_entries[size_t(i.lVal)]->QueryInterface(IDispatch::iid,
                                                           reinterpret_cast<void**>(&dispatch));
            if (FAILED(hr))
                return hr;
            *item = static_cast<IUnknown*>(dispatch);
            return S_OK;
        });
}

HRESULT CImageCollection::get_Count(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = GetCount();
    return S_OK;
}

// The smart pointer's own reference goes as the walk moves on, so the explicit AddRef is the one
// that stays: a chain of three items gains three references.
void CImageCollection::AddChain(IImageParseItem* head)
{
    for (ComPtr<IImageParseItem> current(head); current; current = Parent(current.Get()))
        current->AddRef();
}

void CImageCollection::ReleaseChain(IImageParseItem* head)
{
    IImageParseItem* current = head;
    while (current)
    {
        // The parent is fetched before the release, which may destroy the item. Once `next` goes
        // out of scope, the parent is still held by the collection's own reference until its turn
        // comes.
        ComPtr<IImageParseItem> next = Parent(current);
        current->Release();
        current = next.Get();
    }
}

void CImageCollection::Add(IImageParseItem* head)
{
    if (!head)
        _com_issue_error(E_POINTER);
    // Stored before the references are taken, so a failed allocation leaves no counts behind.
    // Duplicates are accepted, each entry holding its own set of references.
    m_entries.push_back(head);
    AddChain(head);
}

bool CImageCollection::Contains(IImageParseItem* item) const
{
    // Compares interface pointers, not COM identity or elements.
    return std::find(m_entries.begin(), m_entries.end(), item) != m_entries.end();
}

bool CImageCollection::Remove(IImageParseItem* item)
{
    auto it = std::find(m_entries.begin(), m_entries.end(), item);
    return it != m_entries.end() && RemoveAt(LONG(it - m_entries.begin()));
}

bool CImageCollection::RemoveAt(LONG index)
{
    if (index < 0 || index >= GetCount())
        return false;
    IImageParseItem* head = m_entries[size_t(index)];
    // The entry leaves the list before its references are dropped, so code run by a final release
    // no longer finds it there.
    m_entries.erase(m_entries.begin() + index);
    ReleaseChain(head);
    return true;
}

void CImageCollection::RemoveAll()
{
    while (GetCount() > 0)
        RemoveAt(0);
}

IImageParseItem* CImageCollection::GetAt(LONG index, bool addRef) const
{
    IImageParseItem* item = m_entries[size_t(index)];
    if (addRef)
        item->AddRef();
    return item;
}

bool CImageCollection::RefreshFromView(ICompositeView* view)
{
    if (m_entries.empty())
        return false;
    if (!view)
        _com_issue_error(E_POINTER);
    LONG n = 0;
    ComCheck(view->GetItemCount(&n));
    // `i` advances only on a match, since RemoveAt moves the next entry into the same position.
    for (LONG i = 0; i < GetCount();)
    {
        ComPtr<IImageParseItem> match;
        for (LONG j = 0; j < n && !match; ++j)
        {
            Variant index(j);
            ComPtr<IUnknown> unknown;
            ComCheck(view->GetItem(index, unknown.ReleaseAndGetAddressOf()));
            if (!unknown)
                _com_issue_error(E_POINTER);
            ComPtr<IImageParseItem> candidate;
            const HRESULT hr = unknown.As(candidate);
            // A view item that is no parse item is passed over; other failures are raised.
            if (hr != E_NOINTERFACE && FAILED(hr))
                _com_issue_error(hr);
            ComPtr<IImageParseItem> a(m_entries[size_t(i)]), b = candidate;
            // Both chains are climbed in step from the head, and they match only if they end
            // together: two items against three leave one side non-null.
            while (a && b)
            {
                if (CompareComIdentity(ItemElement(a.Get()).Get(), ItemElement(b.Get()).Get()) != 0)
                    break;
                a = Parent(a.Get());
                b = Parent(b.Get());
            }
            if (!a && !b && candidate)
                match = candidate;
        }
        if (match)
        {
            // `match` holds a reference of its own, so the new head survives this release even
            // when it is the item already stored.
            ReleaseChain(m_entries[size_t(i)]);
            m_entries[size_t(i)] = match.Get();
            AddChain(match.Get());
            ++i;
        }
        else
            RemoveAt(i);
    }
    return true;
}
} // namespace pixomer
