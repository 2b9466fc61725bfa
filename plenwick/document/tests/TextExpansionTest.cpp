// Field-reference expansion and the number-first sort text.
#include "plenwick/document/TextExpansion.h"
#include "plenwick/document/InfoSource.h"
#include "plenwick/document/SortText.h"

#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <QMap>

namespace
{
// Answers from a table and writes every question as "source|name|flags" into a log.
class TableSource : public CInfoSource
{
public:
    // The result is changed only when the question is answered, so an unknown name leaves the
    // caller's value as it was.
    bool GetValue(const QString* source, const QString& name, int flags, VARIANT& result, int mode) override
    {
        // A missing source is logged as "-" and an empty one as nothing, which keeps "@date" and
        // "@:date" apart in the expected logs.
        asked.append((source ? *source : QStringLiteral("-")) + u'|' + name + u'|' + QString::number(flags));
        EXPECT_EQ(mode, 0);
        if (name == "count")
        {
            // This is the one answer that is not text. The case "n=@count" expects it to add
            // nothing to the expanded string.
            Variant number(LONG(4));
            // The old content is released first, because the assignment below overwrites the
            // result with a value whose ownership Detach has just given up.
            VariantClear(&result);
            result = number.Detach();
            return true;
        }
        // An empty source still puts the colon in front, so "@:date" looks up ":date", while a
        // missing source looks up the bare name.
        const QString key = source ? *source + u':' + name : name;
        if (!answers.contains(key))
            return false;
        Variant text(answers.value(key).toStdU16String());
        VariantClear(&result);
        result = text.Detach();
        return true;
    }
    QMap<QString, QString> answers{{"name", "Anna"},      {"key", "K1"},         {"first name", "Ann"},
                                   {"nick", "Annie"},     {"folder:name", "3A"}, {":date", "today"},
                                   {"folder:Room", "12"}, {"open", "rest"}};
    QStringList asked;
};
} // namespace

// Each case checks the expanded text and the exact questions asked, in order. In the flags, 1
// stands for a name in quotes or angle brackets and 2 for a leading "?", so "@?<nick>" asks with
// 3. An unanswered reference leaves nothing behind, a doubled "@" gives one, and an empty name
// asks nothing.
TEST(TextExpansion, ExpandsReferencesAndKeepsTheRest)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* expected;
        QStringList asked;
    };
    const Case cases[] = {
        {u"a@@b", u"a@b", {}},
        {u"ab@", u"ab", {}},
        {u"@name @key!", u"Anna K1!", {"-|name|0", "-|key|0"}},
        {u"@name~@key", u"Anna~K1", {"-|name|0", "-|key|0"}},
        {u"@\"first name\"x", u"Annx", {"-|first name|1"}},
        {u"@?<nick>!", u"Annie!", {"-|nick|3"}},
        {u"@<first name>", u"Ann", {"-|first name|1"}},
        {u"@?nick", u"Annie", {"-|nick|2"}},
        {u"[@folder:name!", u"[3A!", {"folder|name|0"}},
        {u"@name, @key", u"Anna, K1", {"-|name|0", "-|key|0"}}, // the terminators stay in the text
        {u"@name#@key$@name%@key^@name&@key(@name)",
         u"Anna#K1$Anna%K1^Anna&K1(Anna)",
         {"-|name|0", "-|key|0", "-|name|0", "-|key|0", "-|name|0", "-|key|0", "-|name|0"}},
        {u"@name[@key]@name{@key}@name\\@key|@name;",
         u"Anna[K1]Anna{K1}Anna\\K1|Anna;",
         {"-|name|0", "-|key|0", "-|name|0", "-|key|0", "-|name|0", "-|key|0", "-|name|0"}},
        {u"@name.@key<@name>@key?@name/@key+@name\r@key\n",
         u"Anna.K1<Anna>K1?Anna/K1+Anna\rK1\n",
         {"-|name|0", "-|key|0", "-|name|0", "-|key|0", "-|name|0", "-|key|0", "-|name|0", "-|key|0"}},
        {u"@first-name_x\"", u"", {"-|first-name_x\"|0"}}, // "-", "_" and a quote do not end a name
        {u"@folder:?\"Room\"", u"12", {"folder|Room|3"}},
        {u"@:date", u"today", {"|date|0"}},
        {u"@name:", u"Anna", {"-|name|0"}},
        {u"@\"open", u"rest", {"-|open|1"}},
        {u"x @unknown y", u"x  y", {"-|unknown|0"}},
        {u"n=@count", u"n=", {"-|count|0"}},
        {u"@ @\"\"", u" ", {}},
    };
    for (const Case& c : cases)
    {
        // A new source for each case keeps the questions of earlier cases out of the log.
        TableSource source;
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(source.ExpandText(text).toStdString(), QString::fromUtf16(c.expected).toStdString());
        EXPECT_EQ(source.asked, c.asked);
    }
}

// The parser is called with the position already past the "@", which is why the text starts with
// the question mark.
TEST(TextExpansion, ParseFieldReferenceLeavesThePositionAfterTheReference)
{
    const QString text = "?<a b>:c";
    int position = 0;
    const FieldReference first = ParseFieldReference(text, position);
    EXPECT_EQ(first.name, "a b");
    EXPECT_TRUE(first.optional);
    EXPECT_TRUE(first.delimited);
    // The reference takes up indexes 0 to 5, from "?" to ">", so the position now stands on the
    // colon at 6.
    EXPECT_EQ(position, 6);
    // The parser does not step over what follows a closed bracket, so the caller skips the colon
    // itself before reading the next reference.
    ++position;
    const FieldReference second = ParseFieldReference(text, position);
    EXPECT_EQ(second.name, "c");
    EXPECT_FALSE(second.optional || second.delimited);
    EXPECT_EQ(position, text.size());
}

// The sort text is a prefix and the three parts, joined by slashes. Padding with spaces makes
// plain character order follow the numbers: 7 with nine spaces sorts before 10 with eight. A text
// without a leading digit gets "?", an empty one "_", and a number too large for 32 bits is held
// at 2147483647. The original text stays in its part, so "007" keeps its zeros.
TEST(SortText, LeadingNumbersAreRightAlignedInTenCharacters)
{
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"", "Anna Berg", "K1", "_//Anna Berg/K1"},
        {"Anna", "", "", "?/Anna//"},
        {"7b", "", "", "         7/7b//"},
        {"007", "x", "y", "         7/007/x/y"},
        {"1234567890", "", "", "1234567890/1234567890//"},
        {"99999999999 big", "", "", "2147483647/99999999999 big//"},
        {" 5", "", "", "?/ 5//"},
    };
    for (const auto& [text, second, third, expected] : cases)
        EXPECT_EQ(MakeSortText(text, second, third).toStdString(), expected) << text;
}
