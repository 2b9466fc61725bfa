// The identification texts parsed from EXIF texts and file names, and the number in a name.
#include "plenwick/images/import/ImportIdentification.h"

#include <gtest/gtest.h>

// Feeds short literal texts to the identification parsers and compares the barcode, the extra
// tokens or the number they return. The two EXIF parsers run over tables of cases, where a failure
// prints the input text; the title and number functions are checked call by call. The tests share
// no state, so each can run alone.
TEST(IdentificationTest, UserCommentTokens)
{
    struct Case
    {
        const char* comment;
        const char* barcode;
        QStringList extra;
    };
    // Comma, semicolon and ampersand all separate tokens, and empty tokens vanish: "A;;;B" gives
    // "A" and "B". A blank before the first separator stays in the barcode ("12345 ").
    const Case cases[] = {
        {"12345, 678;9", "12345", {"678", "9"}},
        {"12345 , 678", "12345 ", {"678"}},
        {"  /%S1001&/%DGrade=5  ", "/%S1001", {"/%DGrade=5"}},
        {"\t\r\nA;;;B", "A", {"B"}},
        {",,,", "", {}},
        {"", "", {}},
    };
    for (const Case& c : cases)
    {
        QString barcode;
        QStringList extra;
        ParseUserComment(QString::fromLatin1(c.comment), barcode, &extra);
        EXPECT_EQ(barcode, QString::fromLatin1(c.barcode)) << c.comment;
        EXPECT_EQ(extra, c.extra) << c.comment;
    }
}

TEST(IdentificationTest, ImageDescriptionAuxiliaryEntry)
{
    struct Case
    {
        const char* description;
        bool found;
        const char* barcode;
        QStringList extra;
    };
    // The key matches in any case, and text in parentheses is cut off, so "(x)" leaves an empty
    // barcode.
    const Case cases[] = {
        {"Auxiliary=1234(class 5),77,88;", true, "1234", {"77", "88"}},
        {"Camera=X1; AUXILIARY=/%S1001,,/%DGrade=6", true, "/%S1001", {"/%DGrade=6"}},
        {"Other=1;Owner=2", false, "kept", {}},
        {"Auxiliary=(x)", true, "", {}},
        {"==;;Auxiliary", true, "", {}},
    };
    for (const Case& c : cases)
    {
        // Preset so that a text without the entry proves it leaves the barcode untouched.
        QString barcode = QStringLiteral("kept");
        QStringList extra;
        EXPECT_EQ(ParseImageDescription(QString::fromLatin1(c.description), barcode, &extra), c.found)
            << c.description;
        EXPECT_EQ(barcode, QString::fromLatin1(c.barcode)) << c.description;
        EXPECT_EQ(extra, c.extra) << c.description;
    }
}

TEST(IdentificationTest, TheLastParenthesesOfTheTitleAreTaken)
{
    EXPECT_EQ(IdentificationFromTitle(QStringLiteral("IMG_0001(4711)")), QStringLiteral("4711"));
    // The text's promise of the last parentheses, not the first "(".
    EXPECT_EQ(IdentificationFromTitle(QStringLiteral("Smith(Jr)(4711)")), QStringLiteral("4711"));
    // Without parentheses closing the title, or with nothing between them, the result is empty.
    EXPECT_EQ(IdentificationFromTitle(QStringLiteral("IMG_0001")), QString());
    EXPECT_EQ(IdentificationFromTitle(QStringLiteral("a(4711) copy")), QString());
    EXPECT_EQ(IdentificationFromTitle(QStringLiteral("()")), QString());
}

TEST(IdentificationTest, NumberInFileName)
{
    EXPECT_EQ(NumberInText(QStringLiteral("IMG_0012.jpg")), 12);
    EXPECT_EQ(NumberInText(QStringLiteral("scan.jpg")), 0);
    EXPECT_EQ(NumberInText(QStringLiteral("a10b20.jpg")), 10);
    // A number too large for int is capped at its maximum.
    EXPECT_EQ(NumberInText(QStringLiteral("x99999999999.jpg")), 2147483647);
}
