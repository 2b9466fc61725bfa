// The line readers, the row kinds and the merge of imported detail values.
#include "plenwick/exchange/ImportRecord.h"

#include "plenwick/details/values/DetailValues.h"

#include <gtest/gtest.h>

namespace
{
// The caller chooses the key, so the tests can address values by fixed keys such as "kLast"
// without a lookup.
DetailsField Field(const char* name, const char* key, int32_t type, int32_t special = DetailSpecialNone)
{
    DetailsField f;
    f.name = QString::fromLatin1(name);
    f.key = QString::fromLatin1(key);
    f.type = type;
    f.specialCode = special;
    return f;
}

DetailsFields Fields()
{
    DetailsFields fields;
    fields.Add(Field("Last", "kLast", DetailFieldText, DetailSpecialLastName));
    fields.Add(Field("First", "kFirst", DetailFieldText, DetailSpecialFirstName));
    fields.Add(Field("Grade", "kGrade", DetailFieldInteger));
    fields.Add(Field("Sex", "kSex", DetailFieldText));
    return fields;
}

QString Text(const DetailsValues& values, const char* key)
{
    return values.HasValue(QLatin1String(key)) ? VariantToText(values.GetValue(QLatin1String(key)))
                                               : QStringLiteral("<none>");
}

TEST(DelimitedLine, FieldsAsTheReaderCutsThem)
{
    struct Case
    {
        const char* line;
        QChar delimiter;
        QStringList fields;
    };
    // A doubled quotation mark stands for one, and blanks around a field are kept. Text between a
    // closing quotation mark and the next delimiter is dropped. An empty field counts in the
    // middle, but a delimiter at the line end adds none: "a,,c," has three fields. With a
    // delimiter of 0 the whole line is one field.
    const Case cases[] = {
        {"\"a,b\",c", QLatin1Char(','), {"a,b", "c"}},
        {"\"a\"\"b\",c", QLatin1Char(','), {"a\"b", "c"}},
        {"a,,c,", QLatin1Char(','), {"a", "", "c"}},
        {" a , b", QLatin1Char(','), {" a ", " b"}},
        {"\"open,rest\" dropped", QLatin1Char(','), {"open,rest"}},
        {"x\t\"y\tz\"", QLatin1Char('\t'), {"x", "y\tz"}},
        {"one,field", QChar(0), {"one,field"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDelimitedLine(QString::fromUtf8(c.line), c.delimiter), c.fields) << c.line;
}

TEST(DelimitedLine, TellsAQuotationLeftOpenAtTheLineEnd)
{
    EXPECT_TRUE(EndsInOpenQuote(QStringLiteral("a,\"first line"), QLatin1Char(',')));
    // The marks around "hi" are two doubled pairs, which close nothing, so the quotation opened
    // before "say" is still open at the line end.
    EXPECT_TRUE(EndsInOpenQuote(QStringLiteral("a,\"say \"\"hi\"\""), QLatin1Char(',')));
    EXPECT_FALSE(EndsInOpenQuote(QStringLiteral("a,\"closed\""), QLatin1Char(',')));
    EXPECT_FALSE(EndsInOpenQuote(QStringLiteral("\"x,y\",z"), QLatin1Char(',')));
    EXPECT_FALSE(EndsInOpenQuote(QStringLiteral("plain"), QLatin1Char(',')));
}

TEST(FixedLine, ColumnsCutByFromAndTo)
{
    const QString line = QStringLiteral("ab cde");
    struct Case
    {
        int from, to;
        const char* text;
    };
    // Positions count from 1 and both ends belong to the column: in "ab cde", 4 to 6 is "cde" and
    // 5 to 5 is "d". An end past the line is cut back to it. A zero at either end, a start past
    // the line, or a start after the end gives an empty text.
    const Case cases[] = {{4, 6, "cde"}, {2, 4, "b c"}, {5, 5, "d"}, {0, 3, ""},
                          {3, 0, ""},    {5, 99, "de"}, {9, 12, ""}, {4, 2, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(CutFixedColumn(line, {c.from, c.to, 0}), QLatin1String(c.text)) << c.from << "-" << c.to;
}

TEST(FixedLine, AOneCharacterDetailFieldIsRead)
{
    DetailsImportSettings s;
    s.fileType = 0;
    // In the line below, "5A " fills positions 1 to 3, "Smith " 4 to 9, "F" 10 and " 7" 11 to 12.
    // The expected texts come without the padding blanks.
    s.fieldFolder = {1, 3, 0};
    s.fieldMapItem.Set(QStringLiteral("Last"), {4, 9, 0});
    // Equal start and end mean a column of one character, not one that is switched off.
    s.fieldMapItem.Set(QStringLiteral("Sex"), {10, 10, 0});
    s.fieldMapItem.Set(QStringLiteral("Grade"), {11, 12, 0});
    const DetailsImportRecord r = ParseFixedImportLine(QStringLiteral("5A Smith F 7"), s, Fields());
    EXPECT_EQ(r.folder, QStringLiteral("5A"));
    EXPECT_EQ(Text(r.values, "kLast"), QStringLiteral("Smith"));
    EXPECT_EQ(Text(r.values, "kSex"), QStringLiteral("F"));
    EXPECT_EQ(r.values.GetValue(QStringLiteral("kGrade")).vt, VT_I4);
    EXPECT_EQ(Text(r.values, "kGrade"), QStringLiteral("7"));
    EXPECT_EQ(Text(r.values, "kFirst"), QStringLiteral("<none>")) << "a field without an entry gets no value";
}

TEST(DelimitedLine, DetailValuesTakeTheirTypesAndLineBreaks)
{
    DetailsImportSettings s;
    s.fieldDelimiter = ';';
    s.fieldLineBreak = '|';
    // For delimited lines the third number picks the field, counted from 1, and the two positions
    // stay 0.
    s.fieldMapItem.Set(QStringLiteral("Last"), {0, 0, 1});
    s.fieldMapItem.Set(QStringLiteral("Grade"), {0, 0, 2});
    s.fieldMapItem.Set(QStringLiteral("First"), {0, 0, 7}); // past the last field
    const DetailsImportRecord r = ParseDelimitedImportLine(QStringLiteral("Two|Lines;12"), s, Fields());
    // The line break character set above turns into a carriage return and line feed inside the
    // value.
    EXPECT_EQ(Text(r.values, "kLast"), QStringLiteral("Two\r\nLines"));
    EXPECT_EQ(r.values.GetValue(QStringLiteral("kGrade")).vt, VT_I4);
    // A mapped field past the end of the line gets an entry with an empty value, whereas a field
    // without a mapping gets no entry.
    ASSERT_TRUE(r.values.HasValue(QStringLiteral("kFirst")));
    EXPECT_EQ(r.values.GetValue(QStringLiteral("kFirst")).vt, VT_EMPTY);

    // The exception is caught by hand because its contents are checked too: it carries the name of
    // the field, "Grade" and not the key "kGrade", and the refused text. ADD_FAILURE reports a
    // call that doesn't throw.
    try
    {
        ParseDelimitedImportLine(QStringLiteral("Smith;twelve"), s, Fields());
        ADD_FAILURE() << "a value that its field refuses";
    }
    catch (const ImportValueError& e)
    {
        EXPECT_EQ(e.field, QStringLiteral("Grade"));
        EXPECT_EQ(e.text, QStringLiteral("twelve"));
    }
}

TEST(RowKind, NamesOfBoardsFamiliesAndGroups)
{
    struct Case
    {
        const char* name;
        ImportRowKind kind;
    };
    // The special names appear with and without brackets and in differing case. Any other name,
    // like SmithJohn, and an empty one count as a subject.
    const Case cases[] = {{"[BOARD]", ImportRowKind::Board},
                          {"Slate", ImportRowKind::Board},
                          {"99", ImportRowKind::Board},
                          {"family", ImportRowKind::Family},
                          {"Blink", ImportRowKind::Miscellaneous},
                          {"[group]", ImportRowKind::Group},
                          {"SmithJohn", ImportRowKind::Subject},
                          {"", ImportRowKind::Subject}};
    for (const Case& c : cases)
        EXPECT_EQ(ImportRowKindOf(QLatin1String(c.name)), c.kind) << c.name;
    // The last and first name are joined with nothing between them, so a special name is found
    // even when it is split over both columns.
    DetailsValues values;
    values.SetValue(QStringLiteral("kLast"), Variant(u"[board"));
    values.SetValue(QStringLiteral("kFirst"), Variant(u"]"));
    EXPECT_EQ(ImportRowName(Fields(), values), QStringLiteral("[board]"));
}

TEST(MergeImportedDetails, TheFourModes)
{
    const DetailsFields fields = Fields();
    DetailsValues existing;
    existing.SetValue(QStringLiteral("kLast"), Variant(u"Old"));
    // This entry exists but is empty, which lets mode 2 show that it fills such a value.
    existing.SetValue(QStringLiteral("kFirst"), Variant());
    DetailsValues imported;
    imported.SetValue(QStringLiteral("kLast"), Variant(u"New"));
    imported.SetValue(QStringLiteral("kFirst"), Variant(u"Ann"));
    imported.SetValue(QStringLiteral("kSex"), Variant()); // empty: never counts

    struct Case
    {
        int mode;
        bool changed;
        const char* last;
        const char* first;
    };
    // Mode 0 leaves existing values alone, 1 and 3 bring in the new ones, 2 fills only what is
    // empty, so "Old" stays and "Ann" is added, and the unknown mode 4 changes nothing. Modes 1
    // and 3 look alike here; the empty import at the end shows that mode 1 replaces the whole set.
    const Case cases[] = {{0, false, "Old", ""},
                          {1, true, "New", "Ann"},
                          {2, true, "Old", "Ann"},
                          {3, true, "New", "Ann"},
                          {4, false, "Old", ""}};
    for (const Case& c : cases)
    {
        DetailsValues values = existing;
        // Each case must start from the same existing values, so the copy is detached before the
        // merge writes to it.
        values.Detach();
        EXPECT_EQ(MergeImportedDetails(c.mode, fields, values, imported), c.changed) << c.mode;
        EXPECT_EQ(Text(values, "kLast"), QLatin1String(c.last)) << c.mode;
        EXPECT_EQ(Text(values, "kFirst"), QLatin1String(c.first)) << c.mode;
    }
    DetailsValues none;
    // Mode 0 holds back only where the subject already has values; without them the same import is
    // taken in and reported as a change.
    EXPECT_TRUE(MergeImportedDetails(0, fields, none, imported)) << "a subject without values takes them";
    EXPECT_EQ(Text(none, "kLast"), QStringLiteral("New"));
    DetailsValues replaced = existing;
    replaced.Detach();
    EXPECT_TRUE(MergeImportedDetails(1, fields, replaced, DetailsValues()));
    EXPECT_TRUE(replaced.IsEmpty()) << "replace all takes an empty row as well";
}
} // namespace
