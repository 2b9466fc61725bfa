/*
 * Checks which variants count as the same menu list value: type and contents must both agree, so
 * an integer 3 and a floating-point 3.0 differ, and a type that cannot be compared raises
 * E_INVALIDARG.
 */
#include "shared/controls/MenuListValue.h"

#include "platform/com/ComError.h"

#include <gtest/gtest.h>

TEST(MenuListValue, EqualOnlyWithTheSameTypeAndContents)
{
    Variant int3;
    int3.vt = VT_INT;
    int3.intVal = 3;
    Variant null;
    null.vt = VT_NULL;
    Variant text1(u"Inch"), text2(u"Inch"), text3(u"Inches");
    // The explicit length of 3 carries the text past its zero character, and the two strings
    // differ only behind it.
    Variant embedded(std::u16string_view(u"a\0b", 3)), embedded2(std::u16string_view(u"a\0c", 3));
    struct Case
    {
        const VARIANT* a;
        const VARIANT* b;
        bool equal;
    };
    Variant i4(LONG(3)), empty, r8(3.0);
    const Case cases[] = {
        {&int3, &int3, true},         {&int3, &i4, false},     {&i4, &r8, false},
        {&empty, &empty, true},       {&null, &null, true},    {&empty, &null, false},
        {&text1, &text2, true},       {&text1, &text3, false}, {&embedded, &embedded2, false},
        {&embedded, &embedded, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuListValuesEqual(*c.a, *c.b), c.equal) << c.a->vt << " " << c.b->vt;
}

TEST(MenuListValue, TypesWithoutEqualityThrow)
{
    Variant a(LONG(1)), b(LONG(1));
    a.vt = b.vt = VT_I4 | VT_BYREF;
    a.plVal = b.plVal = nullptr;
    try
    {
        MenuListValuesEqual(a, b);
        ADD_FAILURE() << "no exception";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
    // Gives the variants back their plain type before their destructors run.
    a.vt = b.vt = VT_I4;
}
