// Display text, conversion to a field's type and sort comparison of detail values.
#include "plenwick/details/values/DetailValues.h"

#include "platform/com/ComError.h"
#include "plenwick/details/values/DetailDatesInternal.h"
#include "plenwick/details/values/DetailVariantsInternal.h"
#include "plenwick/details/values/ValuesLogInternal.h"

#include <QCollator>
#include <QLocale>

namespace
{
using details_internal::SetText;
using TempVariant = details_internal::VariantHolder;

QString BstrText(BSTR b)
{
    // The length comes from the BSTR itself, so embedded null characters are kept; a null pointer
    // reads as empty text.
    return b ? QString::fromUtf16(b, static_cast<int>(SysStringLen(b))) : QString();
}

// The system's conversion of `value` to `vt`; the HRESULT on failure.
HRESULT Change(const VARIANT& value, VARTYPE vt, TempVariant& to)
{
    // With flags 0 a true VT_BOOL becomes the text "-1" and not a word.
    return VariantChangeType(&to.v, &value, 0, vt);
}

// Comparing instead of subtracting avoids overflow for distant integers. A NaN is neither less nor
// greater and gives 0.
template <class T> int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

QString VariantToText(const VARIANT& value)
{
    switch (value.vt)
    {
    case VT_EMPTY:
        return QString();
    case VT_I4:
        return QString::number(value.lVal);
    case VT_R8:
        // QString::number ignores the locale, so the separator is a point on every system: 3.14159
        // gives "3.14".
        return QString::number(value.dblVal, 'f', 2);
    case VT_DATE:
        return details_internal::DateText(value.date);
    default:
        break;
    }
    // VT_BSTR values take this path too. The result type is checked as well as the HRESULT before
    // bstrVal is read.
    TempVariant text;
    if (FAILED(Change(value, VT_BSTR, text)) || text.v.vt != VT_BSTR)
        return QString();
    return BstrText(text.v.bstrVal);
}

void ConvertToFieldType(const VARIANT& value, int32_t type, VARIANT& out)
{
    // Build the result aside first: `out` may be `value`.
    TempVariant result;
    const bool empty = value.vt == VT_EMPTY;
    switch (type)
    {
    case 0:
        // Dates go through DateText so that they read the same as in VariantToText. A VT_R8 value,
        // however, takes the system's conversion below and does not get the fixed two decimals.
        if (value.vt == VT_DATE)
            SetText(result.v, details_internal::DateText(value.date));
        else if (empty)
            SetText(result.v, QString());
        else
            ComCheck(Change(value, VT_BSTR, result));
        break;
    case 1:
    case 2:
    case 4:
    case 5:
    {
        // Indexed by field type. Entries 0 and 3 are fillers, since those types have their own
        // cases; a new type handled here needs its own entry.
        static constexpr VARTYPE kinds[] = {VT_EMPTY, VT_I4, VT_R8, VT_EMPTY, VT_CY, VT_BOOL};
        const VARTYPE vt = kinds[type];
        if (empty)
        {
            result.v.vt = vt;
            result.v.llVal = 0;
            if (vt == VT_BOOL)
                result.v.boolVal = VARIANT_FALSE;
        }
        else
            ComCheck(Change(value, vt, result));
        break;
    }
    case 3:
        if (empty)
            break;
        // Only text is parsed by ParseDateText, and a failed parse leaves result VT_EMPTY without
        // throwing. Other kinds go to the system's conversion, which may throw.
        if (value.vt == VT_BSTR)
        {
            DATE date = 0;
            if (details_internal::ParseDateText(BstrText(value.bstrVal), date))
            {
                result.v.vt = VT_DATE;
                result.v.date = date;
            }
        }
        else
            ComCheck(Change(value, VT_DATE, result));
        break;
    default:
        break;
    }
    // Nothing below can throw, so a refused conversion leaves out as it was.
    VariantClear(&out);
    // The plain struct copy hands any string over to out. The holder must then be reset, or its
    // destructor would free the string that out now owns.
    out = result.v;
    VariantInit(&result.v);
}

int CompareDetailValues(const VARIANT& a, const VARIANT& b, int32_t type)
{
    if (type == 0 && a.vt != VT_EMPTY && b.vt != VT_EMPTY)
    {
        // Sorting compares often: one collator per thread, made again when the locale changes.
        thread_local QLocale collatorLocale;
        thread_local QCollator collator = []
        {
            QCollator c{QLocale()};
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        // The default locale is checked on each call, so a change takes effect at the next
        // comparison. The new collator starts with default settings, hence the repeated case
        // setting.
        if (collatorLocale != QLocale())
        {
            collatorLocale = QLocale();
            collator = QCollator(collatorLocale);
            collator.setCaseSensitivity(Qt::CaseInsensitive);
        }
        const int c = collator.compare(VariantToText(a), VariantToText(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return CompareTypedValues(a, b, type);
}

int CompareTypedValues(const VARIANT& a, const VARIANT& b, int32_t type)
{
    // Empties are settled before any conversion; otherwise an empty number would become 0 and sort
    // after -5.
    const bool aEmpty = a.vt == VT_EMPTY, bEmpty = b.vt == VT_EMPTY;
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty ? 0 : (aEmpty ? -1 : 1);
    try
    {
        switch (type)
        {
        case 0:
        case 6:
        {
            const int c = VariantToText(a).compare(VariantToText(b), Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        case 1:
        case 2:
        case 4:
        case 5:
        {
            static constexpr VARTYPE kinds[] = {VT_EMPTY, VT_I4, VT_R8, VT_EMPTY, VT_CY, VT_BOOL};
            TempVariant x, y;
            // If either side cannot be converted the pair counts as equal, without a log entry.
            // Converted to VT_I4, "10" sorts after "9"; as texts it would sort before.
            if (FAILED(Change(a, kinds[type], x)) || FAILED(Change(b, kinds[type], y)))
                return 0;
            switch (type)
            {
            case 1:
                return Sign(x.v.lVal, y.v.lVal);
            case 2:
                return Sign(x.v.dblVal, y.v.dblVal);
            case 4:
                // Currency is an integer count of ten-thousandths (1.2345 is held as 12345), so
                // this comparison is exact.
                return Sign(x.v.cyVal.int64, y.v.cyVal.int64);
            default:
                // Yes sorts before no: true (-1) before false (0).
                return Sign(x.v.boolVal != 0 ? 0 : 1, y.v.boolVal != 0 ? 0 : 1);
            }
        }
        case 3:
        {
            TempVariant x, y;
            // Text that is no date comes back as VT_EMPTY; other kinds may throw here and end in
            // the handlers below.
            ConvertToFieldType(a, 3, x.v);
            ConvertToFieldType(b, 3, y.v);
            const double dx = x.v.vt == VT_DATE ? x.v.date : 0.0; // unparsable text: date zero
            const double dy = y.v.vt == VT_DATE ? y.v.date : 0.0;
            return Sign(dx, dy);
        }
        default:
            return 0;
        }
    }
    catch (const std::exception&)
    {
        LogSwallowedException(ValuesLog(), "two values compare as equal");
        return 0;
    }
    catch (const _com_error&)
    {
        // _com_error does not derive from std::exception and needs its own handler, so that a
        // refused conversion does not break off a sort.
        LogSwallowedException(ValuesLog(), "two values compare as equal");
        return 0;
    }
}
