// The text forms of the image columns: number runs, cropping, corrections, poses, hex and zlib
// data of the chroma-key columns, and the export's forms.
#include "plenwick/exchange/ImageColumns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(NumberRuns, RunsAreReadAsTheRuntimeReadsNumbers)
{
    EXPECT_EQ(ReadNumberRuns(QStringLiteral("X+12Y-3S100")), (std::vector<int>{12, -3, 100}));
    // A run takes in signs and digits alike, and its number is what can be read from its start:
    // "1-2" gives 1, while "--3" and the lone "+" give 0.
    EXPECT_EQ(ReadNumberRuns(QStringLiteral("1-2 --3 ab+")), (std::vector<int>{1, 0, 0}));
    // Numbers beyond the range of int stop at its ends instead of wrapping.
    EXPECT_EQ(ReadNumberRuns(QStringLiteral("99999999999 -99999999999")),
              (std::vector<int>{INT_MAX, INT_MIN}));
    EXPECT_TRUE(ReadNumberRuns(QStringLiteral("none")).empty());
}

TEST(CroppingColumn, FormsThatGiveTheSameCrop)
{
    for (const char* text : {"X+12Y-3S100", "+12/-3/100", "12 -3 100", "X+12/Y-3/S100"})
    {
        const CropScale crop = CropFromText(QLatin1String(text));
        // The text holds percentages, and the vertical offset changes its sign on the way in: 12,
        // -3 and 100 become 0.12, 0.03 and 1.0.
        EXPECT_DOUBLE_EQ(crop.x, 0.12) << text;
        EXPECT_DOUBLE_EQ(crop.y, 0.03) << text;
        EXPECT_DOUBLE_EQ(crop.scale, 1.0) << text;
    }
    // A missing third number leaves the scale at 1.0.
    EXPECT_DOUBLE_EQ(CropFromText(QStringLiteral("+12/-3")).scale, 1.0);
    // 1000 percent would be a scale of 10, but the result is held at 5.0.
    EXPECT_DOUBLE_EQ(CropFromText(QStringLiteral("0/0/1000")).scale, 5.0);
    // This number is read as INT_MIN, which has no positive counterpart in int, so changing its
    // sign must not be done in int. The expected result is the upper limit, 1.5.
    EXPECT_DOUBLE_EQ(CropFromText(QStringLiteral("0/-99999999999/100")).y, 1.5)
        << "the smallest int, clamped";
}

TEST(CorrectionsColumn, OrderAndClamping)
{
    // The text runs I, C, R, G, B, S, but the structure starts with R, G, B. So I+5 lands in the
    // fourth member and R-3 in the first.
    const ColorCorrect cc = CorrectionFromText(QStringLiteral("I+5C0R-3G0B0S0"));
    EXPECT_EQ(cc, (ColorCorrect{-3, 0, 0, 5, 0, 0}));
    // A lone number belongs to I, the first in the text, and 99 is held at 40; the others stay 0.
    EXPECT_EQ(CorrectionFromText(QStringLiteral("99")), (ColorCorrect{0, 0, 0, 40, 0, 0}));
}

TEST(PoseColumn, PartsAreTrimmedAndEmptyOnesLeftOut)
{
    EXPECT_EQ(PosesFromText(QStringLiteral("Portrait; Profile;;")), (QStringList{"Portrait", "Profile"}));
    // Quotation marks protect a semicolon, so "a;b" stays one pose.
    EXPECT_EQ(PosesFromText(QStringLiteral("\"a;b\";c")), (QStringList{"a;b", "c"}));
}

TEST(HexColumns, BothCasesDecodeAndOtherCharactersGiveNothing)
{
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(DecodeHex(QStringLiteral("00ff7Fa0")), QByteArray("\x00\xff\x7f\xa0", 4));
    EXPECT_EQ(DecodeHex(QStringLiteral("00FF7FA0")), QByteArray("\x00\xff\x7f\xa0", 4));
    // A character that is no hex digit and an odd number of digits both give empty data, not the
    // part that could be decoded.
    EXPECT_TRUE(DecodeHex(QStringLiteral("0g")).isEmpty());
    EXPECT_TRUE(DecodeHex(QStringLiteral("abc")).isEmpty());
    EXPECT_EQ(EncodeHex(QByteArray("\x01\xab", 2)), QStringLiteral("01ab"));
}

TEST(ChromaKeyColumn, ReadsWhatTheExportWritesInEitherCase)
{
    ChromaKey key;
    key.mode = 1;
    key.keyerSettings = "tolerance=12;spill=3";
    const QString written = FormatChromaKeyColumn(key);
    ASSERT_TRUE(written.startsWith(QLatin1String("pmt%")));
    EXPECT_EQ(written.mid(4), written.mid(4).toLower()) << "lower-case digits";
    EXPECT_EQ(ReadChromaKeyColumn(written), key.keyerSettings);
    // Only the digits after the four characters of "pmt%" are put in upper case; the prefix stays
    // as written.
    EXPECT_EQ(ReadChromaKeyColumn(QStringLiteral("pmt%") + written.mid(4).toUpper()), key.keyerSettings);
    // Two kinds of failure are kept apart: a wrong prefix, or nothing after it, gives no value at
    // all, while bad hex gives a value that is empty.
    EXPECT_FALSE(ReadChromaKeyColumn(QStringLiteral("pmt%")).has_value());
    EXPECT_FALSE(ReadChromaKeyColumn(QStringLiteral("xyz%00")).has_value());
    EXPECT_EQ(ReadChromaKeyColumn(QStringLiteral("pmt%zz")), QByteArray()) << "bad hex gives empty data";
    // With mode 0 the column stays empty although the key still holds settings.
    key.mode = 0;
    EXPECT_TRUE(FormatChromaKeyColumn(key).isEmpty());
}

TEST(ChromaKeyColumn, InflationIsBoundedToSixteenTimesTheInput)
{
    const QByteArray big(64 * 1024, 'a'); // packs to far less than 1/16 of its size
    const QByteArray packed = Deflate(big);
    // This guards the sample itself: 65536 bytes must pack to fewer than 4096, or the next check
    // would not reach the limit of sixteen times.
    ASSERT_LT(packed.size() * 16, big.size());
    // Data over the limit gives nothing, not a cut-off beginning.
    EXPECT_TRUE(InflateLimited(packed).isEmpty());
    const QByteArray small("a modest settings text that packs to about its own size");
    EXPECT_EQ(InflateLimited(Deflate(small)), small);
}

TEST(ChromaProtectColumn, BothSampleListsRoundTrip)
{
    ChromaKey key;
    key.firstSamples = {ChromaKeySample{{1, 10, 20, 30, 40}}, ChromaKeySample{{0, 1, 2, 3, 4}}};
    key.secondSamples = {ChromaKeySample{{1, 5, 6, 7, 8}}};
    const auto read = ReadChromaProtectColumn(FormatChromaProtectColumn(key));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->first, key.firstSamples);
    EXPECT_EQ(read->second, key.secondSamples);
    key.secondSamples.clear();
    const QString one = FormatChromaProtectColumn(key);
    // A percent sign after the prefix parts the two lists, so with an empty second list there must
    // be none.
    EXPECT_FALSE(one.mid(4).contains(QLatin1Char('%')));
    EXPECT_TRUE(ReadChromaProtectColumn(one)->second.empty());
    EXPECT_TRUE(FormatChromaProtectColumn(ChromaKey()).isEmpty());
}

TEST(ExportForms, CorrectionsAndCroppingInEachFormat)
{
    const ColorCorrect cc{0, 0, 0, 5, -3, 2};
    // The index is the format number. Only format 3 uses the delimiter passed in. In format 2 a
    // blank stands before a number without a sign, as in "-3 0", because nothing else would part
    // it from the one before.
    const char* corrections[] = {"I+5/C-3/R0/G0/B0/S+2", "I+5C-3R0G0B0S+2", "+5-3 0 0 0+2", "+5,-3,0,0,0,+2",
                                 "+5/-3/0/0/0/+2"};
    for (int f = 0; f <= 4; ++f)
        EXPECT_EQ(FormatCorrections(cc, f, QLatin1Char(',')), QLatin1String(corrections[f])) << f;
    CropScale crop;
    crop.x = 0.12;
    crop.y = 0.03;
    const char* croppings[] = {"X+12/Y-3/S100", "X+12Y-3S100", "+12-3 100", "+12,-3,100", "+12/-3/100"};
    for (int f = 0; f <= 4; ++f)
        EXPECT_EQ(FormatCropping(crop, f, QLatin1Char(',')), QLatin1String(croppings[f])) << f;
    crop.x = 0.29; // 0.29 * 100 is a rounding error below 29
    crop.y = -0.57;
    crop.scale = 1.15;
    // All three products fall just below a whole number, so cutting them off would give
    // +28/+56/114. The vertical offset changes its sign again, from -0.57 to +57.
    EXPECT_EQ(FormatCropping(crop, 4, QLatin1Char(',')), QStringLiteral("+29/+57/115"));
    crop.x = 0.001; // a tiny positive offset keeps its sign
    EXPECT_TRUE(FormatCropping(crop, 4, QLatin1Char(',')).startsWith(QLatin1String("+0/")));
    // Six empty corrections need five separators and three empty cropping values need two. Format
    // 2 has no separator, so its empty form is an empty text.
    EXPECT_EQ(EmptyCorrections(3, QLatin1Char(';')), QStringLiteral(";;;;;"));
    EXPECT_EQ(EmptyCorrections(0, QLatin1Char(';')), QStringLiteral("/////"));
    EXPECT_EQ(EmptyCropping(2, QLatin1Char(';')), QString());
    EXPECT_EQ(EmptyCropping(4, QLatin1Char(';')), QStringLiteral("//"));
}
} // namespace
