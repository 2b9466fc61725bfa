// The line readers of the subjects text import, the row kinds and the merge of detail values.
#include "plenwick/exchange/ImportRecord.h"

#include "platform/com/ComError.h"
#include "plenwick/details/values/DetailNames.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/DetailsViews.h"
#include "shared/foundation/TextFunctions.h"

namespace
{
// Splits one line of a subjects text file into a record, tells what kind of row it is and merges
// its details into existing ones. The delimited and fixed readers differ only in the function that
// cuts a column's text; ParseRecord does the rest for both, including conversion to the field
// types. SplitDelimitedLine and EndsInOpenQuote walk a line by the same quoting rule and must
// change together. Parsing keeps no state between lines.
const QChar kQuote = QLatin1Char('"');

/// The record's columns from a cut function.
template <typename Cut>
DetailsImportRecord ParseRecord(const DetailsImportSettings& s, const DetailsFields& fields, bool fixed,
                                Cut cut)
{
    DetailsImportRecord r;
    r.unique = cut(s.fieldItem);
    r.image = cut(s.fieldImage);
    r.folder = cut(s.fieldFolder);
    r.family = cut(s.fieldFamily);
    r.label = cut(s.fieldLabel);
    r.pose = cut(s.fieldPose);
    r.primary = cut(s.fieldPrimary);
    r.cropping = cut(s.fieldCropping);
    r.corrections = cut(s.fieldCorrections);
    r.mask = cut(s.fieldMask);
    r.background = cut(s.fieldBackground);
    r.chromakey = cut(s.fieldChromakey);
    r.chromaProtect = cut(s.fieldChromaProtect);
    r.retouch = cut(s.fieldRetouch);
    // A setting of 0 turns the replacement off. With 124, the character '|', the text "a|b"
    // becomes "a" and "b" on two lines.
    const QChar lineBreak(char16_t(s.fieldLineBreak));
    for (int i = 0, n = fields.GetCount(); i < n; ++i)
    {
        const DetailsField& field = fields.GetAt(i);
        // Places are looked up by the field's name, whereas the value is stored under its key.
        const ImportColumn place = s.fieldMapItem.Lookup(field.name);
        // A one-character fixed field (From = To) is read as well.
        const bool placed =
            fixed ? place.from > 0 && place.to > 0 && place.from <= place.to : place.field > 0;
        if (!placed)
            continue;
        QString text = cut(place);
        if (s.fieldLineBreak != 0)
            text.replace(lineBreak, QStringLiteral("\r\n"));
        Variant value;
        if (!text.isEmpty())
        {
            const Variant source(text.toStdU16String());
            try
            {
                ConvertToFieldType(source, field.type, value);
            }
            catch (const _com_error&)
            {
                // Conversion failures leave as ImportValueError, which names the field and carries
                // the text as it stands after line break replacement.
                throw ImportValueError{field.name, text};
            }
        }
        // A placed but blank column hands over an empty value, while a field without a place is
        // skipped above.
        r.values.SetValue(field.key, value);
    }
    return r;
}

// A missing value and a stored VT_EMPTY both count as blank, so the merge treats unplaced fields
// and blank columns alike.
bool IsEmptyValue(const DetailsValues& values, const QString& key)
{
    return !values.HasValue(key) || values.GetValue(key).vt == VT_EMPTY;
}
} // namespace

// With a comma as delimiter, a,"b,c",d gives the three fields a, b,c and d, because the comma
// inside the marks is not followed by the search for a delimiter.
QStringList SplitDelimitedLine(const QString& line, QChar delimiter)
{
    QStringList fields;
    const int size = line.size();
    const QChar* c = line.constData();
    int pos = 0;
    while (pos < size)
    {
        if (c[pos] == kQuote)
        {
            int close = -1;
            // A closing mark needs the delimiter right behind it, so a mark at the very end of the
            // line is not found here and falls to the branch for the last field.
            for (int i = pos + 1; i + 1 < size; ++i)
                if (c[i] == kQuote && c[i + 1] == delimiter)
                {
                    close = i;
                    break;
                }
            QString field;
            if (close >= 0)
            {
                field = line.mid(pos + 1, close - pos - 1);
                pos = close + 2;
            }
            else
            {
                const int last = line.lastIndexOf(kQuote);
                // When the opening mark is the only one left, last equals pos and the whole
                // remainder becomes the field.
                field = last > pos ? line.mid(pos + 1, last - pos - 1) : line.mid(pos + 1);
                pos = size;
            }
            // Pairs are reduced only after the field is cut, since the search above works on
            // positions in the raw line. "5"" lens" becomes 5" lens.
            field.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            fields.append(field);
            continue;
        }
        const int at = line.indexOf(delimiter, pos);
        if (at < 0)
        {
            fields.append(line.mid(pos));
            pos = size;
        }
        else
        {
            fields.append(line.mid(pos, at - pos));
            pos = at + 1;
        }
    }
    return fields;
}

bool EndsInOpenQuote(const QString& line, QChar delimiter)
{
    const int size = line.size();
    const QChar* c = line.constData();
    int pos = 0;
    while (pos < size)
    {
        if (c[pos] != kQuote)
        {
            const int at = line.indexOf(delimiter, pos);
            if (at < 0)
                return false;
            pos = at + 1;
            continue;
        }
        int close = -1;
        for (int i = pos + 1; i + 1 < size; ++i)
            if (c[i] == kQuote && c[i + 1] == delimiter)
            {
                close = i;
                break;
            }
        if (close >= 0)
        {
            pos = close + 2;
            continue;
        }
        // The last field is quoted: it is closed when an odd number of marks follows the
        // opening one (pairs stand for one mark each, the last one closes).
        int marks = 0;
        for (int i = pos + 1; i < size; ++i)
            if (c[i] == kQuote)
                ++marks;
        // "a""b" has three marks after the opening one and is closed; "a has none and is open.
        return marks % 2 == 0;
    }
    return false;
}

QString CutFixedColumn(const QString& line, const ImportColumn& place)
{
    if (place.from == 0 || place.to == 0)
        return QString();
    const int size = line.size();
    int start = place.from - 1;
    if (start < 0)
        start = 0;
    if (start > size)
        start = size;
    // From is 1-based and To inclusive, so From 3 and To 5 become start 2 and end 5, which cuts
    // "cde" from "abcdefg". A To below From, or a column past the end of a short line, gives empty
    // text.
    int end = place.to;
    if (end < start)
        end = start;
    if (end > size)
        end = size;
    return TrimSpaces(line.mid(start, end - start));
}

DetailsImportRecord ParseDelimitedImportLine(const QString& line, const DetailsImportSettings& settings,
                                             const DetailsFields& subjectFields)
{
    const QStringList fields = SplitDelimitedLine(line, settings.Delimiter());
    return ParseRecord(settings, subjectFields, false,
                       [&](const ImportColumn& place) {
                           // Field numbers start at 1. A row with too few fields, or whose
                           // trailing empty field was not added by the splitter, gives empty text
                           // here instead of an index out of range.
                           return place.field >= 1 && place.field <= fields.size() ? fields[place.field - 1]
                                                                                   : QString();
                       });
}

DetailsImportRecord ParseFixedImportLine(const QString& line, const DetailsImportSettings& settings,
                                         const DetailsFields& subjectFields)
{
    return ParseRecord(settings, subjectFields, true,
                       [&](const ImportColumn& place) { return CutFixedColumn(line, place); });
}

QString ImportRowName(const DetailsFields& subjectFields, const DetailsValues& values)
{
    const FieldsView fields(subjectFields);
    const ValuesView view(values);
    // Nothing is put between the names, so a row whose last name is "Folder" and whose first name
    // is blank still matches a kind word exactly.
    return GetLastName(fields, view) + GetFirstName(fields, view);
}

// The whole name has to match, in any case: "FOLDER" is a board, but "Folder 2" is an ordinary
// subject.
ImportRowKind ImportRowKindOf(const QString& name)
{
    struct Name
    {
        const char* text;
        ImportRowKind kind;
    };
    static const Name names[] = {
        {"[board]", ImportRowKind::Board},
        {"folder", ImportRowKind::Board},
        {"slate", ImportRowKind::Board},
        {"99", ImportRowKind::Board},
        {"[family]", ImportRowKind::Family},
        {"family", ImportRowKind::Family},
        {"[miscellaneous]", ImportRowKind::Miscellaneous},
        {"blink", ImportRowKind::Miscellaneous},
        {"[group]", ImportRowKind::Group},
        {"group", ImportRowKind::Group},
    };
    for (const Name& n : names)
        if (name.compare(QLatin1String(n.text), Qt::CaseInsensitive) == 0)
            return n.kind;
    return ImportRowKind::Subject;
}

bool MergeImportedDetails(int mode, const DetailsFields& subjectFields, DetailsValues& existing,
                          const DetailsValues& imported)
{
    switch (mode)
    {
    // Mode 0 takes the imported values only when there are none yet; one existing value is enough
    // to leave them all alone.
    case 0:
        if (!existing.IsEmpty())
            return false;
        existing = imported;
        return true;
    case 1:
        existing = imported;
        return true;
    case 2:
    case 3:
    {
        bool changed = false;
        for (int i = 0, n = subjectFields.GetCount(); i < n; ++i)
        {
            // If a field holds 5 and the row brings 6, mode 2 keeps 5 and mode 3 stores 6. A blank
            // in the row erases nothing in either mode, unlike mode 1, which replaces the whole
            // set.
            const QString& key = subjectFields.GetAt(i).key;
            if (IsEmptyValue(imported, key))
                continue;
            if (mode == 3 || IsEmptyValue(existing, key))
            {
                existing.SetValue(key, imported.GetValue(key));
                changed = true;
            }
        }
        return changed;
    }
    default:
        return false;
    }
}
