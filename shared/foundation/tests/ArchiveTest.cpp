// Byte-exact encodings of the archive (strings, VARIANTs, SAFEARRAYs, schema words), the memory
// archive's growth and bounds, and the refusal of corrupt input without over-allocation.
#include "shared/foundation/tests/ArchiveTestSupport.h"

#include "shared/foundation/ArchiveSchema.h"

#include "platform/com/Bstr.h"
#include "platform/win/HResult.h"

#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>

namespace
{
// Repeats a to z up to the given length; index 26 is 'a' again. The same bytes serve as the input
// text and as the tail of the expected encoding, so a long case needs to spell out just its length
// prefix.
Bytes Ascii(size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>('a' + i % 26);
    return bytes;
}

// The letters are plain ASCII, so Latin-1 decoding gives one character per byte and the QString
// length equals `count`.
QString AsciiText(size_t count)
{
    Bytes bytes = Ascii(count);
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(count));
}

struct StringCase
{
    // Becomes part of the test's name through the generator at the end of the suite, so it must be
    // unique there and use letters and digits.
    const char* name;
    QString text;
    // The complete encoding, length prefix included.
    Bytes expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const StringCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class ArchiveStrings : public ::testing::TestWithParam<StringCase>
{
};

// Checks both directions against fixed bytes. A writer and reader that share the same mistake
// would pass a plain round trip, but not the comparison with `expected`.
TEST_P(ArchiveStrings, WritesTheStringFormatAndReadsItBack)
{
    ArchiveMemory archive;
    archive.WriteString(GetParam().text);
    EXPECT_EQ(Contents(archive), GetParam().expected);
    archive.Seek(0, 0);
    // Starts non-empty so that the Empty case proves the reader replaces the old text rather than
    // leaving it alone.
    QString back = QStringLiteral("junk");
    archive.ReadString(back);
    EXPECT_EQ(back, GetParam().text);
    // The reader must stop exactly at the end, or the next item in a real archive would be read
    // from the wrong place.
    EXPECT_EQ(archive.Position(), archive.Size());
}

// Lengths up to 254 take one byte. 0xFF leads to a 16-bit length: 300 is 0x012C, stored 2C 01.
// There 0xFFFE is the UTF-16 marker and 0xFFFF leads to 32 bits, so 65533 is the last length with
// 16 bits and 65534 already needs FF FF FF FE FF 00 00. 70000 is 0x00011170. The text with é or
// the euro sign is written after FF FE FF with its length in UTF-16 units, so "aé" counts 2 and
// takes 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveStrings,
    ::testing::Values(
        StringCase{"Empty", QString(), {0x00}}, StringCase{"Abc", "abc", {0x03, 0x61, 0x62, 0x63}},
        StringCase{"Length254", AsciiText(254), Concat({0xFE}, Ascii(254))},
        StringCase{"Length300", AsciiText(300), Concat({0xFF, 0x2C, 0x01}, Ascii(300))},
        StringCase{"Length65533", AsciiText(65533), Concat({0xFF, 0xFD, 0xFF}, Ascii(65533))},
        StringCase{"Length65534", AsciiText(65534),
                   Concat({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}, Ascii(65534))},
        StringCase{"Length70000", AsciiText(70000),
                   Concat({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}, Ascii(70000))},
        StringCase{"Utf16", QString::fromUtf16(u"a\u00e9"), {0xFF, 0xFE, 0xFF, 0x02, 0x61, 0x00, 0xE9, 0x00}},
        StringCase{"Utf16Euro", QString::fromUtf16(u"\u20ac"), {0xFF, 0xFE, 0xFF, 0x01, 0xAC, 0x20}}),
    [](const ::testing::TestParamInfo<StringCase>& c) { return std::string(c.param.name); });

// The byte 0x80 tells the code pages apart: it is the euro sign in Windows-1252 but a control
// character in Latin-1. ReadString decodes the bytes, while ReadStringA hands the same two back
// unchanged.
TEST(Archive, EightBitTextReadsThroughTheWindows1252CodePage)
{
    Bytes bytes = {0x02, 0xE9, 0x80}; // "é€" as Western Windows wrote it
    ArchiveMemory archive(bytes.data(), static_cast<int>(bytes.size()));
    QString text;
    archive.ReadString(text);
    EXPECT_EQ(text, QString::fromUtf16(u"\u00e9\u20ac"));

    // Rewinds to read the same record a second time through the other method.
    archive.Seek(0, 0);
    QByteArray narrow;
    archive.ReadStringA(narrow);
    EXPECT_EQ(narrow, QByteArray("\xE9\x80"));
}

// Covers both stored forms with one reader. The first text contains é and is therefore stored as
// UTF-16, which ReadStringA has to convert down to the single byte 0xE9; the second is stored as
// bytes and comes back as it was.
TEST(Archive, ReadStringAConvertsUtf16TextToTheCodePage)
{
    ArchiveMemory archive;
    archive.WriteString(QString::fromUtf16(u"caf\u00e9"));
    archive.WriteStringA(QByteArray("\xE9t\xE9"));
    archive.Seek(0, 0);
    QByteArray first, second;
    // The two reads must follow the order of the writes, since the records carry no names.
    archive.ReadStringA(first);
    archive.ReadStringA(second);
    EXPECT_EQ(first, QByteArray("caf\xE9"));
    EXPECT_EQ(second, QByteArray("\xE9t\xE9"));
}

// A VARIANT builder and the bytes it must give.
struct VariantCase
{
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything.
    void (*make)(VARIANT&);
    // The two-byte type word, low byte first, followed by the payload.
    Bytes expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const VariantCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class ArchiveVariants : public ::testing::TestWithParam<VariantCase>
{
};

// Compares values by their encoding: the VARIANT is written, read back and written again, and both
// outputs must match the fixed bytes. This needs no comparison per type and also reaches the
// contents of arrays.
TEST_P(ArchiveVariants, WritesTheEncodingAndReadsTheSameValue)
{
    Var value;
    GetParam().make(value);
    ArchiveMemory archive;
    archive.WriteVariant(value);
    EXPECT_EQ(Contents(archive), GetParam().expected);

    archive.Seek(0, 0);
    Var back;
    archive.ReadVariant(back);
    // Catches a reader that takes fewer bytes than the writer produced, which the second encoding
    // alone might not reveal.
    EXPECT_EQ(archive.Position(), archive.Size());
    ArchiveMemory again;
    again.WriteVariant(back);
    EXPECT_EQ(Contents(again), GetParam().expected);
}

// VT_EMPTY and VT_NULL consist of the type word alone; the other scalars add their payload in
// little-endian order. For arrays the VARIANT's type word, with VT_ARRAY (0x2000) set, is followed
// by a record that repeats the element type and gives the dimension count, then a lower bound and
// an element count per dimension.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveVariants,
    ::testing::Values(VariantCase{"Empty", [](VARIANT&) {}, {0x00, 0x00}},
                      VariantCase{"Null", [](VARIANT& v) { v.vt = VT_NULL; }, {0x01, 0x00}},
                      VariantCase{"I2",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_I2;
                                      // -2 is 0xFFFE in two's complement, stored FE FF.
                                      v.iVal = -2;
                                  },
                                  {0x02, 0x00, 0xFE, 0xFF}},
                      VariantCase{"I4",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_I4;
                                      v.lVal = 5;
                                  },
                                  {0x03, 0x00, 0x05, 0x00, 0x00, 0x00}},
                      VariantCase{"R4",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_R4;
                                      // 1.0f has the bit pattern 0x3F800000, so the two zero bytes
                                      // come first.
                                      v.fltVal = 1.0f;
                                  },
                                  {0x04, 0x00, 0x00, 0x00, 0x80, 0x3F}},
                      VariantCase{"R8",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_R8;
                                      v.dblVal = 2.0;
                                  },
                                  {0x05, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0x40}},
                      VariantCase{"Cy",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_CY;
                                      // The halves differ (high 1, low 2), so exchanging the two
                                      // 32-bit words would be noticed: the low word comes first.
                                      v.cyVal.int64 = 0x0000000100000002LL;
                                  },
                                  {0x06, 0x00, 2, 0, 0, 0, 1, 0, 0, 0}},
                      VariantCase{"Date",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_DATE;
                                      // 1.5 is 0x3FF8000000000000 as a double; a date is stored as
                                      // its raw bits, without conversion.
                                      v.date = 1.5;
                                  },
                                  {0x07, 0x00, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
                      VariantCase{"Bstr",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_BSTR;
                                      // The 32-bit prefix counts bytes rather than characters: two
                                      // UTF-16 units give 4. Strings written by WriteString use a
                                      // different prefix.
                                      v.bstrVal = SysAllocString(u"ab");
                                  },
                                  {0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x00}},
                      VariantCase{"NullBstr",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_BSTR;
                                      // A null BSTR is written like a text of length zero, so
                                      // after reading, the bytes can no longer tell the two apart.
                                      v.bstrVal = nullptr;
                                  },
                                  {0x08, 0x00, 0x00, 0x00, 0x00, 0x00}},
                      VariantCase{"Error",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_ERROR;
                                      // E_FAIL is 0x80004005, stored 05 40 00 80.
                                      v.scode = E_FAIL;
                                  },
                                  {0x0A, 0x00, 0x05, 0x40, 0x00, 0x80}},
                      VariantCase{"BoolTrue",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_BOOL;
                                      // VARIANT_TRUE is -1 in 16 bits, hence FF FF and not 01 00.
                                      v.boolVal = VARIANT_TRUE;
                                  },
                                  {0x0B, 0x00, 0xFF, 0xFF}},
                      VariantCase{"UI1",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_UI1;
                                      v.bVal = 0xAB;
                                  },
                                  {0x11, 0x00, 0xAB}},
                      VariantCase{"ArrayOfBytes",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_ARRAY | VT_UI1;
                                      // Read the expected bytes as 0x2011, element type 0x0011, 1
                                      // dimension, lower bound 0, 3 elements, then 7 8 9.
                                      v.parray = MakeVector(VT_UI1, 0, {7, 8, 9});
                                  },
                                  {0x11, 0x20, 0x11, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 7, 8, 9}},
                      VariantCase{"ArrayOfBstrsHasNoElementData",
                                  [](VARIANT& v)
                                  {
                                      v.vt = VT_ARRAY | VT_BSTR;
                                      // Lower bound 2 and count 2 are stored, and the record ends
                                      // there. An array of strings keeps its shape but not its
                                      // texts.
                                      v.parray = SafeArrayCreateVector(VT_BSTR, 2, 2);
                                  },
                                  {0x08, 0x20, 0x08, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<VariantCase>& c) { return std::string(c.param.name); });

// Without a VARIANT around it, the array starts directly with its element type; the leading word
// with the VT_ARRAY flag belongs to WriteVariant.
TEST(Archive, ArrayOfBytesIsTheSafeArrayRecordAlone)
{
    SAFEARRAY* array = MakeVector(VT_UI1, 0, {1, 2, 3});
    ArchiveMemory archive;
    archive.WriteSafeArray(array);
    // The archive holds its own copy of the bytes by now, so the array can go before the
    // comparison.
    SafeArrayDestroy(array);
    EXPECT_EQ(Contents(archive), (Bytes{0x11, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
                                        0x00, 0x00, 0x00, 1, 2, 3}));
}

TEST(Archive, TwoDimensionalArrayIsWrittenInRunsOfTheFirstDimension)
{
    // 2 x 3 array of VT_I2, dimension 1 from 1, dimension 2 from -1; element (i, j) = 10 i + j.
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, -1}};
    // SAFEARRAYBOUND takes the element count first and the lower bound second, the reverse of the
    // order in which the archive stores them.
    SAFEARRAY* array = SafeArrayCreate(VT_I2, 2, bounds);
    ASSERT_NE(array, nullptr);
    // The first dimension runs in the inner loop, the same order as the expected element data: (1,
    // -1) = 9, (2, -1) = 19, then (1, 0) = 10.
    for (LONG j = -1; j <= 1; ++j)
        for (LONG i = 1; i <= 2; ++i)
        {
            // The first index belongs to dimension 1. Exchanging them would ask for index -1 in a
            // dimension that starts at 1, and the put would fail.
            LONG index[2] = {i, j};
            SHORT value = static_cast<SHORT>(10 * i + j);
            ASSERT_EQ(SafeArrayPutElement(array, index, &value), S_OK);
        }
    ArchiveMemory archive;
    archive.WriteSafeArray(array);
    SafeArrayDestroy(array);
    Bytes expected = {0x02, 0x00, 2,    0,    0,  0,                       // VT_I2, two dimensions
                      1,    0,    0,    0,    2,  0, 0,  0,                // dimension 1: from 1, 2 elements
                      0xFF, 0xFF, 0xFF, 0xFF, 3,  0, 0,  0,                // dimension 2: from -1, 3 elements
                      9,    0,    19,   0,    10, 0, 20, 0, 11, 0, 21, 0}; // runs for j = -1, 0, 1
    EXPECT_EQ(Contents(archive), expected);

    archive.Seek(0, 0);
    SAFEARRAY* back = nullptr;
    // The reader creates a new array and passes its ownership to the caller, which is why the test
    // destroys it at the end.
    archive.ReadSafeArray(&back);
    ASSERT_NE(back, nullptr);
    // The last element, at the upper bound of both dimensions: 10 * 2 + 1 = 21. It lands here only
    // if bounds and element order were both restored.
    LONG index[2] = {2, 1};
    SHORT value = 0;
    EXPECT_EQ(SafeArrayGetElement(back, index, &value), S_OK);
    EXPECT_EQ(value, 21);
    LONG lower = 0;
    // SafeArrayGetLBound counts dimensions from 1, so 2 names the one that starts at -1.
    SafeArrayGetLBound(back, 2, &lower);
    EXPECT_EQ(lower, -1);
    SafeArrayDestroy(back);
}

// The type word goes out before the type is judged, so a refused value leaves two bytes in the
// archive. A caller that catches the exception must not take the archive to be unchanged.
TEST(Archive, RefusedVariantTypesLeaveTheirTypeWord)
{
    const VARTYPE refused[] = {VT_UNKNOWN, VT_DISPATCH, VT_I4 | VT_BYREF, VT_I8,
                               VT_DECIMAL, VT_I1,       VT_VECTOR | VT_I4};
    for (VARTYPE vt : refused)
    {
        SCOPED_TRACE(vt);
        // A plain VARIANT that the test does not clear, because its type word is set without a
        // matching payload being built.
        VARIANT value;
        VariantInit(&value);
        value.vt = vt; // payload never touched by the writer
        value.llVal = 0;
        ArchiveMemory archive;
        EXPECT_THROW(archive.WriteVariant(value), Archive::BadSchema);
        // Low byte first: VT_I4 | VT_BYREF is 0x4003 and leaves 03 40.
        EXPECT_EQ(Contents(archive), (Bytes{static_cast<uint8_t>(vt), static_cast<uint8_t>(vt >> 8)}));
    }
}

// The element count is refused only after it has been written, so the 14 bytes of type, dimension
// count, lower bound and count remain. Creating such an array succeeds, which means the archive
// has to do the refusing.
TEST(Archive, ArrayWithAnEmptyDimensionIsRefusedAfterItsBounds)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 0);
    ASSERT_NE(array, nullptr);
    ArchiveMemory archive;
    EXPECT_THROW(archive.WriteSafeArray(array), Archive::Exception);
    SafeArrayDestroy(array);
    EXPECT_EQ(Contents(archive), (Bytes{0x03, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// VT_BYREF (0x4000) stays in the stored type word, giving 0x6011, and the array behind the pointer
// is written in full. Reading creates a new array, so the flag is dropped there.
TEST(Archive, ByReferenceArrayIsWrittenAsTheArrayAndReadBackByValue)
{
    SAFEARRAY* array = MakeVector(VT_UI1, 0, {4, 5});
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_ARRAY | VT_UI1 | VT_BYREF;
    // Points at the local variable, which remains the owner; the test destroys the array itself
    // and does not clear `reference`.
    reference.pparray = &array;
    ArchiveMemory archive;
    archive.WriteVariant(reference);
    SafeArrayDestroy(array);
    Bytes bytes = Contents(archive);
    EXPECT_EQ(bytes, (Bytes{0x11, 0x60, 0x11, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 4, 5}));

    archive.Seek(0, 0);
    Var back;
    archive.ReadVariant(back);
    EXPECT_EQ(back.vt, VT_ARRAY | VT_UI1); // owns its array, so it does not claim a reference
    ASSERT_NE(back.parray, nullptr);
    EXPECT_EQ(SafeArrayGetDim(back.parray), 1u);
}

// The word is stored low byte first, so in {0x05, 0x01} the second byte is the major: 0x0105 is
// major 1, minor 5. The minor plays no part in the decision.
TEST(Archive, SchemaWordMajorIsTheHighByte)
{
    // A reader that knows majors 1 to 3, as record readers are written.
    auto readRecord = [](Archive& archive)
    {
        WORD schema = archive.ReadSchema();
        int major = schema >> 8;
        if (major < 1 || major > 3)
            throw Archive::BadSchema(__FILE__, __LINE__);
        return major;
    };
    Bytes minor = {0x05, 0x01};
    ArchiveMemory first(minor.data(), 2);
    EXPECT_EQ(readRecord(first), 1);
    // 0x0400 is major 4, one above what this reader knows.
    Bytes unknown = {0x00, 0x04};
    ArchiveMemory second(unknown.data(), 2);
    EXPECT_THROW(readRecord(second), Archive::BadSchema);
    Bytes shortWord = {0x01};
    ArchiveMemory third(shortWord.data(), 1);
    // Half a word counts as the end of the data, not as a bad schema.
    EXPECT_THROW(third.ReadSchema(), Archive::EndOfFile);
}

TEST(Archive, KnownSchemaAcceptsMajorsFromOneToTheHighestWithAnyMinor)
{
    struct Case
    {
        // In stored order: the minor first, then the major.
        Bytes word;
        int highest;
        bool known;
    };
    // The pairs test both ends of the range: major 1 with highest 1 and major 3 with highest 3
    // pass, while 2 of 1, 4 of 3 and 0 do not. Minor 0xFF shows that a large minor is harmless.
    const Case cases[] = {
        {{0x00, 0x01}, 1, true}, {{0xFF, 0x01}, 1, true},  {{0x00, 0x02}, 1, false}, {{0x00, 0x00}, 3, false},
        {{0x07, 0x03}, 3, true}, {{0x00, 0x04}, 3, false}, {{0x00, 0xFF}, 3, false},
    };
    for (const Case& c : cases)
    {
        // The cases are const, while the archive borrows a writable block, so it gets a local
        // copy.
        Bytes bytes = c.word;
        ArchiveMemory archive(bytes.data(), 2);
        // The shift binds more tightly than the or: {0x07, 0x03} gives 0x0307.
        const WORD word = static_cast<WORD>(c.word[0] | c.word[1] << 8);
        if (c.known)
        {
            // The whole word is returned, minor included, so the caller can still look at the
            // minor.
            EXPECT_EQ(ReadKnownSchema(archive, "Record.cpp", 1, c.highest), word);
            continue;
        }
        try
        {
            // The name and line passed in are those of the calling reader. They reappear in the
            // message, with the directory removed.
            ReadKnownSchema(archive, "src/Record.cpp", 77, c.highest);
            // Records the failure and goes on with the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "schema " << word << " passed with highest major " << c.highest;
        }
        catch (const Archive::BadSchema& e)
        {
            // The handler for BadSchema also receives BadValue, so code that catches BadSchema
            // covers a damaged word and a newer one alike.
            EXPECT_STREQ(e.what(), "Archive Exception [Bad schema]\nRecord.cpp(77): iostream stream error");
            // A major of 0 was never written: damaged (BadValue), where a higher one is newer.
            EXPECT_EQ(dynamic_cast<const Archive::BadValue*>(&e) != nullptr, c.word[1] == 0) << word;
        }
    }
    Bytes shortWord = {0x01};
    ArchiveMemory truncated(shortWord.data(), 1);
    // With a single byte there is no major to judge, so the end of the data is reported first.
    EXPECT_THROW(ReadKnownSchema(truncated, "Record.cpp", 1), Archive::EndOfFile);
}

TEST(Archive, ExceptionTextsNameTheFileAndLine)
{
    try
    {
        // The path uses backslashes here and forward slashes further down; with either, only the
        // last component reaches the message.
        throw Archive::BadSchema("c:\\src\\Record.cpp", 42);
    }
    catch (const std::ios_base::failure& e)
    {
        // Caught as std::ios_base::failure on purpose: code that handles standard stream errors
        // also receives archive errors, with io_errc::stream as the code.
        EXPECT_STREQ(e.what(), "Archive Exception [Bad schema]\nRecord.cpp(42): iostream stream error");
        EXPECT_EQ(e.code(), std::io_errc::stream);
    }
    // Without a file and line the text has neither the bracketed form nor a position.
    EXPECT_STREQ(Archive::EndOfFile().what(), "End of file: iostream stream error");
    EXPECT_STREQ(Archive::EndOfFile("/src/Archive.cpp", 7).what(),
                 "Archive Exception [End of file]\nArchive.cpp(7): iostream stream error");
    // Built from an HRESULT, the exception puts the system's text for that code in the brackets.
    EXPECT_STREQ(Archive::Exception(E_FAIL, "a/b/Stream.cpp", 3).what(),
                 "Archive Exception [Unspecified error]\nStream.cpp(3): iostream stream error");
    // The program's own interface codes have no system text.
    EXPECT_EQ(SystemErrorTextA(MakeHResult(0x80040203)), "Unknown error");
}

// The constructor argument is the growth step. One byte already takes a full step of 4000; the
// next write ends at 1 + 4000 = 4001, one byte too many, so the capacity goes to 8000.
TEST(ArchiveMemory, GrowsInStepsOfTheGrowthStep)
{
    ArchiveMemory archive(4000);
    Bytes bytes(4000, 0x5A);
    archive.Write(bytes.data(), 1);
    EXPECT_EQ(archive.Capacity(), 4000);
    EXPECT_EQ(archive.Size(), 1);
    archive.Write(bytes.data(), 4000);
    EXPECT_EQ(archive.Capacity(), 8000);
    EXPECT_EQ(archive.Size(), 4001);
    // A step of zero could never make room, and is reported as a wrong argument rather than as an
    // archive error.
    EXPECT_THROW(ArchiveMemory(0), std::invalid_argument);
}

// A new archive has no block until something is written, and reading then throws instead of
// returning a count of zero.
TEST(ArchiveMemory, ReadWithoutABlockFails)
{
    ArchiveMemory archive;
    BYTE byte = 0;
    EXPECT_THROW(archive.Read(&byte, 1), Archive::Exception);
}

// An archive over the caller's memory writes straight into it and is limited to its size. Filling
// all 10 bytes works and an eleventh is refused; SetSize is refused too, even for a smaller size.
TEST(ArchiveMemory, BorrowedBlockNeverGrows)
{
    BYTE block[10] = {};
    ArchiveMemory archive(block, 10);
    Bytes bytes(10, 0x11);
    EXPECT_EQ(archive.Write(bytes.data(), 10), 10);
    EXPECT_THROW(archive.Write(bytes.data(), 1), Archive::Exception);
    EXPECT_THROW(archive.SetSize(5), Archive::Exception);
    EXPECT_EQ(block[9], 0x11);
}

// Origins are 0 for the start, 1 for the current position and 2 for the end. After the first
// write, position and size are both 4.
TEST(ArchiveMemory, SeeksAreChecked)
{
    ArchiveMemory archive;
    archive.Write("abcd", 4);
    try
    {
        archive.Seek(0, 3);
        FAIL() << "origin 3 accepted";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Archive Origin");
    }
    // Before the start: refused, and the position stays where it was.
    EXPECT_THROW(archive.Seek(-1, 0), Archive::Exception);
    // Counted from the end: 4 - 5 = -1.
    EXPECT_THROW(archive.Seek(-5, 2), Archive::Exception);
    EXPECT_EQ(archive.Position(), 4);
    // 4 + INT32_MAX does not fit in 32 signed bits. The sum has to be refused, not wrapped to a
    // negative position.
    EXPECT_THROW(archive.Seek(INT32_MAX, 1), Archive::Exception);
    // Beyond the end: allowed; a later write zeroes the gap.
    EXPECT_EQ(archive.Seek(2, 2), 6);
    // The write starts at 6 while the data ends at 4, so bytes 4 and 5 are filled with zeros and
    // the size becomes 7.
    archive.Write("z", 1);
    EXPECT_EQ(Contents(archive), (Bytes{'a', 'b', 'c', 'd', 0, 0, 'z'}));
}

// Truncate cuts at the current position, so reading 3 of 6 bytes first decides what is kept. Clear
// then resets size and position together.
TEST(ArchiveMemory, TruncateAndClear)
{
    ArchiveMemory archive;
    archive.Write("abcdef", 6);
    archive.Seek(0, 0);
    char half[3];
    archive.Read(half, 3);
    EXPECT_EQ(archive.Truncate(), 3);
    EXPECT_EQ(Contents(archive), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(archive.Clear(), 0);
    EXPECT_EQ(archive.Size(), 0);
    EXPECT_EQ(archive.Position(), 0);
}

// What a copy means depends on who owns the block: an owned block is duplicated, so the copies
// part ways, whereas a borrowed one stays the caller's and both archives write into it.
TEST(ArchiveMemory, CopiesDuplicateOwnedBlocksAndShareBorrowedOnes)
{
    ArchiveMemory owner;
    owner.Write("xy", 2);
    ArchiveMemory copy(owner);
    copy.Seek(0, 0);
    copy.Write("Q", 1);
    EXPECT_EQ(Contents(owner), (Bytes{'x', 'y'}));
    EXPECT_EQ(Contents(copy), (Bytes{'Q', 'y'}));
    // The copy takes over the allocated capacity, not just the 2 bytes in use.
    EXPECT_EQ(copy.Capacity(), owner.Capacity());

    BYTE block[2] = {'m', 'n'};
    ArchiveMemory borrowed(block, 2);
    ArchiveMemory shared(borrowed);
    shared.Write("k", 1);
    EXPECT_EQ(block[0], 'k');

    ArchiveMemory& itself = copy;
    // Both sides are the same object, so an assignment that released its block before copying
    // would lose "Qy".
    copy = itself; // self-assignment changes nothing
    EXPECT_EQ(Contents(copy), (Bytes{'Q', 'y'}));
    // The target owned a block until now. After the assignment it refers to the borrowed one, and
    // writes through it would reach `block`.
    copy = shared;
    EXPECT_TRUE(copy.IsBorrowed());
    EXPECT_EQ(copy.Data(), block);
}

// Corrupt input: a bad length or count gives a clear archive error and allocates nothing big.
struct CorruptCase
{
    const char* name;
    Bytes bytes;
    enum What
    {
        String,
        StringA,
        // Selects which of the three read methods the bytes are passed to.
        Variant,
    } what;
    enum Error
    {
        // The data stops before what its own lengths promise.
        EndOfFile,
        // The bytes are present but describe something the archive does not accept.
        BadSchema,
    } error;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CorruptCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class ArchiveCorrupt : public ::testing::TestWithParam<CorruptCase>
{
};

// The reading sits in a lambda so that one body serves both expected exception types; the type
// then tells whether the input was cut short or invalid.
TEST_P(ArchiveCorrupt, RefusesWithoutAllocating)
{
    Bytes bytes = GetParam().bytes;
    ArchiveMemory archive(bytes.data(), static_cast<int>(bytes.size()));
    auto read = [&]
    {
        switch (GetParam().what)
        {
        case CorruptCase::String:
        {
            QString text;
            archive.ReadString(text);
            break;
        }
        case CorruptCase::StringA:
        {
            QByteArray text;
            archive.ReadStringA(text);
            break;
        }
        case CorruptCase::Variant:
        {
            // A plain VARIANT, so that its state after the exception can be examined here.
            VARIANT value;
            VariantInit(&value);
            try
            {
                archive.ReadVariant(value);
            }
            catch (...)
            {
                // A failed read must leave the destination empty: a type word that is set without
                // a valid payload would make a later VariantClear free a pointer that was never
                // filled. The exception is passed on so that the outer check sees its type.
                EXPECT_EQ(value.vt, VT_EMPTY);
                throw;
            }
            VariantClear(&value);
            break;
        }
        }
    };
    if (GetParam().error == CorruptCase::EndOfFile)
        EXPECT_THROW(read(), Archive::EndOfFile);
    else
        EXPECT_THROW(read(), Archive::BadSchema);
}

// 4096 bytes with 2 present end in EndOfFile, while a size beyond 2 GiB is BadSchema whatever
// follows. Forty dimensions need 320 bytes of bounds and just 4 are there. Huge string arrays need
// their own limit, because their elements are not in the stream and a check of the remaining bytes
// cannot catch the count. Lower bound 0x7FFFFFFF with 2 elements would end at 0x80000000, beyond a
// signed 32-bit index. The type words 0x3002 and 0xA002 carry the vector and reserved bits beside
// VT_ARRAY.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveCorrupt,
    ::testing::Values(
        CorruptCase{"StringOf4GiB",
                    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'},
                    CorruptCase::String,
                    CorruptCase::EndOfFile},
        CorruptCase{"StringAOf4GiB",
                    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'},
                    CorruptCase::StringA,
                    CorruptCase::EndOfFile},
        CorruptCase{"Utf16Of2GiUnits",
                    {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
                    CorruptCase::String,
                    CorruptCase::EndOfFile},
        CorruptCase{"Utf16MarkerTwice",
                    {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF},
                    CorruptCase::String,
                    CorruptCase::EndOfFile},
        CorruptCase{"ShortText", {0x05, 'a', 'b'}, CorruptCase::String, CorruptCase::EndOfFile},
        CorruptCase{"ShortLengthPrefix", {0xFF, 0x01}, CorruptCase::String, CorruptCase::EndOfFile},
        CorruptCase{"BstrOf4GiB",
                    {0x08, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0},
                    CorruptCase::Variant,
                    CorruptCase::EndOfFile},
        CorruptCase{"ShortBstr",
                    {0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 'a', 0},
                    CorruptCase::Variant,
                    CorruptCase::EndOfFile},
        CorruptCase{"ShortI4", {0x03, 0x00, 0x05}, CorruptCase::Variant, CorruptCase::EndOfFile},
        CorruptCase{"ByReferenceI4", {0x03, 0x40, 0, 0, 0, 0}, CorruptCase::Variant, CorruptCase::BadSchema},
        CorruptCase{
            "Unknown", {0x0D, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}, CorruptCase::Variant, CorruptCase::BadSchema},
        CorruptCase{"ArrayOfBillionsOfDimensions",
                    {0x11, 0x20, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
                    CorruptCase::Variant,
                    CorruptCase::BadSchema},
        CorruptCase{"ArrayOfNoDimensions",
                    {0x11, 0x20, 0x11, 0x00, 0, 0, 0, 0},
                    CorruptCase::Variant,
                    CorruptCase::BadSchema},
        CorruptCase{"ArrayDimensionsPastTheEnd",
                    {0x11, 0x20, 0x11, 0x00, 40, 0, 0, 0, 0, 0, 0, 0},
                    CorruptCase::Variant,
                    CorruptCase::EndOfFile},
        CorruptCase{"ArrayOf4GiBytes",
                    {0x11, 0x20, 0x11, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2},
                    CorruptCase::Variant,
                    CorruptCase::BadSchema},
        CorruptCase{"ArrayElementsPastTheEnd",
                    {0x11, 0x20, 0x11, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 1, 2},
                    CorruptCase::Variant,
                    CorruptCase::EndOfFile},
        // 65536 x 65536 four-byte elements: the product overflows 32 bits and passes 2 GiB.
        CorruptCase{
            "ArrayProductOverflows",
            {0x03, 0x20, 0x03, 0x00, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 4},
            CorruptCase::Variant,
            CorruptCase::BadSchema},
        CorruptCase{"ArrayOfHugeUnstoredElements",
                    {0x08, 0x20, 0x08, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x10},
                    CorruptCase::Variant,
                    CorruptCase::BadSchema},
        CorruptCase{"ArrayUpperBoundOverflows",
                    {0x11, 0x20, 0x11, 0x00, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0, 1, 2},
                    CorruptCase::Variant,
                    CorruptCase::BadSchema},
        CorruptCase{"ArrayTypeDiffersFromVariantType",
                    {0x03, 0x20, 0x11, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9},
                    CorruptCase::Variant,
                    CorruptCase::BadSchema},
        CorruptCase{"ArrayWithTheVectorBit",
                    {0x02, 0x30, 0x02, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0},
                    CorruptCase::Variant,
                    CorruptCase::BadSchema},
        CorruptCase{"ArrayWithTheReservedBit",
                    {0x02, 0xA0, 0x02, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0},
                    CorruptCase::Variant,
                    CorruptCase::BadSchema},
        CorruptCase{"ArrayOfAnInvalidElementType",
                    {0x00, 0x20, 0x00, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
                    CorruptCase::Variant,
                    CorruptCase::BadSchema}),
    [](const ::testing::TestParamInfo<CorruptCase>& c) { return std::string(c.param.name); });

// The destination may already own something. It is released before the new type word is stored,
// since afterwards nothing would show that the payload had been a BSTR.
TEST(Archive, ReadVariantClearsTheDestinationFirst)
{
    Var value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"old");
    // Type word 0x0003 (VT_I4), then 7 in four bytes.
    Bytes bytes = {0x03, 0x00, 0x07, 0x00, 0x00, 0x00};
    ArchiveMemory archive(bytes.data(), static_cast<int>(bytes.size()));
    archive.ReadVariant(value); // the old BSTR is freed (the sanitizer build checks the leak)
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 7);
}
} // namespace
