/*
 * Checks how SAFEARRAYs are created, indexed, locked, copied and destroyed. Each array is held by
 * an ArrayPtr that destroys it at the end of its scope, so every lock taken must be given back
 * before then. Bounds are given as an element count and a lower bound, with dimension 1 first.
 * Element tests rely on the array owning its values, so what is put in or read out is a separate
 * copy.
 */
#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

#include <vector>

using ArrayPtr = SafeArrayPtr;

TEST(SafeArray, BoundsOfEveryDimension)
{
    struct Case
    {
        std::vector<SAFEARRAYBOUND> bounds; // dimension 1 first
    };
    // {5, -2} runs from -2 to 2. An empty dimension ends one below its start: {0, 1} has lower
    // bound 1 and upper bound 0.
    const Case cases[] = {
        {{{3, 0}}},          {{{5, -2}}},
        {{{0, 1}}}, // an empty dimension
        {{{2, 1}, {3, 10}}}, {{{2, 0}, {0, 0}, {4, -1}}},
    };
    for (const Case& c : cases)
    {
        ArrayPtr psa(SafeArrayCreate(VT_I4, UINT(c.bounds.size()), c.bounds.data()));
        ASSERT_TRUE(psa);
        EXPECT_EQ(SafeArrayGetDim(psa.get()), c.bounds.size());
        EXPECT_EQ(SafeArrayGetElemsize(psa.get()), 4u);
        // Dimensions are numbered from 1, which is why 0 and count + 1 are the bad indexes tested
        // below.
        for (UINT d = 1; d <= c.bounds.size(); ++d)
        {
            LONG lower = 0, upper = 0;
            ASSERT_EQ(SafeArrayGetLBound(psa.get(), d, &lower), S_OK);
            ASSERT_EQ(SafeArrayGetUBound(psa.get(), d, &upper), S_OK);
            EXPECT_EQ(lower, c.bounds[d - 1].lLbound);
            // The count is unsigned, so it is cast before the subtraction to keep the sum signed
            // for empty dimensions and negative bounds.
            EXPECT_EQ(upper, c.bounds[d - 1].lLbound + LONG(c.bounds[d - 1].cElements) - 1);
        }
        LONG unused;
        EXPECT_EQ(SafeArrayGetLBound(psa.get(), 0, &unused), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayGetUBound(psa.get(), UINT(c.bounds.size()) + 1, &unused), DISP_E_BADINDEX);
    }
}

TEST(SafeArray, EmptyDimensionCannotBeAddressed)
{
    SAFEARRAYBOUND bounds[] = {{2, 0}, {0, 0}};
    ArrayPtr psa(SafeArrayCreate(VT_UI1, 2, bounds));
    ASSERT_TRUE(psa);
    LONG index[] = {0, 0};
    void* element = nullptr;
    // Index 0 equals the lower bound but is already past the end, since the second dimension has
    // no elements.
    EXPECT_EQ(SafeArrayPtrOfIndex(psa.get(), index, &element), DISP_E_BADINDEX);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa.get(), &data), S_OK);
    // An array with no elements still gives a non-null data pointer.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(SafeArrayUnaccessData(psa.get()), S_OK);
}

TEST(SafeArray, FirstDimensionChangesFastest)
{
    // The first index runs 1 to 3 and the second 5 to 6, so the offset is (first - 1) + (second -
    // 5) * 3. For {3, 6} that is 2 + 3 = 5.
    SAFEARRAYBOUND bounds[] = {{3, 1}, {2, 5}};
    ArrayPtr psa(SafeArrayCreate(VT_I2, 2, bounds));
    ASSERT_TRUE(psa);
    SHORT* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa.get(), reinterpret_cast<void**>(&data)), S_OK);
    for (SHORT i = 0; i < 6; ++i)
        data[i] = i;
    struct Case
    {
        LONG first, second;
        SHORT value;
    };
    for (Case c : {Case{1, 5, 0}, Case{2, 5, 1}, Case{3, 5, 2}, Case{1, 6, 3}, Case{3, 6, 5}})
    {
        LONG index[] = {c.first, c.second};
        void* element = nullptr;
        ASSERT_EQ(SafeArrayPtrOfIndex(psa.get(), index, &element), S_OK);
        EXPECT_EQ(*static_cast<SHORT*>(element), c.value);
    }
    LONG outside[] = {4, 5};
    void* element = nullptr;
    EXPECT_EQ(SafeArrayPtrOfIndex(psa.get(), outside, &element), DISP_E_BADINDEX);
    // The data is still being accessed, so destruction is refused and the array stays usable.
    EXPECT_EQ(SafeArrayDestroy(psa.get()), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(psa.get()), S_OK);
    // The first call gave back the only lock, so there is none left to release.
    EXPECT_EQ(SafeArrayUnaccessData(psa.get()), E_UNEXPECTED);
}

TEST(SafeArray, ElementTypesAndSizes)
{
    struct Case
    {
        VARTYPE vt;
        ULONG size;
    };
    const Case cases[] = {
        {VT_I2, 2},
        {VT_I4, 4},
        {VT_R4, 4},
        {VT_R8, 8},
        {VT_CY, 8},
        {VT_DATE, 8},
        {VT_ERROR, 4},
        {VT_BOOL, 2},
        {VT_I1, 1},
        {VT_UI1, 1},
        {VT_UI2, 2},
        {VT_UI4, 4},
        {VT_I8, 8},
        {VT_UI8, 8},
        {VT_DECIMAL, 16},
        {VT_BSTR, sizeof(BSTR)},
        {VT_VARIANT, sizeof(VARIANT)},
        {VT_UNKNOWN, sizeof(void*)},
    };
    for (const Case& c : cases)
    {
        ArrayPtr psa(SafeArrayCreateVector(c.vt, 0, 2));
        ASSERT_TRUE(psa) << c.vt;
        EXPECT_EQ(SafeArrayGetElemsize(psa.get()), c.size);
        VARTYPE vt = 0;
        ASSERT_EQ(SafeArrayGetVartype(psa.get(), &vt), S_OK);
        EXPECT_EQ(vt, c.vt);
    }
    // Empty and null have no storage, the array and reference flags cannot be part of an element
    // type, and 15 is no type at all.
    for (VARTYPE vt : {VARTYPE(VT_EMPTY), VARTYPE(VT_NULL), VARTYPE(VT_I4 | VT_BYREF),
                       VARTYPE(VT_I4 | VT_ARRAY), VARTYPE(15)})
        EXPECT_EQ(SafeArrayCreateVector(vt, 0, 1), nullptr) << vt;
}

TEST(SafeArray, RefusesSizesThatOverflow)
{
    // The product is 2^48 elements. The first two dimensions alone make 2^32, which wraps to 0 in
    // 32 bits, so a check on the wrapped result would miss it.
    SAFEARRAYBOUND huge[] = {{0x10000, 0}, {0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 3, huge), nullptr);
    // The count fits in 32 bits, but 2^31 elements of 8 bytes are 2^34 bytes.
    SAFEARRAYBOUND wide[] = {{0x80000000u, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 1, wide), nullptr);
    // Only two bytes are needed here, but the upper bound would be 0x80000000, beyond the largest
    // LONG.
    SAFEARRAYBOUND high[] = {{2, 0x7FFFFFFF}};
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 1, high), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 0, huge), nullptr);
    // Each dimension holds one element, so nothing but the number of dimensions can cause the
    // refusal.
    std::vector<SAFEARRAYBOUND> many(kMaxSafeArrayDims + 1, SAFEARRAYBOUND{1, 0});
    EXPECT_EQ(SafeArrayCreate(VT_UI1, UINT(many.size()), many.data()), nullptr);
}

TEST(SafeArray, CopyAndElementsOwnTheirValues)
{
    ArrayPtr texts(SafeArrayCreateVector(VT_BSTR, 1, 2));
    ASSERT_TRUE(texts);
    LONG index = 2;
    BStr word(u"word");
    // For VT_BSTR the string itself is passed, not its address, whereas the VT_VARIANT call below
    // passes a pointer to the VARIANT.
    ASSERT_EQ(SafeArrayPutElement(texts.get(), &index, word.Get()), S_OK);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(texts.get(), &copy), S_OK);
    ArrayPtr owned(copy);
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(owned.get(), &index, &out), S_OK);
    // SafeArrayGetElement hands out a string that the caller must free, so Attach takes it over.
    EXPECT_EQ(BStr::Attach(out).ToU16String(), u"word");
    index = 1;
    // Element 1 was never set, and it comes through the copy as a null BSTR.
    ASSERT_EQ(SafeArrayGetElement(owned.get(), &index, &out), S_OK);
    EXPECT_EQ(out, nullptr);

    ArrayPtr values(SafeArrayCreateVector(VT_VARIANT, 0, 1));
    Variant text(u"inside");
    index = 0;
    ASSERT_EQ(SafeArrayPutElement(values.get(), &index, &text), S_OK);
    Variant read;
    ASSERT_EQ(SafeArrayGetElement(values.get(), &index, read.GetAddress()), S_OK);
    EXPECT_EQ(read.ToText(), u"inside");
}

TEST(SafeArray, DataAccessIsHeldForTheGuardsLifetime)
{
    ArrayPtr psa(SafeArrayCreateVector(VT_R8, 0, 2));
    {
        // The guard holds the lock for this block. Leaving the block releases it, without which
        // `psa` could not destroy the array.
        SafeArrayData data(psa.get());
        ASSERT_EQ(data.Result(), S_OK);
        data.As<double>()[1] = 2.5;
        EXPECT_EQ(SafeArrayDestroy(psa.get()), DISP_E_ARRAYISLOCKED);
    }
    LONG index = 1;
    double value = 0;
    ASSERT_EQ(SafeArrayGetElement(psa.get(), &index, &value), S_OK);
    EXPECT_EQ(value, 2.5);
    // With no array the guard reports the error through Result and holds no pointer.
    SafeArrayData none(nullptr);
    EXPECT_EQ(none.Result(), E_INVALIDARG);
    EXPECT_EQ(none.Get(), nullptr);
}
