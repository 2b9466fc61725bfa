// The job's info-source values: date and time, file names, the job's details and graphics.
#include "plenwick/document/TheDocumentImpl.h"

#include "plenwick/details/values/DetailTokens.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/DocumentClockInternal.h"
#include "plenwick/document/DocumentLogInternal.h"

#include "platform/com/ComError.h"
#include "platform/com/Date.h"
#include "platform/engine/IGraphic.h"
#include "shared/foundation/LocaleFunctions.h"

namespace
{
// Modes of the info lookups: 0 asks for text, 1 for a graphic. Another number gets no answer from
// the lookups below.
constexpr int kTextMode = 0;
constexpr int kGraphicMode = 1;
// The bit of flags passed to GetGraphic as its quality: non-zero uses the full-graphics cache,
// zero the screen one. The detail lookup also tests flags as a whole, so setting this bit alone
// changes how a field name is resolved too.
constexpr int kGraphicFlag = 16;

// The result must already be a valid VARIANT, because VariantClear reads its type before freeing
// what it holds.
void SetText(VARIANT& result, const QString& text)
{
    // Built before the old value is cleared, so a failure here leaves the result as it was.
    Variant value(text.toStdU16String());
    VariantClear(&result);
    result = value.Detach();
}

// "date(-1)": the part before the first "(" and the whole number after it (0 when none).
QString BaseName(const QString& name, int& offset)
{
    offset = 0;
    const int open = name.indexOf(u'(');
    // A plain "date" comes back whole, with the offset 0.
    if (open < 0)
        return name;
    const QString rest = name.mid(open + 1);
    int i = 0;
    bool negative = false;
    if (i < rest.size() && (rest[i] == u'+' || rest[i] == u'-'))
        negative = rest[i++] == u'-';
    // Digits are taken while the value is below 100000000, so the largest result is 999999999 and
    // fits an int. The test for codes below 128 is needed because isDigit also accepts digits of
    // other scripts, for which subtracting '0' gives nonsense. With "time(+90)" the loop reads 9
    // and 90, stops at the bracket and gives 90; the closing bracket is not required.
    long long value = 0;
    while (i < rest.size() && rest[i].isDigit() && rest[i].unicode() < 128 && value < 100000000)
        value = value * 10 + (rest[i++].unicode() - u'0');
    offset = static_cast<int>(negative ? -value : value);
    return name.left(open);
}

// A local date and time as a date value for the user's date and time formats.
DateValue ToDateValue(const QDateTime& when)
{
    SYSTEMTIME parts;
    parts.wYear = static_cast<WORD>(when.date().year());
    parts.wMonth = static_cast<WORD>(when.date().month());
    parts.wDay = static_cast<WORD>(when.date().day());
    parts.wHour = static_cast<WORD>(when.time().hour());
    parts.wMinute = static_cast<WORD>(when.time().minute());
    parts.wSecond = static_cast<WORD>(when.time().second());
    DateValue value;
    // A date that cannot be converted is marked invalid in the status instead of raising an error.
    value.status = SystemTimeToVariantTime(&parts, &value.date) ? StatusValid : StatusInvalid;
    return value;
}

// Readies a graphic's display element for a template and puts it into the result: the
// element's flags cleared and the graphic's content key as its record. False without one.
bool DeliverGraphic(const GraphicValue& graphic, VARIANT& result)
{
    const ComPtr<jvxImage::IImage>& image = graphic.Element();
    if (graphic.IsEmpty() || !image)
        return false;
    ComCheck(image->SetFlags(0));
    // The key is optional: an element without the geometry interface is still delivered.
    if (const auto geometry = image.As<jvxImage::IElementGeometry>())
        ComCheck(geometry->SetGeometry(graphic.StoredKey().data()));
    Variant element(static_cast<IUnknown*>(image.Get()));
    VariantClear(&result);
    result = element.Detach();
    return true;
}

QString FileNamePart(const QString& path)
{
    // A missing separator gives -1, so a bare name is returned whole from position 0. For
    // "a/b\c.x" the cuts are 1 and 3, and the larger leaves "c.x".
    const int cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}
} // namespace

bool CTheDocumentImpl::GetGeneralInfoValue(const QString& name, VARIANT& result, int mode) const
{
    if (mode != kTextMode)
        return false;
    int offset = 0;
    const QString base = BaseName(name, offset);
    const QDateTime now = doc_clock::Now();
    if (base.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0)
    {
        // The offset counts days and may cross a month or year; the time is set to midnight.
        SetText(result, FormatShortDate(ToDateValue(QDateTime(now.date().addDays(offset), QTime(0, 0)))));
        return true;
    }
    if (base.compare(QLatin1String("time"), Qt::CaseInsensitive) == 0)
    {
        // Here the offset counts seconds, so "time(60)" is one minute ahead.
        SetText(result, FormatLocaleTime(ToDateValue(now.addSecs(offset))));
        return true;
    }
    return false;
}

bool CTheDocumentImpl::GetFileInfoValue(const QString& name, VARIANT& result, int mode) const
{
    if (mode != kTextMode)
        return false;
    const auto is = [&name](const char* text)
    { return name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0; };
    // A known name counts as answered even when its text is empty.
    if (is("filename") || is("jobfilename"))
        SetText(result, FileNamePart(GetPathName()));
    else if (is("jobname"))
        SetText(result, GetTitle());
    else if (is("pathfilename") || is("jobpathfilename"))
        SetText(result, GetPathName());
    else
        return false;
    return true;
}

bool CTheDocumentImpl::GetDetailInfoValue(const QString& name, int flags, const DetailsFields& fields,
                                          const DetailsValues& values, VARIANT& result, int mode)
{
    const FieldsView fieldsView(fields);
    const ValuesView valuesView(values);
    if (mode == kTextMode)
    {
        // Collected apart from the result, which therefore stays unchanged when the lookup throws
        // or reports an error.
        Variant text;
        try
        {
            GetTokenText(name, flags != 0, fieldsView, valuesView, std::nullopt, std::nullopt,
                         *text.GetAddress());
        }
        catch (...)
        {
            LogSwallowedException(DocumentLog(), "an info value did not convert");
            return false; // a value that does not convert is not answered
        }
        if (text.vt == VT_ERROR)
            return false;
        // An empty value still returns true but leaves the result alone, so the caller has to look
        // at the result as well.
        if (!text.IsEmpty())
        {
            VariantClear(&result);
            result = text.Detach();
        }
        return true;
    }
    if (mode != kGraphicMode)
        return false;
    // In graphic mode the field's value is not the picture but the name under which GetGraphic
    // looks for it.
    const FieldToken token = ResolveFieldToken(name, flags != 0, fieldsView);
    if (token.key.isEmpty())
        return false;
    const QString text = VariantToText(values.GetValue(token.key));
    if (text.isEmpty())
        return false;
    // Answered even when no graphic is found; the result is then left as it was.
    DeliverGraphic(GetGraphic(text, flags & kGraphicFlag), result);
    return true;
}

bool CTheDocumentImpl::GetInfoValue(const QString* source, const QString& name, int flags, VARIANT& result,
                                    int mode)
{
    if (source)
    {
        // A named source confines the search: an empty one or "*" means the general values only,
        // and an unknown one gets no answer.
        if (source->isEmpty() || *source == u'*')
            return GetGeneralInfoValue(name, result, mode);
        if (source->compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
            return GetFileInfoValue(name, result, mode);
        return false;
    }
    if (GetGeneralInfoValue(name, result, mode) || GetFileInfoValue(name, result, mode))
        return true;
    const DetailsValues values = GetFileDetails();
    // Starts empty so that a field without a value, or one whose graphic is not found, can be told
    // from a real answer and the search goes on.
    Variant answer;
    if (GetDetailInfoValue(name, flags, GetDetailsSetup().fileFields, values, answer, mode) &&
        !answer.IsEmpty())
    {
        VariantClear(&result);
        result = answer.Detach();
        return true;
    }
    // The last resort for graphics takes the name itself as the name of a picture file.
    return mode == kGraphicMode && DeliverGraphic(GetGraphic(name, flags & kGraphicFlag), result);
}
