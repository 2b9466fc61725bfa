// The archive encodings of VARIANTs and SAFEARRAYs. Everything read from the medium is checked
// before it is used: dimension counts, bounds and element products cannot overflow, and no
// array or string larger than the bytes left in the medium is allocated.
#include "shared/foundation/Archive.h"

#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "platform/win/HResult.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

using archive_detail::FixedSize;
using archive_detail::kMaxKeptTextBytes;
using archive_detail::OwnsNothing;

namespace
{
// Arrays of element types whose elements are not stored (BSTR, VARIANT, DECIMAL, ...) are
// created empty by the reader; this bounds the memory such a record can make the reader take.
constexpr uint64_t kMaxUnstoredArrayBytes = 16ull << 20;

// Element types whose data the archive stores.
bool HasStoredElements(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        return true;
    default:
        return false;
    }
}

// Frees an array that a failed read leaves behind.
struct ArrayGuard
{
    SAFEARRAY* array = nullptr;
    ~ArrayGuard()
    {
        if (array)
            SafeArrayDestroy(array);
    }
    SAFEARRAY* Release() { return std::exchange(array, nullptr); }
};

// Copies `count` bytes (none from a null text); those of short texts without a call.
inline void CopyBytes(void* to, const void* from, size_t count)
{
    if (count == 0)
        return;
    if (count <= 64)
        archive_detail::CopyShortBytes(to, from, static_cast<unsigned>(count));
    else
        std::memcpy(to, from, count);
}

// A text being read, freed when the read fails.
struct OwnedText
{
    BSTR text;
    explicit OwnedText(BSTR owned) : text(owned) {}
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    ~OwnedText()
    {
        if (text)
            SysFreeString(text);
    }
};

// Keeps the caller's `text` in the archive's `kept` place for the next text read, in place of
// the one there; a longer one is freed.
inline void KeepText(BSTR& kept, BSTR text)
{
    if (!text)
        return;
    if (SysStringByteLen(text) > kMaxKeptTextBytes)
        SysFreeString(text);
    else if (BSTR old = std::exchange(kept, text))
        SysFreeString(old);
}

// A text that a read took from the value it overwrites. What is left of it at the end is kept in
// the archive's `kept` place (a longer one, or the one that was there, is freed).
struct SpareText
{
    BSTR& kept;
    BSTR text = nullptr;
    explicit SpareText(BSTR& place) : kept(place) {}
    SpareText(const SpareText&) = delete;
    SpareText& operator=(const SpareText&) = delete;
    ~SpareText() { KeepText(kept, text); }
    // A BSTR of `bytes` bytes whose text is to be overwritten, the caller's: the spare itself
    // when it has that length, the spare resized when the length is whole code units, else a
    // new one.
    BSTR Take(DWORD bytes)
    {
        if (!text)
            text = std::exchange(kept, nullptr);
        if (text && SysStringByteLen(text) == bytes)
            return std::exchange(text, nullptr);
        if (text && bytes % 2 == 0)
        {
            if (!SysReAllocStringLen(&text, nullptr, bytes / 2))
                throw std::bad_alloc(); // the spare is as it was
            return std::exchange(text, nullptr);
        }
        BSTR fresh = SysAllocStringByteLen(nullptr, bytes);
        if (!fresh)
            throw std::bad_alloc();
        return fresh;
    }
};

// Steps `indices[1..]` to the next combination (dimension 2 fastest); false after the last.
bool NextRun(std::vector<LONG>& indices, const std::vector<SAFEARRAYBOUND>& bounds)
{
    for (size_t dim = 1; dim < indices.size(); ++dim)
    {
        int64_t next = int64_t(indices[dim]) + 1;
        if (next < int64_t(bounds[dim].lLbound) + int64_t(bounds[dim].cElements))
        {
            indices[dim] = static_cast<LONG>(next);
            return true;
        }
        indices[dim] = bounds[dim].lLbound;
    }
    return false;
}
} // namespace

void Archive::WriteAnyVariant(const VARIANT& value)
{
    const VARTYPE vt = value.vt;
    if (vt == VT_BSTR)
    {
        // A text with the room for it in the window: written there in one piece.
        const DWORD bytes = SysStringByteLen(value.bstrVal);
        if (uint64_t(bytes) + 6 <= uint64_t(WindowRoom()))
        {
            std::memcpy(m_writeNext, &vt, 2);
            std::memcpy(m_writeNext + 2, &bytes, 4);
            CopyBytes(m_writeNext + 6, value.bstrVal, bytes);
            m_writeNext += 6 + bytes;
            return;
        }
    }
    WriteValue(vt); // written before the type is looked at, as the format has always done
    if (vt & VT_ARRAY)
    {
        SAFEARRAY* array = (vt & VT_BYREF) ? (value.pparray ? *value.pparray : nullptr) : value.parray;
        WriteSafeArray(array);
        return;
    }
    if (vt & VT_BYREF)
        throw BadSchema(__FILE__, __LINE__);
    switch (vt)
    {
    case VT_BSTR:
    {
        const DWORD bytes = SysStringByteLen(value.bstrVal);
        WriteValue(bytes);
        if (bytes > 0)
            WriteBytes(value.bstrVal, static_cast<int>(bytes));
        return;
    }
    case VT_EMPTY:
    case VT_NULL:
        return;
    case VT_I2:
    case VT_BOOL:
        WriteValue(value.iVal);
        return;
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
        WriteValue(value.lVal);
        return;
    case VT_R8:
    case VT_DATE:
        WriteValue(value.dblVal);
        return;
    case VT_CY:
        // Low 4 bytes, then high 4 bytes: the little-endian 64-bit integer as it stands.
        WriteValue(value.cyVal.int64);
        return;
    case VT_UI1:
        WriteValue(value.bVal);
        return;
    default:
        throw BadSchema(__FILE__, __LINE__);
    }
}

void Archive::ReadAnyVariant(VARIANT& value)
{
    // The common values with their bytes in the window, read into a value that owns nothing but
    // perhaps a text: the steps of the full read below without its bookkeeping.
    const auto readInWindow = [this, &value]
    {
        const BYTE* next = m_readNext;
        if (m_readEnd - next < 6 || !(value.vt == VT_BSTR || OwnsNothing(value.vt)))
            return false;
        VARTYPE vt;
        std::memcpy(&vt, next, 2);
        if (vt == VT_BSTR)
        {
            // A text written over one of the same byte length that the value holds, or else the
            // one kept from an earlier value; into a value that holds no text, a new one made
            // from the bytes in the window.
            DWORD bytes;
            std::memcpy(&bytes, next + 2, 4);
            if (bytes > static_cast<uint64_t>(m_readEnd - next - 6))
                return false;
            BSTR& place = value.vt == VT_BSTR ? value.bstrVal : m_keptText;
            BSTR text = nullptr;
            if (bytes == 0)
            {
                // An empty text is a null BSTR; one the value held is kept for a later text.
                if (value.vt == VT_BSTR)
                    KeepText(m_keptText, std::exchange(value.bstrVal, nullptr));
            }
            else if (SysStringByteLen(place) == bytes)
            {
                text = std::exchange(place, nullptr);
                CopyBytes(text, next + 6, bytes);
            }
            else if (value.vt == VT_BSTR)
            {
                return false; // the read below makes the value's own text the new length
            }
            else
            {
                text = SysAllocStringByteLen(reinterpret_cast<const char*>(next + 6), bytes);
                if (!text)
                    return false; // the read below reports it
            }
            value.wReserved1 = value.wReserved2 = value.wReserved3 = 0;
            value.llVal = 0;
            value.bstrVal = text;
            value.vt = VT_BSTR;
            m_readNext = next + 6 + bytes;
            return true;
        }
        const int size = FixedSize(vt);
        if (size < 0 || size > m_readEnd - next - 2)
            return false;
        if (value.vt == VT_BSTR)
            KeepText(m_keptText, value.bstrVal);
        value.wReserved1 = value.wReserved2 = value.wReserved3 = 0;
        value.llVal = 0;
        std::memcpy(&value.llVal, next + 2, static_cast<size_t>(size)); // the low bytes, little-endian
        value.vt = vt;
        m_readNext = next + 2 + size;
        return true;
    };
    if (readInWindow())
        return;

    // A text the value holds is kept aside to take the text read, when there is one; whatever
    // becomes of it, the value is empty from here on, as if it had been cleared.
    SpareText spare{m_keptText};
    if (value.vt == VT_BSTR)
        spare.text = value.bstrVal;
    else if (!OwnsNothing(value.vt))
        VariantClear(&value);
    // As VariantInit does.
    value.vt = VT_EMPTY;
    value.wReserved1 = value.wReserved2 = value.wReserved3 = 0;
    value.llVal = 0;

    // The value is filled in place and given its type last, so that it stays VT_EMPTY when the
    // read fails; values are read whole before they are stored.
    VARTYPE vt = VT_EMPTY;
    ReadValue(vt);
    if (vt & VT_ARRAY)
    {
        // An array with VT_BYREF is held by value: a VARIANT that claimed a reference while
        // owning the array would leak it or let the array be used after it was freed.
        SAFEARRAY* array = nullptr;
        ReadSafeArray(&array);
        ArrayGuard guard{array};
        VARTYPE elementType = VT_EMPTY;
        const auto byValue = static_cast<VARTYPE>(vt & ~VT_BYREF);
        if (FAILED(SafeArrayGetVartype(array, &elementType)) || elementType != (vt & VT_TYPEMASK))
            throw BadValue(__FILE__, __LINE__); // elements would be read as another type
        if ((byValue & ~(VT_ARRAY | VT_TYPEMASK)) != 0 || !IsValidVariantType(byValue))
            throw BadValue(__FILE__, __LINE__); // VT_VECTOR and other bits: nothing could free it
        value.parray = guard.Release();
        value.vt = byValue;
        return;
    }
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_I2:
    case VT_BOOL:
    {
        SHORT number = 0;
        ReadValue(number);
        value.iVal = number;
        break;
    }
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
    {
        LONG number = 0;
        ReadValue(number);
        value.lVal = number;
        break;
    }
    case VT_R8:
    case VT_DATE:
    {
        double number = 0;
        ReadValue(number);
        value.dblVal = number;
        break;
    }
    case VT_CY:
    {
        LONGLONG number = 0;
        ReadValue(number);
        value.cyVal.int64 = number;
        break;
    }
    case VT_UI1:
    {
        BYTE number = 0;
        ReadValue(number);
        value.bVal = number;
        break;
    }
    case VT_BSTR:
    {
        DWORD bytes = 0;
        ReadValue(bytes);
        value.bstrVal = nullptr;
        if (bytes > 0)
        {
            if (bytes > kUncheckedLength)
                RequireRemaining(bytes, __FILE__, __LINE__);
            OwnedText text{spare.Take(bytes)};
            ReadExactly(text.text, static_cast<int>(bytes));
            value.bstrVal = std::exchange(text.text, nullptr);
        }
        break;
    }
    default:
        // VT_DISPATCH, VT_UNKNOWN, VT_BYREF without VT_ARRAY and every other type.
        throw BadValue(__FILE__, __LINE__);
    }
    value.vt = vt;
}

void Archive::WriteSafeArray(SAFEARRAY* array)
{
    VARTYPE vt = VT_EMPTY;
    HRESULT hr = SafeArrayGetVartype(array, &vt);
    if (FAILED(hr))
        throw Exception(hr, __FILE__, __LINE__);
    WriteValue(vt);
    const UINT dims = SafeArrayGetDim(array);
    WriteValue(static_cast<DWORD>(dims));
    std::vector<SAFEARRAYBOUND> bounds(dims);
    for (UINT dim = 1; dim <= dims; ++dim)
    {
        LONG lower = 0, upper = 0;
        hr = SafeArrayGetLBound(array, dim, &lower);
        if (SUCCEEDED(hr))
            hr = SafeArrayGetUBound(array, dim, &upper);
        if (FAILED(hr))
            throw Exception(hr, __FILE__, __LINE__);
        const auto count = static_cast<ULONG>(int64_t(upper) - int64_t(lower) + 1);
        bounds[dim - 1] = SAFEARRAYBOUND{count, lower};
        WriteValue(lower);
        WriteValue(count);
    }
    if (!HasStoredElements(vt) || dims == 0)
        return;
    const uint64_t runBytes = uint64_t(bounds[0].cElements) * SafeArrayGetElemsize(array);
    std::vector<LONG> indices(dims);
    for (UINT dim = 0; dim < dims; ++dim)
        indices[dim] = bounds[dim].lLbound;
    do
    {
        // Addressing the run's first element fails for an empty dimension, so such an array is
        // refused here, after its bounds were written.
        void* run = nullptr;
        hr = SafeArrayPtrOfIndex(array, indices.data(), &run);
        if (FAILED(hr))
            throw Exception(hr, __FILE__, __LINE__);
        Write(run, static_cast<int>(runBytes));
    } while (NextRun(indices, bounds));
}

void Archive::ReadSafeArray(SAFEARRAY** out)
{
    if (!out)
        throw Exception(E_POINTER, __FILE__, __LINE__);
    *out = nullptr;
    VARTYPE vt = VT_EMPTY;
    DWORD dims = 0;
    ReadExactly(&vt, 2);
    ReadExactly(&dims, 4);
    const ULONG elementSize = SafeArrayElementSize(vt);
    if (elementSize == 0 || dims == 0 || dims > kMaxSafeArrayDims)
        throw BadValue(__FILE__, __LINE__);
    RequireRemaining(uint64_t(dims) * 8, __FILE__, __LINE__);

    std::vector<SAFEARRAYBOUND> bounds(dims);
    uint64_t elements = 1;
    for (DWORD dim = 0; dim < dims; ++dim)
    {
        LONG lower = 0;
        ULONG count = 0;
        ReadExactly(&lower, 4);
        ReadExactly(&count, 4);
        // The upper bound must stay in the 32-bit range, and the element product in 2 GiB.
        if (int64_t(lower) + int64_t(count) - 1 > INT32_MAX)
            throw BadValue(__FILE__, __LINE__);
        bounds[dim] = SAFEARRAYBOUND{count, lower};
        elements *= count;
        if (elements * elementSize > static_cast<uint64_t>(INT32_MAX))
            throw BadValue(__FILE__, __LINE__);
    }
    const uint64_t totalBytes = elements * elementSize;
    const bool stored = HasStoredElements(vt);
    if (stored)
        RequireRemaining(totalBytes, __FILE__, __LINE__);
    else if (totalBytes > kMaxUnstoredArrayBytes)
        throw BadValue(__FILE__, __LINE__);

    ArrayGuard guard{SafeArrayCreate(vt, dims, bounds.data())};
    if (!guard.array)
        throw Exception(E_OUTOFMEMORY, __FILE__, __LINE__);
    if (stored)
    {
        const uint64_t runBytes = uint64_t(bounds[0].cElements) * elementSize;
        std::vector<LONG> indices(dims);
        for (DWORD dim = 0; dim < dims; ++dim)
            indices[dim] = bounds[dim].lLbound;
        do
        {
            void* run = nullptr;
            HRESULT hr = SafeArrayPtrOfIndex(guard.array, indices.data(), &run);
            if (FAILED(hr))
                throw Exception(hr, __FILE__, __LINE__);
            ReadExactly(run, static_cast<int>(runBytes));
        } while (NextRun(indices, bounds));
    }
    *out = guard.Release();
}
