// CImageCollection: the composite control's selection as an automation collection. Each entry is
// the parse item of a selected element, the head of the chain of items up through the layouts
// that enclose it; the collection holds one reference on every item of every chain. Hosts read
// Count, Item (0-based) and _NewEnum (not implemented) through the dual IImageCollection or
// IDispatch; the control edits it with the direct operations. Every collection keeps the module
// locked while it exists.
#pragma once

#include "pixomer/ControlFramework.h"

#include <vector>

namespace pixomer
{
struct ICompositeView;

class CImageCollection final : public IImageCollection
{
public:
    /// A new collection with one reference, owned by the caller.
    static ComPtr<CImageCollection> Create();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;

    // IDispatch (the same members as the dual part).
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    // IImageCollection
    HRESULT get__NewEnum(IUnknown** enumerator) override;
    HRESULT get_Item(VARIANT index, IUnknown** item) override;
    HRESULT get_Count(LONG* count) override;

    void Add(IImageParseItem* head);
    bool Contains(IImageParseItem* item) const;
    bool Remove(IImageParseItem* item);
    bool RemoveAt(LONG index);
    void RemoveAll();
    /// The entry's head (no bounds check), with a reference added when asked.
    IImageParseItem* GetAt(LONG index, bool addRef) const;
    LONG GetCount() const { return LONG(m_entries.size()); }
    /// Re-binds every entry to the view's item whose chain of elements matches, dropping the
    /// entries without one; false only for an empty collection.
    bool RefreshFromView(ICompositeView* view);

private:
    CImageCollection();
    ~CImageCollection();
    static void AddChain(IImageParseItem* head);
    static void ReleaseChain(IImageParseItem* head);
    HRESULT Item(const VARIANT& index, IUnknown** item) const;

    ULONG m_refs = 1;
    std::vector<IImageParseItem*> m_entries;
};
} // namespace pixomer
