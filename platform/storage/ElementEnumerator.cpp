// IEnumSTATSTG over a snapshot of a storage's elements, and STATSTG filling.
#include "platform/storage/StorageObjectsInternal.h"

#include "platform/storage/StorageApi.h"

#include <cstring>

namespace pw::storage
{
// Turns storage elements into STATSTG records for callers and walks a fixed list of them. InfoOf
// copies an element's metadata, with size 0 for anything but a stream, and FillStat writes such a
// copy into a STATSTG whose name the caller must free. ElementEnumerator holds a shared, constant
// vector of these copies and its own position m_next, so clones share the list but move
// independently.
ElementInfo InfoOf(const Element& e)
{
    ElementInfo info;
    info.name = e.name;
    info.type = e.type == kTypeStream ? STGTY_STREAM : STGTY_STORAGE;
    info.size = e.type == kTypeStream ? e.size : 0;
    info.ctime = e.ctime;
    info.mtime = e.mtime;
    info.clsid = e.clsid;
    info.stateBits = e.stateBits;
    return info;
}

HRESULT FillStat(const ElementInfo& info, DWORD mode, DWORD flag, STATSTG* st)
{
    *st = STATSTG{};
    if (!(flag & STATFLAG_NONAME))
    {
        // The extra unit holds the terminator, so a 4-unit name takes 10 bytes.
        size_t bytes = (info.name.size() + 1) * sizeof(OLECHAR);
        auto* name = static_cast<OLECHAR*>(CoTaskMemAlloc(bytes));
        if (!name)
            return STG_E_INSUFFICIENTMEMORY;
        std::memcpy(name, info.name.c_str(), bytes);
        st->pwcsName = name;
    }
    st->type = info.type;
    st->cbSize.QuadPart = info.size;
    st->ctime = info.ctime;
    st->mtime = info.mtime;
    st->grfMode = mode;
    st->clsid = info.clsid;
    st->grfStateBits = info.stateBits;
    return S_OK;
}

ElementEnumerator::ElementEnumerator(std::shared_ptr<const std::vector<ElementInfo>> elements, size_t next)
    : m_elements(std::move(elements)), m_next(next)
{
}

HRESULT ElementEnumerator::Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched)
{
    if (pceltFetched)
        *pceltFetched = 0;
    if (!rgelt && celt)
        return STG_E_INVALIDPOINTER;
    // Without a count the caller could not tell how many of several entries were filled.
    if (celt > 1 && !pceltFetched)
        return STG_E_INVALIDPARAMETER;
    ULONG fetched = 0;
    while (fetched < celt && m_next < m_elements->size())
    {
        if (HRESULT hr = FillStat((*m_elements)[m_next], 0, STATFLAG_DEFAULT, &rgelt[fetched]); FAILED(hr))
        {
            // Names already filled in by this call are freed here, since the caller gets only an
            // error.
            for (ULONG i = 0; i < fetched; ++i)
                CoTaskMemFree(rgelt[i].pwcsName);
            return hr;
        }
        ++fetched;
        ++m_next;
    }
    if (pceltFetched)
        *pceltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
}

HRESULT ElementEnumerator::Skip(ULONG celt)
{
    // Next and Skip keep m_next at or below the size, so this does not wrap. With 5 elements and
    // m_next at 3, Skip(4) finds 2 left, stops at 5 and gives S_FALSE.
    size_t left = m_elements->size() - m_next;
    if (celt > left)
    {
        m_next = m_elements->size();
        return S_FALSE;
    }
    m_next += celt;
    return S_OK;
}

HRESULT ElementEnumerator::Reset()
{
    m_next = 0;
    return S_OK;
}

HRESULT ElementEnumerator::Clone(IEnumSTATSTG** ppenum)
{
    if (!ppenum)
        return STG_E_INVALIDPOINTER;
    ComPtr<IEnumSTATSTG> clone(new ElementEnumerator(m_elements, m_next));
    *ppenum = clone.Detach();
    return S_OK;
}
} // namespace pw::storage
