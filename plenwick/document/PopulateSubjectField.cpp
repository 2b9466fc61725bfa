// CTheDocument: the "Populate field" command, which fills one subject field over many subjects
// with sequential numbers, random values or a fixed text.
#include "plenwick/document/TheDocument.h"

#include "plenwick/document/DocumentLogInternal.h"

#include "platform/com/ComError.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ObjectInfoSources.h"
#include "plenwick/document/PopulateSettings.h"
#include "shared/foundation/UiServices.h"

#include <algorithm>
#include <limits>
#include <set>

namespace
{
// Random draws that may find no free value before the value space counts as used up. Far
// above what a space with a free value needs: with n values and one free, a draw finds it
// with chance 1/n, so 64 n draws miss it with chance e^-64.
qint64 RandomAttemptLimit(const PopulateSettings& s, int32_t fieldType)
{
    constexpr qint64 kMinimum = 10000;
    constexpr qint64 kMaximum = 2000000;
    if (s.length < 1)
        return kMinimum;
    // Choices for one character (see DrawPopulateCharacter); the first of digits has 9.
    const double perCharacter = s.random == 2   ? 10
                                : s.random == 1 ? (s.mixedCase ? 42 : 21)
                                                : (s.mixedCase ? 49 : 30);
    double space = s.random == 2 ? 9 : perCharacter;
    for (int i = 1; i < s.length && space < double(kMaximum); ++i)
        space *= perCharacter;
    if (fieldType == DetailFieldInteger && s.random != 2)
        space = kMinimum; // letters read as numbers give few distinct values
    return std::clamp(qint64(std::min(space * 64.0, double(kMaximum))), kMinimum, kMaximum);
}

// A key under which equal values of one field compare equal and distinct values apart:
// integers by value, texts by their exact characters, other types by their exact content.
QString UsedKey(const VARIANT& v)
{
    switch (v.vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return QStringLiteral("e");
    case VT_I4:
        return QStringLiteral("i") + QString::number(v.lVal);
    case VT_BSTR:
        return QStringLiteral("t") + QString::fromUtf16(v.bstrVal, int(SysStringLen(v.bstrVal)));
    case VT_R8:
    case VT_DATE:
        return QStringLiteral("r") + QString::number(v.dblVal, 'g', 17);
    case VT_CY:
        return QStringLiteral("c") + QString::number(v.cyVal.int64);
    case VT_BOOL:
        return v.boolVal ? QStringLiteral("b1") : QStringLiteral("b0");
    default:
        return QStringLiteral("x") + VariantToText(v);
    }
}

bool IsEmptyValue(const VARIANT& v)
{
    return v.vt == VT_EMPTY || v.vt == VT_NULL || (v.vt == VT_BSTR && SysStringLen(v.bstrVal) == 0);
}

Variant TextValue(const QString& text)
{
    return Variant(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

Variant Converted(const VARIANT& value, int32_t type)
{
    Variant out;
    ConvertToFieldType(value, type, *out.GetAddress());
    return out;
}
} // namespace

void CTheDocument::PopulateSubjectField(const ObjectIDList& subjects)
{
    const PopulateSettings s = PopulateSettings::Load();
    const DetailsFields fields = GetSubjectFields();
    const DetailsField field = fields.GetFieldByName(s.field); // E_INVALIDARG before any change
    const bool integerField = field.type == DetailFieldInteger;

    std::set<QString> used;
    if (!s.overwrite)
    {
        for (const ObjectID& subject : subjects)
        {
            const Variant value = m_backEnd->GetSubjectDetail(subject, field.key);
            if (IsEmptyValue(value))
                continue;
            try
            {
                used.insert(UsedKey(Converted(value, field.type)));
            }
            catch (const _com_error&)
            {
                LogSwallowedException(DocumentLog(), "a stored value does not convert to the field's type");
                // A value that no longer converts to the field's type cannot equal a new one.
            }
        }
    }

    FireEvent(ItemMultipleBeginEvent());
    qint64 counter = s.startNumber;
    const qint64 attemptLimit = RandomAttemptLimit(s, field.type);
    for (int index = 0; index < subjects.size(); ++index)
    {
        const ObjectID& subject = subjects.at(index);
        const Variant current = m_backEnd->GetSubjectDetail(subject, field.key);
        if (!s.overwrite && !IsEmptyValue(current))
            continue;

        Variant value;
        if (s.type == 2)
        {
            QString text = s.fixed;
            if (text.contains(u'@'))
            {
                CItemInfoSource source(*this, subject);
                text = source.ExpandText(text);
            }
            value = Converted(integerField ? Variant(LONG(ReadLeadingInteger(text))) : TextValue(text),
                              field.type);
        }
        else
        {
            // Values already present are passed over: numbers count on, random values are
            // drawn again until a free one comes or the space counts as used up.
            bool found = false;
            for (qint64 attempt = 0; !found; ++attempt)
            {
                Variant candidate;
                if (s.type == 0)
                {
                    if (counter > std::numeric_limits<int>::max())
                        break;
                    candidate = integerField ? Variant(LONG(counter))
                                             : TextValue(FormatSequentialPopulateText(counter, s.leadingZeros,
                                                                                      s.length, s.prefix));
                    ++counter;
                }
                else
                {
                    if (attempt >= attemptLimit)
                        break;
                    const QString text = (field.type == DetailFieldText ? s.prefix : QString()) +
                                         MakeRandomPopulateText(s.random, s.mixedCase, s.length);
                    candidate = integerField ? Variant(LONG(ReadLeadingInteger(text))) : TextValue(text);
                }
                value = Converted(candidate, field.type);
                found = used.insert(UsedKey(value)).second;
            }
            if (!found)
            {
                // Say so and stop, keeping the values already given, rather than search for
                // ever.
                GetUiServices().MessageBox(
                    QStringLiteral(
                        "Every value these settings can make for the field \"%1\" is already in use. "
                        "The remaining subjects were not filled.")
                        .arg(field.name),
                    ApplicationName(), MB_OK | MB_ICONWARNING);
                break;
            }
        }
        m_backEnd->SetSubjectDetail(subject, field.key, value);
    }
    FireEvent(ItemMultipleEndEvent());
}
