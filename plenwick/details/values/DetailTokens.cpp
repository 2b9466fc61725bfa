// Template tokens: table lookup, resolution and evaluation.
#include "plenwick/details/values/DetailTokens.h"

#include "platform/win/HResult.h"
#include "plenwick/details/values/DetailNames.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/details/values/DetailVariantsInternal.h"

#include <new>

namespace
{
// Several spellings share one code, so a code is not an index into the table: "surname",
// "lastname" and "last-name" all give 3.
struct TokenRow
{
    const char* token;
    int32_t code;
};

// Search order as listed; compared without regard to case.
constexpr TokenRow TokenTable[] = {
    {"name", 1},      {"firstname", 2},  {"first-name", 2},  {"surname", 3},   {"lastname", 3},
    {"last-name", 3}, {"middlename", 4}, {"middle-name", 4}, {"birthdate", 5}, {"birthday", 5},
    {"unique", 6},    {"order", 7},      {"password", 8},    {"email", 9},     {"e-mail", 9},
    {"sort", 11},     {"height", 10},
};

bool Is(const QString& token, const char* text)
{
    return token.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

using details_internal::SetText;
} // namespace

void SetTokenError(VARIANT& out)
{
    // Clearing comes first because out may own a string, whose pointer would be lost once vt and
    // scode are overwritten.
    VariantClear(&out);
    out.vt = VT_ERROR;
    out.scode = E_INVALIDARG;
}

// The two results are independent: key says which field answers, special which table row matched.
// With "first-name" and no field of code 2 or of that name, the result is an empty key and special
// 2, from which GetTokenText can still build a first name.
FieldToken ResolveFieldToken(const QString& token, bool tableOff, const DetailFieldsView& fields)
{
    FieldToken result;
    DetailFieldInfo field;
    if (!tableOff)
    {
        for (const TokenRow& row : TokenTable)
        {
            if (!Is(token, row.token))
                continue;
            result.special = row.code;
            if (fields.FindSpecial(row.code, field))
            {
                result.key = field.key;
                return result;
            }
            // The code stays in the result although no field carries it; the search goes on by
            // field name.
            break;
        }
    }
    if (fields.FindByName(token, field))
        result.key = field.key;
    return result;
}

void GetTokenValue(const QString& token, bool tableOff, const DetailFieldsView& fields,
                   const DetailValuesView& values, VARIANT& out)
{
    const FieldToken t = ResolveFieldToken(token, tableOff, fields);
    // Only the key counts here. "firstname" without a matching field is an error, whereas
    // GetTokenText would go on to the name parts.
    if (t.key.isEmpty())
    {
        SetTokenError(out);
        return;
    }
    // Cleared before the lookup, so that a field without a stored value leaves VT_EMPTY and not
    // the error value.
    VariantClear(&out);
    if (const VARIANT* v = values.Find(t.key))
    {
        const HRESULT hr = VariantCopy(&out, v);
        if (FAILED(hr))
            throw std::bad_alloc();
    }
}

void GetTokenText(const QString& token, bool tableOff, const DetailFieldsView& fields,
                  const DetailValuesView& values, const std::optional<QString>& objectName,
                  const std::optional<QString>& objectKey, VARIANT& out)
{
    const FieldToken t = ResolveFieldToken(token, tableOff, fields);
    if (!t.key.isEmpty())
    {
        VariantClear(&out);
        int32_t type = 0;
        // FieldToken carries no type, so the field is looked up again by its key.
        for (int i = 0, n = fields.GetCount(); i < n; ++i)
        {
            const DetailFieldInfo f = fields.GetAt(i);
            if (f.key == t.key)
            {
                type = f.type;
                break;
            }
        }
        const VARIANT* v = values.Find(t.key);
        // This return must precede the conversion: ConvertToFieldType would turn an empty value of
        // a type 1 field into 0 and the token would read "0".
        if (type == 6 || !v || v->vt == VT_EMPTY)
            return;
        details_internal::VariantHolder converted;
        // Converting first makes the text follow the field's type: the stored text "2.5" in a type
        // 2 field reads "2.50".
        ConvertToFieldType(*v, type, converted.v);
        SetText(out, VariantToText(converted.v));
        return;
    }
    switch (t.special)
    {
    case 2:
        SetText(out, GetFirstName(fields, values));
        return;
    case 3:
        SetText(out, GetLastName(fields, values));
        return;
    case 4:
        SetText(out, GetMiddleName(fields, values));
        return;
    // Code 0 means that no table row matched or that the table was off, so the initials also
    // answer for quoted tokens.
    case 0:
        if (Is(token, "firstinitial"))
        {
            // An empty name gives an empty VT_BSTR here, not the error value.
            SetText(out, GetFirstName(fields, values).left(1));
            return;
        }
        if (Is(token, "lastinitial"))
        {
            SetText(out, GetLastName(fields, values).left(1));
            return;
        }
        if (Is(token, "middleinitial"))
        {
            SetText(out, GetMiddleName(fields, values).left(1));
            return;
        }
        break;
    default:
        break;
    }
    // "name" arrives here with code 1, or with code 0 when the table is off. A field that answers
    // to "name" has returned above and so wins over the object's name.
    if (Is(token, "name") && objectName)
        SetText(out, *objectName);
    else if (Is(token, "key") && objectKey)
        SetText(out, *objectKey);
    else
        SetTokenError(out);
}
