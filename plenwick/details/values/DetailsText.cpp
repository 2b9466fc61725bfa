// Details text templates: the fixed list form, choices and tokens.
#include "plenwick/details/values/DetailsText.h"

#include "plenwick/details/values/DetailTokens.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/details/values/DetailVariantsInternal.h"
#include "shared/foundation/TextFunctions.h"

namespace
{
// Matched against the whole template only. Scanned as an ordinary template, "@<>" would be an
// empty token and the output would be the literal "[, ]".
const QString FixedListForm = QStringLiteral("@<>[, ]");

// '-' and '_' are not among the stops, so "@first-name" is read as one token.
bool EndsPlainToken(QChar c)
{
    static const QString stops = QStringLiteral(" !~@#$%^&()[]{}\\|:;,.<>?/+\r\n");
    return stops.contains(c);
}

using details_internal::VariantHolder;

// The separator depends on the text so far, not on the field's position. Name "Ann", an empty text
// field and "3B" give "Ann, , 3B", while empty texts at the start add no separator.
QString FixedList(const DetailFieldsView& fields, const DetailValuesView& values,
                  const std::optional<QString>& name)
{
    QString result = name.value_or(QString());
    for (int i = 0, n = fields.GetCount(); i < n; ++i)
    {
        const DetailFieldInfo f = fields.GetAt(i);
        if (!result.isEmpty())
            result += QStringLiteral(", ");
        VARIANT empty;
        VariantInit(&empty);
        const VARIANT* v = values.Find(f.key);
        VariantHolder converted;
        // A missing value is converted like an empty one, so a type 1 field without a value shows
        // "0" here, whereas its token adds nothing.
        ConvertToFieldType(v ? *v : empty, f.type, converted.v);
        result += VariantToText(converted.v);
    }
    return result;
}

void AppendToken(QString& result, const QString& token, bool tableOff, const DetailFieldsView& fields,
                 const DetailValuesView& values, const std::optional<QString>& name,
                 const std::optional<QString>& key)
{
    // Without this check an empty token would match a field whose name is empty.
    if (token.isEmpty())
        return;
    VariantHolder text;
    GetTokenText(token, tableOff, fields, values, name, key, text.v);
    if (text.v.vt != VT_ERROR && text.v.vt != VT_EMPTY)
        result += VariantToText(text.v);
}
} // namespace

// One scan from left to right in which each branch moves i forward. Inserted values go straight to
// the result and are not scanned again, so an '@' or '{' inside a value stays as it is.
QString ExpandDetailsText(const QString& text, const DetailFieldsView& fields, const DetailValuesView& values,
                          const std::optional<QString>& name, const std::optional<QString>& key)
{
    if (text == FixedListForm)
        return FixedList(fields, values, name);

    QString result;
    const int n = text.size();
    int i = 0;
    while (i < n)
    {
        const QChar c = text[i];
        if (c == QLatin1Char('{'))
        {
            // The doubled brace is tested before a closing one is sought: "{{a}" gives "{a}".
            if (i + 1 < n && text[i + 1] == QLatin1Char('{'))
            {
                result += QLatin1Char('{');
                i += 2;
                continue;
            }
            // The first '}' closes the choice, so choices cannot be nested. A '{' that is not
            // closed is copied as text.
            const int close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
            {
                result += c;
                ++i;
                continue;
            }
            // A choice: condition, then-part and else-part, expanded without the object's texts.
            QString inner = text.mid(i + 1, close - i - 1);
            // Both calls take their part off the front of inner, so their order matters, and
            // elsePart refers to what remains afterwards. "{@email|mail: @email|none}" splits into
            // "@email", "mail: @email" and "none".
            const QString condition = ExtractDelimitedField(inner, QLatin1Char('|'));
            const QString thenPart = ExtractDelimitedField(inner, QLatin1Char('|'));
            const QString& elsePart = inner;
            // Only emptiness decides: a stored number 0 expands to "0" and selects the then-part.
            if (!ExpandDetailsText(condition, fields, values).isEmpty())
                result += ExpandDetailsText(thenPart, fields, values);
            else
                result += ExpandDetailsText(elsePart, fields, values);
            i = close + 1;
            continue;
        }
        if (c != QLatin1Char('@'))
        {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break; // '@' at the end ends the expansion
        const QChar next = text[i + 1];
        if (next == QLatin1Char('@'))
        {
            result += QLatin1Char('@');
            i += 2;
            continue;
        }
        if (next == QLatin1Char('<') || next == QLatin1Char('"'))
        {
            const QChar closing = next == QLatin1Char('<') ? QLatin1Char('>') : QLatin1Char('"');
            const int start = i + 2;
            int end = text.indexOf(closing, start);
            // Without a closing character the rest of the template is the token.
            const int resume = end < 0 ? n : end + 1;
            if (end < 0)
                end = n;
            // The table is off for quoted names: "@<email>" looks for a field of that name,
            // whereas "@email" first tries the field with code 9.
            AppendToken(result, text.mid(start, end - start), true, fields, values, name, key);
            i = resume;
            continue;
        }
        const int start = i + 1;
        int end = start;
        while (end < n && !EndsPlainToken(text[end]))
            ++end;
        AppendToken(result, text.mid(start, end - start), false, fields, values, name, key);
        // The stop character is not consumed and is handled by the next round. In "@ x" the token
        // is empty, so the '@' vanishes and " x" is copied.
        i = end;
    }
    return result;
}
