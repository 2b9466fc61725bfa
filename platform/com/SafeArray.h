// SAFEARRAY, the automation array: a descriptor with per-dimension bounds over one block of
// elements, in which the first dimension changes fastest, and the SafeArray* functions.
#pragma once

#include "platform/com/Variant.h"

#include <memory>

struct SAFEARRAYBOUND
{
    ULONG cElements;
    LONG lLbound;
};

/// The descriptor. `rgsabound` holds `cDims` bounds in reverse order: rgsabound[0] is the last
/// dimension, rgsabound[cDims - 1] the first (the one the bound queries call dimension 1).
struct SAFEARRAY
{
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

// Feature flags of SAFEARRAY::fFeatures.
constexpr USHORT FADF_AUTO = 0x0001;
constexpr USHORT FADF_STATIC = 0x0002;
constexpr USHORT FADF_EMBEDDED = 0x0004;
constexpr USHORT FADF_FIXEDSIZE = 0x0010;
constexpr USHORT FADF_RECORD = 0x0020;
constexpr USHORT FADF_HAVEIID = 0x0040;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;

/// The most dimensions an array may have.
constexpr USHORT kMaxSafeArrayDims = 64;

/// The element size of arrays of `vt`, 0 for a type that cannot be an element type.
ULONG SafeArrayElementSize(VARTYPE vt);

/// A new array of `cDims` dimensions with the bounds `bounds[0]` (dimension 1) to
/// `bounds[cDims - 1]`, elements zeroed (BSTRs null, VARIANTs VT_EMPTY). A dimension may have 0
/// elements. Null for an element type that arrays cannot hold (VT_EMPTY, VT_NULL, VT_BYREF and
/// VT_ARRAY types, ...), no dimensions or more than kMaxSafeArrayDims, an upper bound beyond the
/// 32-bit range, a total size that overflows or exceeds 2 GiB, or lack of memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds);
/// A one-dimensional array of `cElements` elements from `lLbound`; null as SafeArrayCreate.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
/// Frees the elements (BSTRs freed, VARIANTs cleared, interfaces released) and the array; null is
/// S_OK; DISP_E_ARRAYISLOCKED while the array is locked.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
/// A deep copy into `*out` (BSTRs and VARIANTs copied, interfaces AddRef'd); `*out` is null for
/// a null source. E_OUTOFMEMORY when memory runs out, E_INVALIDARG for a null `out`.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);

/// The number of dimensions; 0 for null.
UINT SafeArrayGetDim(SAFEARRAY* psa);
/// The size of one element in bytes; 0 for null.
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
/// The lower bound of dimension `nDim` (1 to cDims): DISP_E_BADINDEX for another `nDim`,
/// E_INVALIDARG for null arguments.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
/// The upper bound (lower bound + count - 1, so lower bound - 1 for an empty dimension).
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
/// The element type the array was created with: E_INVALIDARG for null arguments.
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);

/// Counts a lock (the array cannot be destroyed while locked); E_UNEXPECTED beyond 65535 locks.
HRESULT SafeArrayLock(SAFEARRAY* psa);
/// Undoes one lock: E_UNEXPECTED when the array is not locked.
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
/// Locks the array and gives the address of its first element.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
/// Undoes SafeArrayAccessData.
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
/// The address of the element at `indices` (indices[0] for dimension 1): DISP_E_BADINDEX when an
/// index is outside its dimension (so always for an array with an empty dimension), E_INVALIDARG
/// for null arguments.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** ppvData);
/// Copies the element at `indices` into `pv` (a BSTR or VARIANT is copied, an interface
/// AddRef'd); errors as SafeArrayPtrOfIndex, E_OUTOFMEMORY when a copy cannot be made.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* pv);
/// Stores a copy of `pv` at `indices` (for VT_BSTR `pv` is the BSTR itself, for interfaces the
/// pointer, otherwise the address of the value), freeing the element's old value.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* pv);

/// Destroys the array it is given (an array still locked is left, as SafeArrayDestroy refuses it).
struct SafeArrayDestroyer
{
    void operator()(SAFEARRAY* psa) const noexcept { SafeArrayDestroy(psa); }
};
/// Owns a SAFEARRAY: destroyed with its elements when the pointer goes.
using SafeArrayPtr = std::unique_ptr<SAFEARRAY, SafeArrayDestroyer>;

/// Holds an array's data accessed (SafeArrayAccessData) for its lifetime.
class SafeArrayData
{
public:
    explicit SafeArrayData(SAFEARRAY* psa) noexcept
        : m_array(psa), m_result(SafeArrayAccessData(psa, &m_data))
    {
    }
    ~SafeArrayData()
    {
        if (SUCCEEDED(m_result))
            SafeArrayUnaccessData(m_array);
    }
    SafeArrayData(const SafeArrayData&) = delete;
    SafeArrayData& operator=(const SafeArrayData&) = delete;

    /// S_OK, or why the data could not be accessed (E_INVALIDARG for a null array).
    HRESULT Result() const noexcept { return m_result; }
    /// The first element; null when the access failed.
    void* Get() const noexcept { return SUCCEEDED(m_result) ? m_data : nullptr; }
    template <class T> T* As() const noexcept { return static_cast<T*>(Get()); }

private:
    SAFEARRAY* m_array;
    void* m_data = nullptr;
    HRESULT m_result;
};
