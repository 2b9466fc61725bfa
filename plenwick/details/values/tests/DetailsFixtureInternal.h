// Small field lists and value maps for the tests of the detail value helpers.
#pragma once

#include "plenwick/details/values/DetailsView.h"

#include "platform/com/Variant.h"

#include <map>
#include <vector>

/// An owned VARIANT that tests can copy around.
class TestVariant
{
public:
    // VariantInit sets the tag to VT_EMPTY, so the VariantCopy and VariantClear calls below find a
    // valid variant to release.
    TestVariant() { VariantInit(&v); }
    // Delegating to the default constructor comes first because VariantCopy clears its target
    // before it copies. A string is duplicated, so both objects can free their own.
    TestVariant(const TestVariant& o) : TestVariant() { VariantCopy(&v, &o.v); }
    TestVariant& operator=(const TestVariant& o)
    {
        // VariantCopy releases the old content of v itself, so no VariantClear is needed.
        if (this != &o)
            VariantCopy(&v, &o.v);
        return *this;
    }
    ~TestVariant() { VariantClear(&v); }

    static TestVariant I4(int32_t x)
    {
        TestVariant t;
        t.v.vt = VT_I4;
        t.v.lVal = x;
        return t;
    }
    static TestVariant R8(double x)
    {
        TestVariant t;
        t.v.vt = VT_R8;
        t.v.dblVal = x;
        return t;
    }
    static TestVariant Date(double x)
    {
        TestVariant t;
        t.v.vt = VT_DATE;
        t.v.date = x;
        return t;
    }
    static TestVariant Bool(bool x)
    {
        TestVariant t;
        t.v.vt = VT_BOOL;
        t.v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
        return t;
    }
    // Takes the raw CY integer, which counts ten-thousandths: 12.5 is passed as 125000.
    static TestVariant Cy(int64_t scaled)
    {
        TestVariant t;
        t.v.vt = VT_CY;
        t.v.cyVal.int64 = scaled;
        return t;
    }
    static TestVariant Text(const QString& s)
    {
        TestVariant t;
        t.v.vt = VT_BSTR;
        // The length is given, so a null character inside the text is kept. The destructor frees
        // the string.
        t.v.bstrVal =
            SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), static_cast<UINT>(s.size()));
        return t;
    }
    // Sets the tag and no payload. Use it for types without one, such as VT_NULL, because the
    // destructor clears v according to its tag.
    static TestVariant OfType(VARTYPE vt)
    {
        TestVariant t;
        t.v.vt = vt;
        return t;
    }

    VARIANT v;
};

class TestFields : public DetailFieldsView
{
public:
    TestFields() = default;
    TestFields(std::initializer_list<DetailFieldInfo> f) : fields(f) {}
    int GetCount() const override { return static_cast<int>(fields.size()); }
    DetailFieldInfo GetAt(int i) const override { return fields.at(static_cast<size_t>(i)); }
    std::vector<DetailFieldInfo> fields;
};

class TestValues : public DetailValuesView
{
public:
    // The result points into the map and stays owned by it. A missing key gives nullptr, which
    // differs from a stored VT_EMPTY.
    const VARIANT* Find(const QString& key) const override
    {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second.v;
    }
    TestValues& Set(const QString& key, const TestVariant& value)
    {
        values[key] = value;
        return *this;
    }
    std::map<QString, TestVariant> values;
};

// Gives an empty string for other types and for a null BSTR, so check the tag as well where that
// difference matters.
inline QString TextOf(const VARIANT& v)
{
    return v.vt == VT_BSTR && v.bstrVal
               ? QString::fromUtf16(v.bstrVal, static_cast<int>(SysStringLen(v.bstrVal)))
               : QString();
}
