// Reading subject-details text files: byte-order marks, the 8-bit code page, line ends and the
// files that are refused.
#include "plenwick/exchange/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Splits each UTF-16 code unit into its low and high byte and writes them in the order asked for.
// The euro sign U+20AC becomes AC 20 when `little` is true and 20 AC otherwise. No byte-order mark
// is added; the test cases put it in front themselves.
QByteArray Utf16(const QString& text, bool little)
{
    QByteArray out;
    for (QChar c : text)
    {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out += little ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

// Writes four bytes for each code point. toUcs4 first joins surrogate pairs, so a character
// outside the basic plane gives one group of four and not two. Little order takes the lowest byte
// first (shifts 0, 8, 16, 24), big order the highest first.
QByteArray Utf32(const QString& text, bool little)
{
    QByteArray out;
    for (uint u : text.toUcs4())
        for (int i = 0; i < 4; ++i)
            out += char(little ? (u >> (8 * i)) & 0xFF : (u >> (8 * (3 - i))) & 0xFF);
    return out;
}

// Mixes a CR LF and a bare LF and ends without a line end, so the three entries of kLines also
// show that both line ends split and that an unfinished last line counts. The euro sign is not in
// Latin-1, which tells Windows-1252 from it.
const QString kText = QStringLiteral("Zoë,Müller\r\nÅsa,Ærø\n€uro,Ñandú");
const QStringList kLines = {QStringLiteral("Zoë,Müller"), QStringLiteral("Åsa,Ærø"),
                            QStringLiteral("€uro,Ñandú")};

struct Encoded
{
    const char* name;
    QByteArray bytes;
    TextEncoding encoding;
};

TEST(TextFile, EveryByteOrderMarkAndTheCodePageGiveTheSameLines)
{
    // The UTF-32 marks need an explicit length, because a literal would otherwise stop at its
    // first zero byte. The UTF-32LE mark starts with the same FF FE as the UTF-16LE mark, so both
    // cases pass only when the longer mark is told apart.
    const Encoded cases[] = {
        {"utf-8", QByteArray("\xEF\xBB\xBF") + kText.toUtf8(), TextEncoding::Utf8},
        {"utf-16le", QByteArray("\xFF\xFE") + Utf16(kText, true), TextEncoding::Utf16LE},
        {"utf-16be", QByteArray("\xFE\xFF") + Utf16(kText, false), TextEncoding::Utf16BE},
        {"utf-32le", QByteArray("\xFF\xFE\x00\x00", 4) + Utf32(kText, true), TextEncoding::Utf32LE},
        {"utf-32be", QByteArray("\x00\x00\xFE\xFF", 4) + Utf32(kText, false), TextEncoding::Utf32BE},
        // Windows-1252: ë E8... written byte by byte, € is 0x80.
        {"cp-1252", QByteArray("Zo\xEB,M\xFCller\r\n\xC5sa,\xC6r\xF8\n\x80uro,\xD1\x61nd\xFA"),
         TextEncoding::Ansi},
    };
    for (const Encoded& c : cases)
    {
        TextLines lines;
        QString error;
        ASSERT_TRUE(DecodeTextLines(c.bytes, lines, error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(lines.encoding, c.encoding) << c.name;
        EXPECT_EQ(lines.lines, kLines) << c.name;
    }
}

TEST(TextFile, RefusesWhatIsNotText)
{
    struct Bad
    {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    // The literals are split after a mark because a hex escape would otherwise swallow the letters
    // "ab" behind it. C3 28 fails since 28 is no continuation byte, five bytes leave half a code
    // unit after the mark, and 00 D8 is the high surrogate D800 followed by a plain "a".
    const Bad cases[] = {
        {"NUL bytes without a mark", QByteArray("ab\0cd\r\n", 7), "not a text file"},
        {"UTF-8 mark, invalid sequence",
         QByteArray("\xEF\xBB\xBF"
                    "ab\xC3\x28"),
         "not valid UTF-8"},
        {"UTF-16 mark, odd length",
         QByteArray("\xFF\xFE"
                    "a\0b",
                    5),
         "not valid UTF-16LE"},
        {"UTF-16 mark, lone surrogate",
         QByteArray("\xFF\xFE"
                    "\x00\xD8"
                    "a\0",
                    6),
         "not valid UTF-16LE"},
    };
    for (const Bad& c : cases)
    {
        TextLines lines;
        QString error;
        EXPECT_FALSE(DecodeTextLines(c.bytes, lines, error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.name << ": " << error.toStdString();
    }
}

TEST(TextFile, ALineLongerThanTheLimitIsRefusedWithItsNumber)
{
    TextLimits limits;
    limits.maxLineChars = 10;
    TextLines lines;
    QString error;
    // Ten characters are exactly the limit, and the CR LF after them is not counted. The second
    // text has eleven on its second line, and the message has to count lines from 1.
    EXPECT_TRUE(DecodeTextLines("0123456789\r\nshort", lines, error, limits));
    EXPECT_FALSE(DecodeTextLines("short\n01234567890\n", lines, error, limits));
    EXPECT_TRUE(error.contains(QLatin1String("line 2"))) << error.toStdString();
}

TEST(TextFile, UnreadableMissingAndHugeFilesGiveAMessageNamingTheFile)
{
    QTemporaryDir dir;
    TextLines lines;
    QString error;
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    EXPECT_FALSE(ReadTextFileLines(missing, lines, error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();

    // A 2 GB file (sparse: it takes no room on the disk) is refused before it is read.
    const QString huge = dir.filePath(QStringLiteral("huge.txt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The qint64 cast comes before the shift, as 2 << 30 does not fit a 32-bit int. The inner
        // block closes the file before it is read.
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }
    EXPECT_FALSE(ReadTextFileLines(huge, lines, error));
    EXPECT_TRUE(error.contains(QLatin1String("larger than"))) << error.toStdString();

    // A folder cannot be read as a file, whatever rights the test runs with.
    const QString folder = dir.filePath(QStringLiteral("roster.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(ReadTextFileLines(folder, lines, error));
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
}

TEST(TextFile, ExportEncodingUsesTheCodePageOrUtf8)
{
    // The expected bytes hold no byte-order mark in either case. The euro sign is the single byte
    // 80 in the code page and the three bytes E2 82 AC in UTF-8.
    EXPECT_EQ(EncodeExportText(QStringLiteral("Zoë€"), false), QByteArray("Zo\xEB\x80"));
    EXPECT_EQ(EncodeExportText(QStringLiteral("Zoë€"), true), QByteArray("Zo\xC3\xAB\xE2\x82\xAC"));
}
} // namespace
