// SAFEARRAY descriptors and their element blocks. Each array is one allocation for the
// descriptor (preceded by the element type) and one for the elements.
#include "platform/com/SafeArray.h"

#include "platform/com/Dispatch.h"

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
// Hidden in front of every descriptor: the element type, which the descriptor itself lacks.
struct alignas(std::max_align_t) Prefix
{
    // Set once by AllocateDescriptor. The alignment of this struct keeps the descriptor that
    // follows it suitably aligned.
    VARTYPE vt;
};

SAFEARRAYBOUND* Bounds(SAFEARRAY* psa)
{
    return psa->rgsabound;
}

// The bound of dimension `nDim` (1 = first), stored in reverse order.
SAFEARRAYBOUND& Dimension(SAFEARRAY* psa, UINT nDim)
{
    // With three dimensions, dimension 1 is entry 2 and dimension 3 is entry 0. `nDim` must lie in
    // 1 to cDims; the callers check it.
    return Bounds(psa)[psa->cDims - nDim];
}

// Steps back from the descriptor to the hidden prefix, so it works only on arrays whose descriptor
// came from AllocateDescriptor.
VARTYPE& ElementType(SAFEARRAY* psa)
{
    return (reinterpret_cast<Prefix*>(psa) - 1)->vt;
}

// Total number of elements; false when it cannot be counted in 64 bits.
bool CellCount(UINT cDims, const SAFEARRAYBOUND* bounds, uint64_t& cells)
{
    cells = 1;
    for (UINT i = 0; i < cDims; ++i)
    {
        // Dividing the limit tests the product before it is formed, as an overflowing
        // multiplication would wrap unnoticed. The zero test prevents a division by zero.
        if (bounds[i].cElements != 0 && cells > std::numeric_limits<uint64_t>::max() / bounds[i].cElements)
            return false;
        cells *= bounds[i].cElements;
    }
    return true;
}

uint64_t CellCount(SAFEARRAY* psa)
{
    uint64_t cells = 1;
    for (UINT i = 0; i < psa->cDims; ++i)
        cells *= Bounds(psa)[i].cElements; // checked when the array was made
    return cells;
}

// `cDims` must be at least 1: SAFEARRAY already contains one bound, and only the others are added
// to the size. calloc leaves the lock count at 0 and the data pointer null.
SAFEARRAY* AllocateDescriptor(VARTYPE vt, UINT cDims)
{
    size_t size = sizeof(Prefix) + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<char*>(std::calloc(1, size));
    if (!block)
        return nullptr;
    reinterpret_cast<Prefix*>(block)->vt = vt;
    return reinterpret_cast<SAFEARRAY*>(block + sizeof(Prefix));
}

// The allocation begins at the prefix, so that address, not the descriptor's, must go to free.
void FreeDescriptor(SAFEARRAY* psa)
{
    std::free(reinterpret_cast<Prefix*>(psa) - 1);
}

// These flags only describe the array to its users. The code here chooses how to copy and free
// elements by the hidden element type, so a new owning type needs a case in ClearElements,
// CopyElement and SafeArrayPutElement as well.
USHORT FeaturesOf(VARTYPE vt)
{
    switch (vt)
    {
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    default:
        return FADF_HAVEVARTYPE;
    }
}

// Frees what the elements own and zeroes them.
void ClearElements(SAFEARRAY* psa)
{
    if (!psa->pvData)
        return;
    uint64_t cells = CellCount(psa);
    switch (ElementType(psa))
    {
    case VT_BSTR:
    {
        auto* items = static_cast<BSTR*>(psa->pvData);
        // The slot is emptied as its string is freed, so no dangling pointer stays behind. Null
        // slots, as in a new array, are harmless.
        for (uint64_t i = 0; i < cells; ++i)
            SysFreeString(std::exchange(items[i], nullptr));
        break;
    }
    case VT_VARIANT:
    {
        auto* items = static_cast<VARIANT*>(psa->pvData);
        for (uint64_t i = 0; i < cells; ++i)
            VariantClear(&items[i]);
        break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH:
    {
        auto* items = static_cast<IUnknown**>(psa->pvData);
        for (uint64_t i = 0; i < cells; ++i)
            if (IUnknown* item = std::exchange(items[i], nullptr))
                item->Release();
        break;
    }
    default:
        break;
    }
}

// Copies one element of type `vt` from `from` to `to` (which holds nothing).
HRESULT CopyElement(VARTYPE vt, ULONG size, const void* from, void* to)
{
    switch (vt)
    {
    case VT_BSTR:
    {
        BSTR source = *static_cast<const BSTR*>(from);
        BSTR copy = nullptr;
        if (source)
        {
            // Copying by byte length keeps embedded NULs and odd lengths. A null BSTR stays null
            // and does not become an empty string.
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(source), SysStringByteLen(source));
            if (!copy)
                return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(to) = copy;
        return S_OK;
    }
    case VT_VARIANT:
        // The target may be raw memory, and VariantCopy would otherwise treat its old bytes as a
        // value to release.
        VariantInit(static_cast<VARIANT*>(to));
        return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    case VT_UNKNOWN:
    case VT_DISPATCH:
    {
        IUnknown* item = *static_cast<IUnknown* const*>(from);
        if (item)
            item->AddRef();
        *static_cast<IUnknown**>(to) = item;
        return S_OK;
    }
    default:
        std::memcpy(to, from, size);
        return S_OK;
    }
}
} // namespace

// The size also decides which types an array may have: 0 marks an unsupported one, which
// SafeArrayCreate refuses.
ULONG SafeArrayElementSize(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    case VT_DECIMAL:
        return sizeof(DECIMAL);
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(IUnknown*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// Checks everything before allocating, so a refused request leaves nothing to undo. `bounds` lists
// dimension 1 first, the reverse of how the descriptor stores them.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds)
{
    ULONG size = SafeArrayElementSize(vt);
    if (size == 0 || cDims == 0 || cDims > kMaxSafeArrayDims || !bounds)
        return nullptr;
    // The highest index of each dimension must fit in a LONG, which SafeArrayGetUBound relies on.
    // A lower bound of 2147483647 allows one element but not two. The sum is made in 64 bits so
    // that it cannot overflow.
    for (UINT i = 0; i < cDims; ++i)
        if (int64_t(bounds[i].lLbound) + int64_t(bounds[i].cElements) - 1 > std::numeric_limits<LONG>::max())
            return nullptr;
    uint64_t cells = 0;
    // Limits the elements to 2^31 bytes in all; for 4-byte elements that is 536870912 cells. This
    // check also lets later code multiply the bounds without testing again.
    if (!CellCount(cDims, bounds, cells) || cells > (uint64_t(1) << 31) / size)
        return nullptr;
    SAFEARRAY* psa = AllocateDescriptor(vt, cDims);
    if (!psa)
        return nullptr;
    psa->cDims = USHORT(cDims);
    psa->fFeatures = FeaturesOf(vt);
    psa->cbElements = size;
    // Dimension turns the order round, so the caller's first bound lands in the last entry.
    for (UINT i = 0; i < cDims; ++i)
        Dimension(psa, i + 1) = bounds[i];
    // An array with no elements still gets a (one-byte) block, so its data can be accessed.
    psa->pvData = std::calloc(cells ? size_t(cells) : 1, cells ? size : 1);
    if (!psa->pvData)
    {
        FreeDescriptor(psa);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    // A lock means someone may still hold a pointer to the data, so nothing at all is freed and
    // the array stays usable.
    if (psa->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    // The elements must go first: clearing them needs the data block, the bounds and the element
    // type.
    ClearElements(psa);
    std::free(psa->pvData);
    FreeDescriptor(psa);
    return S_OK;
}

// Makes a deep copy: strings and variants are duplicated, while interface pointers are shared with
// one more reference. The copy starts unlocked whatever the lock count of the source. A null
// source is a success that gives null.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!psa)
        return S_OK;
    std::vector<SAFEARRAYBOUND> bounds(psa->cDims);
    // Reads the bounds back with dimension 1 first, the order SafeArrayCreate expects. Passing
    // rgsabound directly would swap the dimensions.
    for (UINT i = 0; i < psa->cDims; ++i)
        bounds[i] = Dimension(psa, i + 1);
    VARTYPE vt = ElementType(psa);
    SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, bounds.data());
    if (!copy)
        return E_OUTOFMEMORY;
    uint64_t cells = CellCount(psa);
    const auto* from = static_cast<const char*>(psa->pvData);
    auto* to = static_cast<char*>(copy->pvData);
    // Both blocks have the same layout, so one flat walk serves any number of dimensions.
    for (uint64_t i = 0; i < cells; ++i)
    {
        HRESULT hr = CopyElement(vt, psa->cbElements, from + i * psa->cbElements, to + i * psa->cbElements);
        if (FAILED(hr))
        {
            // Cells not reached yet are still zero, which for every owning type means nothing to
            // free, so a partly filled copy can be destroyed normally.
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *out = copy;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa)
{
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa)
{
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound)
{
    if (!psa || !plLbound)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *plLbound = Dimension(psa, nDim).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound)
{
    if (!psa || !plUbound)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    // An empty dimension ends one below its start: lower bound 0 with no elements gives -1.
    const SAFEARRAYBOUND& bound = Dimension(psa, nDim);
    *plUbound = LONG(int64_t(bound.lLbound) + int64_t(bound.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt)
        return E_INVALIDARG;
    *pvt = ElementType(psa);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    // Refuses to count past 65535. Each successful lock needs its own unlock before
    // SafeArrayDestroy will work.
    if (psa->cLocks >= 0xFFFF)
        return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// The lock taken here stays in force after the return and keeps SafeArrayDestroy from freeing the
// data until SafeArrayUnaccessData. On failure no lock is held.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData)
        return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr))
    {
        *ppvData = nullptr;
        return hr;
    }
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa)
{
    return SafeArrayUnlock(psa);
}

// Takes no lock, so the pointer is good only while the array exists. `indices` has one entry for
// each dimension, dimension 1 first.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** ppvData)
{
    if (!psa || !indices || !ppvData)
        return E_INVALIDARG;
    // Dimension 1 changes fastest in memory.
    uint64_t cell = 0;
    uint64_t stride = 1;
    for (UINT d = 1; d <= psa->cDims; ++d)
    {
        const SAFEARRAYBOUND& bound = Dimension(psa, d);
        // Worked in 64 bits, since an index minus a negative lower bound can exceed a LONG.
        int64_t offset = int64_t(indices[d - 1]) - bound.lLbound;
        if (offset < 0 || offset >= int64_t(bound.cElements))
            return DISP_E_BADINDEX;
        // With 3 elements from 0 in dimension 1 and 4 from 1 in dimension 2, indices {2, 3} give 2
        // * 1 + 2 * 3 = cell 8.
        cell += uint64_t(offset) * stride;
        stride *= bound.cElements;
    }
    *ppvData = static_cast<char*>(psa->pvData) + cell * psa->cbElements;
    return S_OK;
}

// The caller receives its own copy and must free or release it. Whatever `pv` held before is
// overwritten without being released.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* pv)
{
    if (!pv)
        return E_INVALIDARG;
    void* element = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &element);
    if (FAILED(hr))
        return hr;
    return CopyElement(ElementType(psa), psa->cbElements, element, pv);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* pv)
{
    void* element = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &element);
    if (FAILED(hr))
        return hr;
    VARTYPE vt = ElementType(psa);
    switch (vt)
    {
    case VT_BSTR:
    {
        // `pv` is the BSTR itself.
        BSTR source = static_cast<BSTR>(const_cast<void*>(pv));
        // Copying before the old string is freed keeps that string if memory runs out, and allows
        // `pv` to be the string already in the slot.
        BSTR copy = nullptr;
        hr = CopyElement(vt, psa->cbElements, &source, &copy);
        if (FAILED(hr))
            return hr;
        BSTR* slot = static_cast<BSTR*>(element);
        SysFreeString(*slot);
        *slot = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH:
    {
        // `pv` is the interface pointer itself.
        auto* item = static_cast<IUnknown*>(const_cast<void*>(pv));
        // The new reference is taken before the old one is dropped; otherwise storing the same
        // pointer again could destroy the object in between.
        if (item)
            item->AddRef();
        auto** slot = static_cast<IUnknown**>(element);
        if (*slot)
            (*slot)->Release();
        *slot = item;
        return S_OK;
    }
    case VT_VARIANT:
    {
        if (!pv)
            return E_INVALIDARG;
        // The copy is built aside, so a failure leaves the element untouched. Its bytes then move
        // into the slot, which takes over what they own, so `copy` must not be cleared.
        VARIANT copy;
        VariantInit(&copy);
        hr = VariantCopy(&copy, static_cast<const VARIANT*>(pv));
        if (FAILED(hr))
            return hr;
        auto* slot = static_cast<VARIANT*>(element);
        VariantClear(slot);
        *slot = copy;
        return S_OK;
    }
    default:
        if (!pv)
            return E_INVALIDARG;
        std::memcpy(element, pv, psa->cbElements);
        return S_OK;
    }
}
