/*
 * Copies a frame byte for byte between its struct and a one-dimensional SAFEARRAY in a VARIANT, so
 * both sides must agree on the struct's memory layout.
 */
#include "shared/design/FrameVariant.h"

#include "platform/com/SafeArray.h"

#include <cstring>
#include <new>
#include <stdexcept>

void FrameFromVariant(jvxImage::TJvxFrame& frame, const VARIANT& value)
{
    const VARIANT* v = &value;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    if (!(v->vt & VT_ARRAY))
        throw std::invalid_argument("Invalid argument");
    // A null array, direct or by reference, is not an error: it counts as zero bytes and gives the
    // default frame.
    SAFEARRAY* array = (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
    LONG lower = 0, upper = -1;
    const bool sized = array && SafeArrayGetDim(array) == 1 &&
                       SUCCEEDED(SafeArrayGetLBound(array, 1, &lower)) &&
                       SUCCEEDED(SafeArrayGetUBound(array, 1, &upper));
    // Only the total size matters, not the element type: bounds 0 to 47 with one-byte elements
    // give 48, as do twelve four-byte elements. The 64-bit arithmetic keeps extreme bounds from
    // overflowing.
    const long long bytes =
        sized ? (static_cast<long long>(upper) - lower + 1) * SafeArrayGetElemsize(array) : 0;
    if (bytes != static_cast<long long>(sizeof(jvxImage::TJvxFrame)))
    {
        frame = jvxImage::TJvxFrame{};
        return;
    }
    SafeArrayData data(array);
    if (!data.Get())
    {
        frame = jvxImage::TJvxFrame{};
        return;
    }
    std::memcpy(&frame, data.Get(), sizeof frame);
}

void FrameToVariant(const jvxImage::TJvxFrame& frame, VARIANT& value)
{
    VariantClear(&value);
    SAFEARRAY* array = SafeArrayCreateVector(VT_I1, 0, sizeof frame);
    if (!array)
        throw std::bad_alloc();
    {
        SafeArrayData data(array);
        if (!data.Get())
        {
            SafeArrayDestroy(array);
            throw std::bad_alloc();
        }
        std::memcpy(data.Get(), &frame, sizeof frame);
    }
    // Set only once the copy is complete; from here `value` owns the array.
    value.vt = VT_ARRAY | VT_I1;
    value.parray = array;
}
