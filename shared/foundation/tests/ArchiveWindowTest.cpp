// The encodings' fast path through the medium's memory: fields that straddle the end of what a
// buffered archive read ahead, encodings mixed with raw reads, writes and seeks on every medium,
// and strings and texts read into targets that already hold storage.
#include "shared/foundation/tests/ArchiveTestSupport.h"

#include "shared/foundation/Bytes_IStream.h"

#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>

namespace
{
// What a buffered archive reads from its stream in one piece.
constexpr int kReadAhead = 8 << 20;

// One field kind: writes its sample and checks that it reads back.
struct FieldCase
{
    const char* name;
    void (*write)(Archive&);
    void (*check)(Archive&);
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kLongText = QString(300, QChar('k'));
const QString kWideText = QString::fromUtf16(u"Zo\u00eb M\u00fcller, class 4\u20ac");

const FieldCase kFields[] = {
    {"Byte", [](Archive& ar) { ar.WriteValue(BYTE{0xA5}); },
     [](Archive& ar)
     {
         BYTE v = 0;
         ar.ReadValue(v);
         EXPECT_EQ(v, 0xA5);
     }},
    {"Word", [](Archive& ar) { ar.WriteSchema(0x0302); },
     [](Archive& ar) { EXPECT_EQ(ar.ReadSchema(), 0x0302); }},
    {"Dword", [](Archive& ar) { ar.WriteValue(DWORD{0xDEADBEEF}); },
     [](Archive& ar)
     {
         DWORD v = 0;
         ar.ReadDword(&v);
         EXPECT_EQ(v, 0xDEADBEEFu);
     }},
    {"Double", [](Archive& ar) { ar.WriteValue(-1234.5678); },
     [](Archive& ar)
     {
         double v = 0;
         ar.ReadValue(v);
         EXPECT_EQ(v, -1234.5678);
     }},
    {"ShortString", [](Archive& ar) { ar.WriteString("Subject name"); },
     [](Archive& ar)
     {
         QString v;
         ar.ReadString(v);
         EXPECT_EQ(v, "Subject name");
     }},
    {"StringWithAThreeBytePrefix", [](Archive& ar) { ar.WriteString(kLongText); },
     [](Archive& ar)
     {
         QString v;
         ar.ReadString(v);
         EXPECT_EQ(v, kLongText);
     }},
    {"Utf16String", [](Archive& ar) { ar.WriteString(kWideText); },
     [](Archive& ar)
     {
         QString v;
         ar.ReadString(v);
         EXPECT_EQ(v, kWideText);
     }},
    {"StringA", [](Archive& ar) { ar.WriteStringA("Folder 12"); },
     [](Archive& ar)
     {
         QByteArray v;
         ar.ReadStringA(v);
         EXPECT_EQ(v, QByteArray("Folder 12"));
     }},
    {"TextVariant",
     [](Archive& ar)
     {
         Var v;
         v.vt = VT_BSTR;
         v.bstrVal = SysAllocString(u"Grade 7");
         ar.WriteVariant(v);
     },
     [](Archive& ar)
     {
         Var v;
         ar.ReadVariant(v);
         ASSERT_EQ(v.vt, VT_BSTR);
         EXPECT_EQ(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)), u"Grade 7");
     }},
    {"DateVariant",
     [](Archive& ar)
     {
         Var v;
         v.vt = VT_DATE;
         v.date = 45123.25;
         ar.WriteVariant(v);
     },
     [](Archive& ar)
     {
         Var v;
         ar.ReadVariant(v);
         ASSERT_EQ(v.vt, VT_DATE);
         EXPECT_EQ(v.date, 45123.25);
     }},
    {"ArrayVariant",
     [](Archive& ar)
     {
         Var v;
         v.vt = VT_ARRAY | VT_I4;
         v.parray = MakeVector(VT_I4, 1, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
         ar.WriteVariant(v);
     },
     [](Archive& ar)
     {
         Var v;
         ar.ReadVariant(v);
         ASSERT_EQ(v.vt, VT_ARRAY | VT_I4);
         LONG element = 0;
         LONG index = 3;
         ASSERT_EQ(SafeArrayGetElement(v.parray, &index, &element), S_OK);
         EXPECT_EQ(element, 3);
     }},
};

Bytes Encoded(const FieldCase& field)
{
    ArchiveMemory archive;
    field.write(archive);
    return Contents(archive);
}

class ArchiveReadAhead : public ::testing::TestWithParam<FieldCase>
{
};

// A field that begins 1 to 7 bytes before the end of the read-ahead is read whole, and the
// archive goes on right after it.
TEST_P(ArchiveReadAhead, AFieldAcrossTheEndOfTheReadAheadReadsWhole)
{
    const Bytes field = Encoded(GetParam());
    for (int before = 1; before < 8 && before < static_cast<int>(field.size()); ++before)
    {
        QByteArray bytes(kReadAhead - before, '\x11');
        bytes.append(reinterpret_cast<const char*>(field.data()), static_cast<int>(field.size()));
        bytes.append("END!", 4);
        ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&bytes);
        ArchiveStream ar(stream.Get(), ArchiveStream::Buffering::Whole);
        BYTE first = 0;
        ar.ReadValue(first); // reads ahead from the start
        ASSERT_EQ(ar.Seek(kReadAhead - before, 0), kReadAhead - before);
        GetParam().check(ar);
        char end[4] = {};
        ar.ReadDword(end);
        EXPECT_EQ(std::string(end, 4), "END!") << before;
        EXPECT_EQ(ar.Remaining(), 0) << before;
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, ArchiveReadAhead, ::testing::ValuesIn(kFields),
                         [](const ::testing::TestParamInfo<FieldCase>& c)
                         { return std::string(c.param.name); });

// The media under test, each over a stream or block of its own.
struct Medium
{
    const char* name;
    std::function<std::unique_ptr<Archive>(QByteArray& bytes)> make;
};

std::vector<Medium> Media()
{
    return {
        {"MemoryGrowingByOneByte", [](QByteArray&) { return std::make_unique<ArchiveMemory>(1); }},
        {"Memory", [](QByteArray&) { return std::make_unique<ArchiveMemory>(4000); }},
        {"Stream",
         [](QByteArray& bytes)
         {
             ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&bytes);
             return std::make_unique<ArchiveStream>(stream.Get());
         }},
        {"BufferedStream",
         [](QByteArray& bytes)
         {
             ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&bytes);
             return std::make_unique<ArchiveStream>(stream.Get(), ArchiveStream::Buffering::Whole);
         }},
    };
}

// Records as the job file writes them: a count written first as 0 and patched once the fields
// are written, the fields, raw blocks between them, and the size asked now and then.
void WriteRecords(Archive& ar, unsigned run)
{
    std::mt19937 random(run);
    for (int record = 0; record < 60; ++record)
    {
        const int countAt = ar.Seek(0, 1);
        ar.WriteValue(DWORD{0});
        const DWORD count = random() % 40;
        for (DWORD i = 0; i < count; ++i)
            kFields[random() % std::size(kFields)].write(ar);
        Bytes raw(random() % 3000, static_cast<uint8_t>(record));
        if (!raw.empty())
            ar.Write(raw.data(), static_cast<int>(raw.size()));
        EXPECT_EQ(ar.Remaining(), 0);
        ar.Seek(countAt, 0);
        ar.WriteValue(count);
        ar.Seek(0, 2);
    }
}

void ReadRecords(Archive& ar, unsigned run)
{
    std::mt19937 random(run);
    for (int record = 0; record < 60; ++record)
    {
        DWORD stored = 0;
        ar.ReadValue(stored);
        const DWORD count = random() % 40;
        ASSERT_EQ(stored, count) << record;
        for (DWORD i = 0; i < count; ++i)
            kFields[random() % std::size(kFields)].check(ar);
        Bytes raw(random() % 3000), back(raw.size());
        if (!raw.empty())
        {
            ASSERT_EQ(ar.Read(back.data(), static_cast<int>(back.size())), static_cast<int>(back.size()));
        }
        ASSERT_EQ(back, Bytes(raw.size(), static_cast<uint8_t>(record))) << record;
    }
    EXPECT_EQ(ar.Remaining(), 0);
}

TEST(ArchiveWindow, EncodingsMixedWithRawCallsAndSeeksGiveTheSameBytesOnEveryMedium)
{
    Bytes first;
    for (const Medium& medium : Media())
    {
        SCOPED_TRACE(medium.name);
        QByteArray streamBytes;
        Bytes written;
        {
            std::unique_ptr<Archive> ar = medium.make(streamBytes);
            WriteRecords(*ar, 7);
            if (auto* memory = dynamic_cast<ArchiveMemory*>(ar.get()))
            {
                // Read back through the archive that wrote it.
                EXPECT_EQ(memory->Position(), memory->Size());
                written = Contents(*memory);
                memory->Seek(0, 0);
                ReadRecords(*memory, 7);
            }
            else
            {
                static_cast<ArchiveStream&>(*ar).Flush();
                written.assign(streamBytes.begin(), streamBytes.end());
            }
        }
        if (medium.name[0] != 'M')
        {
            std::unique_ptr<Archive> ar = medium.make(streamBytes);
            ReadRecords(*ar, 7);
        }
        if (first.empty())
            first = written;
        EXPECT_EQ(written, first);
    }
}

// Peeking shows the bytes the read window holds from the position and takes none; skipping
// takes them, and the medium's own position follows. A medium without a window shows none.
TEST(ArchiveWindow, PeekShowsTheWindowsBytesAndSkipTakesThem)
{
    const Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const Medium& medium : Media())
    {
        SCOPED_TRACE(medium.name);
        QByteArray streamBytes(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
        std::unique_ptr<Archive> ar = medium.make(streamBytes);
        if (medium.name[0] == 'M')
        {
            ar->Write(data.data(), static_cast<int>(data.size()));
            ar->Seek(0, 0);
        }
        if (std::string(medium.name) == "Stream")
        {
            EXPECT_EQ(ar->PeekBytes(1), nullptr);
            continue;
        }
        BYTE first = 0;
        ar->ReadValue(first);
        const BYTE* shown = ar->PeekBytes(9);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(Bytes(shown, shown + 9), Bytes(data.begin() + 1, data.end()));
        EXPECT_EQ(ar->PeekBytes(10), nullptr);
        EXPECT_EQ(ar->PeekBytes(2), shown);
        ar->SkipPeeked(3);
        EXPECT_EQ(ar->Seek(0, 1), 4);
        BYTE next = 0;
        ar->ReadValue(next);
        EXPECT_EQ(next, 5);
        EXPECT_EQ(ar->Remaining(), 5);
    }

    // A buffered stream shows no bytes past what it read ahead.
    QByteArray bytes(kReadAhead + 4, '\x11');
    ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&bytes);
    ArchiveStream ar(stream.Get(), ArchiveStream::Buffering::Whole);
    BYTE first = 0;
    ar.ReadValue(first);
    ar.Seek(kReadAhead - 2, 0);
    EXPECT_NE(ar.PeekBytes(2), nullptr);
    EXPECT_EQ(ar.PeekBytes(3), nullptr);
}

// A memory archive's owner sees every byte the encodings wrote, and a copy made in the middle
// of writing carries on from the same position.
TEST(ArchiveWindow, MemoryArchiveShowsTheFieldsAsTheyAreWritten)
{
    ArchiveMemory archive;
    archive.WriteString("abc");
    EXPECT_EQ(archive.Size(), 4);
    EXPECT_EQ(archive.Position(), 4);
    EXPECT_EQ(Contents(archive), (Bytes{3, 'a', 'b', 'c'}));
    ArchiveMemory copy(archive);
    copy.WriteValue(WORD{0x0201});
    EXPECT_EQ(Contents(copy), (Bytes{3, 'a', 'b', 'c', 1, 2}));
    EXPECT_EQ(Contents(archive), (Bytes{3, 'a', 'b', 'c'}));
    // Past the end the gap is zeroed before the field.
    archive.Seek(2, 2);
    archive.WriteValue(BYTE{9});
    EXPECT_EQ(Contents(archive), (Bytes{3, 'a', 'b', 'c', 0, 0, 9}));
    archive.Seek(1, 0);
    archive.WriteValue(BYTE{'X'});
    EXPECT_EQ(archive.Truncate(), 2);
    EXPECT_EQ(Contents(archive), (Bytes{3, 'X'}));
}

// Strings read one after another into one target, which sometimes shares its text with another
// string: each read gives exactly the stored text, and the other string keeps its own.
TEST(ArchiveWindow, StringsReadIntoATargetThatHoldsTextGiveTheStoredTextAlone)
{
    const QString texts[] = {
        "a much longer text than the next one",
        "ab",
        "",
        "a text of medium length",
        "another one, equal size", // shared, and as long as the text held
        QString::fromUtf16(u"\u00c5se"),
        "x",
        QString::fromUtf16(u"na\u00efve but longer than before"),
        QString(2000, QChar('q')),
        "short again",
    };
    ArchiveMemory archive;
    for (const QString& text : texts)
        archive.WriteString(text);
    archive.WriteStringA("\xE9t\xE9");
    archive.WriteStringA("no");
    archive.Seek(0, 0);
    QString target = "held before";
    for (size_t i = 0; i < std::size(texts); ++i)
    {
        QString other;
        if (i % 2 == 0)
            other = target;                                    // shared
        const QString before(other.constData(), other.size()); // a copy of its own
        archive.ReadString(target);
        EXPECT_EQ(target, texts[i]) << i;
        EXPECT_EQ(target.size(), texts[i].size()) << i;
        EXPECT_EQ(other, before) << i;
    }
    QByteArray narrow = "a long narrow text held before";
    const QByteArray shared = narrow;
    const QByteArray before(shared.constData(), shared.size());
    archive.ReadStringA(narrow);
    EXPECT_EQ(narrow, QByteArray("\xE9t\xE9"));
    EXPECT_EQ(shared, before);
    archive.ReadStringA(narrow);
    EXPECT_EQ(narrow, QByteArray("no"));
}

// A memory archive whose window is open: a first byte went through the medium, which opens the
// window behind it for the fields that follow.
struct OpenArchive
{
    ArchiveMemory archive;
    OpenArchive() { archive.WriteValue(BYTE{0x5A}); }
    // The bytes behind the first one.
    Bytes Fields() const { return Bytes(archive.Data() + 1, archive.Data() + archive.Size()); }
    // Rewinds and reads the first byte, which leaves the read window open behind it.
    void Rewind()
    {
        archive.Seek(0, 0);
        BYTE first = 0;
        archive.ReadValue(first);
        ASSERT_EQ(first, 0x5A);
    }
};

// Short texts of every length up to past the ones copied inline, seven-bit or with one other
// character at any place: the 8-bit form only for seven-bit text, and each reads back whole into
// a target that holds a text of its length, into one that holds none and into a shared one.
TEST(ArchiveWindow, ShortTextsTakeTheirFormWhereverAWideCharacterIs)
{
    const char16_t others[] = {0x80, 0xE9, 0xFF, 0x100, 0x20AC, 0x7FFF, 0x8000, 0xFF21};
    for (int length = 1; length <= 40; ++length)
    {
        const QString ascii = QString(length, QChar('a'));
        std::vector<QString> texts = {ascii};
        for (int at = 0; at < length; ++at)
            for (char16_t other : others)
                texts.push_back(QString(ascii).replace(at, 1, QChar(other)));
        for (const QString& text : texts)
        {
            SCOPED_TRACE(text.toStdString());
            OpenArchive open;
            open.archive.WriteString(text);
            const Bytes bytes = open.Fields();
            if (text == ascii)
            {
                Bytes expected(static_cast<size_t>(length) + 1, 'a');
                expected[0] = static_cast<uint8_t>(length);
                ASSERT_EQ(bytes, expected);
            }
            else
            {
                ASSERT_EQ(bytes.size(), static_cast<size_t>(4 + 2 * length));
            }
            QString held = QString(length, QChar('z'));
            QString none;
            QString shared = held;
            for (QString* target : {&held, &none, &shared})
            {
                open.Rewind();
                open.archive.ReadString(*target);
                EXPECT_EQ(*target, text);
                EXPECT_EQ(open.archive.Position(), open.archive.Size());
            }
            EXPECT_EQ(held, text);
        }
    }
}

// 8-bit text of every short length with a byte of the upper half anywhere reads through the
// code page, also into a target that holds a text of its length.
TEST(ArchiveWindow, ShortEightBitTextsReadThroughTheCodePageWhereverTheUpperHalfIs)
{
    for (int length = 1; length <= 40; ++length)
    {
        for (int at = -1; at < length; ++at)
        {
            QByteArray narrow(length, 'b');
            if (at >= 0)
                narrow[at] = '\x80'; // the euro sign in Windows-1252
            OpenArchive open;
            open.archive.WriteStringA(narrow);
            open.Rewind();
            QString text = QString(length, QChar('z'));
            open.archive.ReadString(text);
            QString expected = QString(length, QChar('b'));
            if (at >= 0)
                expected[at] = QChar(0x20AC);
            EXPECT_EQ(text, expected) << length << " " << at;
            EXPECT_EQ(open.archive.Position(), open.archive.Size());
        }
    }
}

Bytes VariantBytes(const VARIANT& value)
{
    ArchiveMemory archive;
    archive.WriteVariant(value);
    return Contents(archive);
}

// Texts read one after another into VARIANTs that held texts of other lengths (longer, shorter,
// odd byte lengths, none, past the length that is kept for reuse) come out exactly as stored.
TEST(ArchiveWindow, TextsReadIntoVariantsThatHeldTextsAreExact)
{
    std::vector<std::function<void(VARIANT&)>> makers;
    const auto text = [](std::u16string value)
    {
        return [value](VARIANT& v)
        {
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        };
    };
    makers.push_back(text(u"short"));
    makers.push_back(text(u"a longer text than the one before"));
    makers.push_back(text(u"tiny"));
    makers.push_back(
        [](VARIANT& v)
        {
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocStringByteLen("odd", 3);
        });
    makers.push_back(text(u"even again"));
    makers.push_back(
        [](VARIANT& v)
        {
            v.vt = VT_I4;
            v.lVal = 42;
        });
    makers.push_back(text(u"after a number"));
    makers.push_back([](VARIANT& v) { v.vt = VT_BSTR; }); // a null text
    makers.push_back(text(std::u16string(1500, u'w')));
    makers.push_back([](VARIANT& v) { v.vt = VT_NULL; });
    makers.push_back(text(u"x"));
    makers.push_back(text(std::u16string(1500, u'v')));
    // Texts of one length one after another, and around numbers: each is written over the
    // storage of the one before (or of the one a number replaced).
    makers.push_back(text(u"same length A"));
    makers.push_back(text(u"same length B"));
    makers.push_back(
        [](VARIANT& v)
        {
            v.vt = VT_R8;
            v.dblVal = -2.5;
        });
    makers.push_back(text(u"same length C"));
    makers.push_back(
        [](VARIANT& v)
        {
            v.vt = VT_ERROR;
            v.scode = 0x12345678;
        });
    makers.push_back(
        [](VARIANT& v)
        {
            v.vt = VT_BOOL;
            v.boolVal = -1;
        });
    makers.push_back(text(u"same length D"));
    makers.push_back(text(std::u16string(40, u's'))); // longer than the texts copied inline
    makers.push_back(text(std::u16string(40, u't')));

    ArchiveMemory archive;
    std::vector<Bytes> expected;
    for (const auto& make : makers)
    {
        Var value;
        make(value);
        archive.WriteVariant(value);
        expected.push_back(VariantBytes(value));
    }
    for (int targets : {1, 2})
    {
        archive.Seek(0, 0);
        Var values[2];
        for (size_t i = 0; i < makers.size(); ++i)
        {
            VARIANT& value = values[i % static_cast<size_t>(targets)];
            archive.ReadVariant(value);
            EXPECT_EQ(VariantBytes(value), expected[i]) << targets << " " << i;
        }
    }

    // A text cut short: the value that held a text is left empty (and nothing leaks).
    Bytes cut = {0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 'a', 0};
    ArchiveMemory shortArchive(cut.data(), static_cast<int>(cut.size()));
    Var value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"held");
    EXPECT_THROW(shortArchive.ReadVariant(value), Archive::EndOfFile);
    EXPECT_EQ(value.vt, VT_EMPTY);
}
// What a read of `record` into a target made by `target` gives on `ar`: the value read and the
// byte after the record, or the exception's text with the value the read left.
std::string ReadOutcome(Archive& ar, const std::function<void(VARIANT&)>& target)
{
    Var value;
    target(value);
    std::string outcome;
    try
    {
        ar.ReadVariant(value);
        BYTE after = 0;
        outcome = ar.Read(&after, 1) == 1 ? "then " + std::to_string(after) : "at the end";
    }
    catch (const Archive::Exception& e)
    {
        outcome = e.what();
    }
    outcome += " type " + std::to_string(value.vt);
    if (value.vt != VT_EMPTY)
        for (const uint8_t b : VariantBytes(value))
            outcome += " " + std::to_string(b);
    return outcome;
}

// Every VARIANT read through the window (a memory block, whose window ends where the record
// does or one byte after it) gives what the medium without a window gives: the same value, the
// same position, the same error for a damaged record, whatever the target held.
TEST(ArchiveWindow, VariantsReadThroughTheWindowEqualTheReadWithoutOne)
{
    const Bytes text64 = Concat({0x08, 0x00, 64, 0, 0, 0}, Bytes(64, 'a'));
    const Bytes text65 = Concat({0x08, 0x00, 65, 0, 0, 0}, Bytes(65, 'b'));
    const Bytes text1500 = Concat({0x08, 0x00, 0xDC, 0x05, 0, 0}, Bytes(1500, 'c'));
    const Bytes records[] = {
        {0x00, 0x00},                                             // VT_EMPTY
        {0x01, 0x00},                                             // VT_NULL
        {0x02, 0x00, 0x34, 0x92},                                 // VT_I2
        {0x0B, 0x00, 0xFF, 0xFF},                                 // VT_BOOL
        {0x03, 0x00, 0x78, 0x56, 0x34, 0x12},                     // VT_I4
        {0x04, 0x00, 0x00, 0x00, 0xC0, 0x3F},                     // VT_R4
        {0x0A, 0x00, 0x04, 0x00, 0x07, 0x80},                     // VT_ERROR
        {0x05, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF},               // VT_R8
        {0x07, 0x00, 0, 0, 0, 0, 0x20, 0xE8, 0xE5, 0x40},         // VT_DATE
        {0x06, 0x00, 1, 2, 3, 4, 5, 6, 7, 0x80},                  // VT_CY
        {0x11, 0x00, 0xAB},                                       // VT_UI1
        {0x08, 0x00, 0, 0, 0, 0},                                 // an empty text
        {0x08, 0x00, 4, 0, 0, 0, 'a', 0, 'b', 0},                 // as long as the target "he"
        {0x08, 0x00, 8, 0, 0, 0, 'h', 0, 'e', 0, 'l', 0, 'd', 0}, // as long as "held"
        {0x08, 0x00, 3, 0, 0, 0, 'o', 'd', 'd'},                  // an odd byte length
        text64,
        text65,
        text1500,
        // Damaged: a text longer than the record, by one byte and by far; numbers cut short; a
        // type word cut short; a type that is not stored.
        {0x08, 0x00, 5, 0, 0, 0, 'a', 'b', 'c', 'd'},
        {0x08, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'},
        {0x05, 0x00, 1, 2, 3, 4, 5},
        {0x03, 0x00, 1, 2, 3},
        {0x08},
        {0x09, 0x00, 0, 0, 0, 0},
    };
    const std::function<void(VARIANT&)> targets[] = {
        [](VARIANT&) {},
        [](VARIANT& v)
        {
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(u"held");
        },
        [](VARIANT& v)
        {
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(u"he");
        },
        [](VARIANT& v)
        {
            v.vt = VT_I4;
            v.lVal = -1;
        },
    };
    for (size_t r = 0; r < std::size(records); ++r)
        for (const bool trailing : {false, true})
            for (size_t t = 0; t < std::size(targets); ++t)
            {
                SCOPED_TRACE("record " + std::to_string(r) + (trailing ? " and a byte" : "") + ", target " +
                             std::to_string(t));
                Bytes bytes = records[r];
                if (trailing)
                    bytes.push_back(0x5A);
                ArchiveMemory windowed(bytes.data(), static_cast<int>(bytes.size()));
                QByteArray streamBytes(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
                ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&streamBytes);
                ArchiveStream unwindowed(stream.Get());
                EXPECT_EQ(ReadOutcome(windowed, targets[t]), ReadOutcome(unwindowed, targets[t]));
            }
}
} // namespace
