// Name parts and the special-field lookups.
#include "plenwick/details/values/DetailNames.h"

#include "plenwick/details/values/DetailValues.h"
#include "plenwick/details/values/ValuesLogInternal.h"

#include <QStringList>

#include <initializer_list>

namespace
{
// Compared with one whole word at a time, so a name with two of these in a row is handled by the
// repeated joining in SplitWholeName.
const char* const NamePrefixes[] = {"Mc", "Mac", "Le", "La", "Van", "Der"};

bool IsNamePrefix(const QString& word)
{
    for (const char* prefix : NamePrefixes)
        if (word.compare(QLatin1String(prefix), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A key without a value and a value with empty text both give "", so callers can't tell them
// apart.
QString ValueText(const DetailValuesView& values, const QString& key)
{
    const VARIANT* v = values.Find(key);
    return v ? VariantToText(*v) : QString();
}

enum class Part
{
    First,
    Middle,
    Last
};

// True means the whole name could be split, not that the part has text: "Ann Smith" gives true
// with an empty middle name. The locals start empty because SplitWholeName appends to `middle`.
bool SplitPart(const QString& whole, Part part, QString& result)
{
    QString first, middle, last;
    if (!SplitWholeName(whole, first, middle, last))
        return false;
    result = part == Part::First ? first : part == Part::Last ? last : middle;
    return true;
}

// The first source that applies decides, even when its text is empty. Exceptions from the lookups
// pass to the caller, unlike in KeyOf.
QString GetNamePart(const DetailFieldsView& fields, const DetailValuesView& values, Part part, int32_t code,
                    std::initializer_list<const char*> names)
{
    DetailFieldInfo field;
    if (fields.FindSpecial(code, field))
        return ValueText(values, field.key);
    QString result;
    // A whole name of one word can't be split, so the search goes on to the named fields.
    if (fields.FindSpecial(1, field) && SplitPart(ValueText(values, field.key), part, result))
        return result;
    for (const char* name : names)
        if (fields.FindByName(QLatin1String(name), field))
            return ValueText(values, field.key);
    if (fields.FindByName(QStringLiteral("name"), field) &&
        SplitPart(ValueText(values, field.key), part, result))
        return result;
    return QString();
}

// The order of `names` is the order of preference.
QString KeyOf(const DetailFieldsView& fields, int32_t code, std::initializer_list<const char*> names)
{
    try
    {
        DetailFieldInfo field;
        if (fields.FindSpecial(code, field))
            return field.key;
        for (const char* name : names)
            if (fields.FindByName(QLatin1String(name), field))
                return field.key;
    }
    catch (...)
    {
        // A lookup that fails counts as no such field.
        LogSwallowedException(ValuesLog(), "a field lookup counts as no such field");
    }
    return QString();
}
} // namespace

bool SplitWholeName(const QString& whole, QString& first, QString& middle, QString& last)
{
    QStringList words = whole.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return false;
    // "Ludwig Van Der Berg" becomes "Ludwig", "Van", "Der Berg", then "Ludwig", "Van Der Berg".
    // The size check keeps a word for the first name, so "Van Berg" stays two words.
    while (words.size() > 2 && IsNamePrefix(words[words.size() - 2]))
    {
        words[words.size() - 2] += QLatin1Char(' ') + words.last();
        words.removeLast();
    }
    first = words.first();
    last = words.last();
    if (words.size() > 2)
        middle += words.mid(1, words.size() - 2).join(QLatin1Char(' '));
    return true;
}

QString GetFirstName(const DetailFieldsView& fields, const DetailValuesView& values)
{
    return GetNamePart(fields, values, Part::First, 2, {"firstname", "first name"});
}

QString GetLastName(const DetailFieldsView& fields, const DetailValuesView& values)
{
    return GetNamePart(fields, values, Part::Last, 3, {"lastname", "last name", "surname"});
}

// A two-word whole name answers "" here, and a field named "middlename" is then not tried.
QString GetMiddleName(const DetailFieldsView& fields, const DetailValuesView& values)
{
    return GetNamePart(fields, values, Part::Middle, 4, {"middlename", "middle name"});
}

QString GetUniqueFieldName(const DetailFieldsView& fields)
{
    return KeyOf(fields, 6, {"id", "unique"});
}

QString GetUniqueId(const DetailFieldsView& fields, const DetailValuesView& values)
{
    // An empty key stands for a missing field as well as a failed lookup.
    const QString key = GetUniqueFieldName(fields);
    return key.isEmpty() ? QString() : ValueText(values, key);
}

QString GetHeightFieldName(const DetailFieldsView& fields)
{
    return KeyOf(fields, 10, {"height"});
}

QString GetSortFieldName(const DetailFieldsView& fields)
{
    // With no names to try, KeyOf returns "" when the special code finds nothing.
    return KeyOf(fields, 11, {});
}
