// The facade's display, list and sort texts of subjects, families and folders, and the
// "field%value" texts that set one detail value.
#include "plenwick/document/TheDocument.h"

#include "plenwick/details/values/DetailNames.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/details/values/DetailsText.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/ObjectInfoSources.h"
#include "plenwick/document/SortText.h"

namespace
{
// Produces the display, list and sort texts of subjects, families and folders from the tag set's
// formats, and applies "field%value" texts to them. The three constants index the tag set. An
// object that does not exist gives an empty text; otherwise a non-empty format is expanded, and an
// empty one falls back: list text to display text, sort text to the sort field's value, display
// text to a fixed form or the folder's name. Setting goes through the Parse method of the same
// kind, which finds the field's key, and then stores the value.
constexpr int kIdentifyingPart = 1;
constexpr int kListPart = 2;
constexpr int kSortPart = 3;
const QString kFixedListForm = QStringLiteral("@<>[, ]");
// A key that stands for the subject's height, which is set by its own method rather than as a
// detail. ParseFieldText hands it out and SetSubjectFieldText compares against it, so both must
// use this constant.
const QString kHeightPseudoField = QStringLiteral("{height}");

QString FormatName(const QString& format, const DetailsFields& fields, const DetailsValues& values,
                   const QString& name, const QString& key)
{
    return ExpandDetailsText(format, FieldsView(fields), ValuesView(values), name, key);
}

QString SortFieldText(const DetailsFields& fields, const std::function<Variant(const QString&)>& value)
{
    // Without a sort field the key is empty, and `value` is not called.
    const QString key = GetSortFieldName(FieldsView(fields));
    return key.isEmpty() ? QString() : VariantToText(value(key));
}

// The two forms of a sort text from the object's own text.
QString SortTextOf(const QString& text, bool full, const std::function<QString()>& displayName,
                   const std::function<QString()>& key)
{
    // The full form keeps an empty text empty, so it gets the "_" prefix, and appends display name
    // and key to tell equal texts apart. The short form puts the display name in place of an empty
    // text. The callbacks put off expanding the display name until it is needed.
    if (full)
        return MakeSortText(text, displayName(), key());
    return MakeSortText(text.isEmpty() ? displayName() : text, QString(), QString());
}

// _wtoi: leading blanks, an optional sign, the leading digits; anything else gives 0.
int LeadingInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    // The loop stops once the value passes INT32_MAX, so it cannot overflow: "99999999999" stops
    // at 9999999999, which is then cut to 2147483647.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value <= INT32_MAX)
        value = value * 10 + (text[i++].unicode() - u'0');
    value = std::min<long long>(value, INT32_MAX);
    return static_cast<int>(negative ? -value : value);
}

// "name%value": the field of that name, else the field of that 1-based number.
ParsedFieldText ParseFieldText(const QString& text, const DetailsFields& fields, bool heightField)
{
    // The first "%" is the cut, so later ones belong to the value: "2%50%" gives the name "2" and
    // the value "50%". Without a "%" the whole text is the name and the value is empty.
    const int cut = text.indexOf(u'%');
    const QString name = cut < 0 ? text : text.left(cut);
    ParsedFieldText parsed;
    if (name.isEmpty())
        return parsed;
    parsed.value = Variant((cut < 0 ? QString() : text.mid(cut + 1)).toStdU16String());
    // Names go first: a field named "3" wins over the third field, and a real field named "height"
    // over the height pseudo-field.
    if (fields.HasFieldName(name))
    {
        parsed.key = fields.GetFieldByName(name).key;
        return parsed;
    }
    if (heightField && name.compare(QLatin1String("height"), Qt::CaseInsensitive) == 0)
    {
        parsed.key = kHeightPseudoField;
        return parsed;
    }
    const int number = LeadingInteger(name);
    // A name that is no number gives 0 and fails here, which also drops the value already parsed.
    // "2abc" counts as 2 and takes the field at index 1.
    if (number < 1 || number > fields.GetCount())
        return ParsedFieldText();
    parsed.key = fields.GetAt(number - 1).key;
    return parsed;
}
} // namespace

// ---- subjects

QString CTheDocument::GetSubjectDisplayName(const ObjectID& subject)
{
    if (!SubjectExists(subject))
        return QString();
    const QString format = GetSubjectTagSet()[kIdentifyingPart].text;
    if (!format.isEmpty())
        return CItemInfoSource(*this, subject).ExpandText(format);
    // Subjects pass no name to the fixed form, unlike families, which pass theirs.
    return FormatName(kFixedListForm, GetSubjectFields(), GetSubjectDetails(subject), QString(),
                      GetSubjectKey(subject));
}

QString CTheDocument::GetSubjectListText(const ObjectID& subject, const ObjectID& context)
{
    if (!SubjectExists(subject))
        return QString();
    const QString format = GetSubjectTagSet()[kListPart].text;
    // `context` is used just for the list format; the fallback below gives the same text whatever
    // the context.
    if (!format.isEmpty())
        return CItemInfoSource(*this, subject, context).ExpandText(format);
    return GetSubjectDisplayName(subject);
}

QString CTheDocument::GetSubjectSortText(const ObjectID& subject, bool full)
{
    if (!SubjectExists(subject))
        return QString();
    const QString format = GetSubjectTagSet()[kSortPart].text;
    const QString text = !format.isEmpty() ? CItemInfoSource(*this, subject).ExpandText(format)
                                           : SortFieldText(GetSubjectFields(), [&](const QString& key)
                                                           { return GetSubjectDetail(subject, key); });
    return SortTextOf(
        text, full, [&] { return GetSubjectDisplayName(subject); }, [&] { return GetSubjectKey(subject); });
}

ParsedFieldText CTheDocument::ParseSubjectFieldText(const QString& text) const
{
    return ParseFieldText(text, GetSubjectFields(), true);
}

void CTheDocument::SetSubjectFieldText(const ObjectID& subject, const QString& text)
{
    const ParsedFieldText parsed = ParseSubjectFieldText(text);
    // The height has to be caught before SetSubjectDetail, which would otherwise be given the
    // pseudo-field as a detail key.
    if (parsed.key == kHeightPseudoField)
        SetSubjectHeight(subject, QString::fromStdU16String(parsed.value.ToText()));
    else
        SetSubjectDetail(subject, parsed.key, parsed.value);
}

// ---- families

QString CTheDocument::GetFamilyDisplayName(const ObjectID& family)
{
    if (!FamilyExists(family))
        return QString();
    const QString format = GetFamilyTagSet()[kIdentifyingPart].text;
    if (!format.isEmpty())
        return CFamilyInfoSource(*this, family).ExpandText(format);
    return FormatName(kFixedListForm, GetFamilyFields(), GetFamilyDetails(family), GetFamilyName(family),
                      GetFamilyKey(family));
}

QString CTheDocument::GetFamilyListText(const ObjectID& family, const ObjectID& context)
{
    if (!FamilyExists(family))
        return QString();
    const QString format = GetFamilyTagSet()[kListPart].text;
    if (!format.isEmpty())
        return CFamilyInfoSource(*this, family, context).ExpandText(format);
    return GetFamilyDisplayName(family);
}

QString CTheDocument::GetFamilySortText(const ObjectID& family, bool full)
{
    if (!FamilyExists(family))
        return QString();
    const QString format = GetFamilyTagSet()[kSortPart].text;
    const QString text = !format.isEmpty() ? CFamilyInfoSource(*this, family).ExpandText(format)
                                           : SortFieldText(GetFamilyFields(), [&](const QString& key)
                                                           { return GetFamilyDetail(family, key); });
    return SortTextOf(
        text, full, [&] { return GetFamilyDisplayName(family); }, [&] { return GetFamilyKey(family); });
}

ParsedFieldText CTheDocument::ParseFamilyFieldText(const QString& text) const
{
    // With `heightField` false, "height" is an ordinary name here: unless a family field is called
    // so, it reads as number 0 and gives an empty result.
    return ParseFieldText(text, GetFamilyFields(), false);
}

void CTheDocument::SetFamilyFieldText(const ObjectID& family, const QString& text)
{
    const ParsedFieldText parsed = ParseFamilyFieldText(text);
    SetFamilyDetail(family, parsed.key, parsed.value);
}

// ---- folders

QString CTheDocument::GetFolderDisplayName(const ObjectID& folder)
{
    if (!FolderExists(folder))
        return QString();
    const QString format = GetFolderTagSet()[kIdentifyingPart].text;
    // Folders have no fixed form: without a format the plain folder name is the display text. A
    // format goes through FormatName with the folder's own fields and details, not through an info
    // source as for subjects and families.
    if (format.isEmpty())
        return GetFolderName(folder);
    return FormatName(format, GetFolderFields(), GetFolderDetails(folder), GetFolderName(folder),
                      GetFolderKey(folder));
}

QString CTheDocument::GetFolderListText(const ObjectID& folder, const ObjectID& context)
{
    if (!FolderExists(folder))
        return QString();
    const QString format = GetFolderTagSet()[kListPart].text;
    if (!format.isEmpty())
        return CFolderInfoSource(*this, folder, context).ExpandText(format);
    return GetFolderDisplayName(folder);
}

QString CTheDocument::GetFolderSortText(const ObjectID& folder, bool full)
{
    if (!FolderExists(folder))
        return QString();
    const QString format = GetFolderTagSet()[kSortPart].text;
    const QString text = !format.isEmpty() ? CFolderInfoSource(*this, folder).ExpandText(format)
                                           : SortFieldText(GetFolderFields(), [&](const QString& key)
                                                           { return GetFolderDetail(folder, key); });
    return SortTextOf(
        text, full, [&] { return GetFolderDisplayName(folder); }, [&] { return GetFolderKey(folder); });
}

ParsedFieldText CTheDocument::ParseFolderFieldText(const QString& text) const
{
    return ParseFieldText(text, GetFolderFields(), false);
}

void CTheDocument::SetFolderFieldText(const ObjectID& folder, const QString& text)
{
    const ParsedFieldText parsed = ParseFolderFieldText(text);
    SetFolderDetail(folder, parsed.key, parsed.value);
}
