// The document's archive encodings: a string read into a new text gives what the archive's own
// read gives, whatever the form of the field and wherever the medium's window ends.
#include "plenwick/document/DocumentArchive.h"

#include "TestArchiveHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// What a read of a new text from `bytes` gives: the text (and whether it is null) and the byte
// after the field, or the exception's text.
std::string Outcome(const QByteArray& bytes, bool own)
{
    std::string outcome;
    ReadBytes(bytes,
              [&](Archive& ar)
              {
                  try
                  {
                      QString text;
                      if (own)
                          text = doc_archive::ReadString(ar);
                      else
                          ar.ReadString(text);
                      BYTE after = 0;
                      outcome = text.toStdString() + (text.isNull() ? " null" : "") +
                                (ar.Read(&after, 1) == 1 ? " then " + std::to_string(after) : " at the end");
                  }
                  catch (const Archive::Exception& e)
                  {
                      outcome = e.what();
                  }
              });
    return outcome;
}

TEST(DocumentArchive, ANewTextReadsAsTheArchiveReadsIt)
{
    const QByteArray seventeen(17, 'q');
    const QByteArray fields[] = {
        Bytes().u8(0).data,
        Bytes().str("S12").data,
        Bytes().str("sixteen letters!").data,
        Bytes().u8(17).data + seventeen,
        Bytes().str("a label of forty characters, seven-bit..").data,
        // The code page's upper half at the start, in the middle and at the end.
        Bytes().str("\x80uro").data,
        Bytes().str("Zo\xeb M\xfcller, class 4").data,
        Bytes().str("twenty-six letters and \x80").data,
        // Longer prefixes and UTF-16.
        Bytes().u8(0xFF).u16(3).data + "abc",
        Bytes().u8(0xFF).u16(0xFFFE).u8(2).u16('h').u16(0x20AC).data,
        // Damaged: a length past the end.
        Bytes().u8(5).data + "abc",
        Bytes().u8(0xFF).data,
    };
    for (const QByteArray& field : fields)
        for (const bool trailing : {false, true})
        {
            const QByteArray bytes = trailing ? field + "\x5A" : field;
            SCOPED_TRACE(bytes.toHex().toStdString());
            EXPECT_EQ(Outcome(bytes, true), Outcome(bytes, false));
        }
}

// A look ahead over entries of an id and a value counts their texts where the window holds
// them all in forms whose sizes show; anything else it leaves to the reads.
TEST(DocumentArchive, ALookAheadOverKeyedValuesCountsTheirTexts)
{
    const Bytes two = Bytes().id("a").u16(VT_BSTR).u32(3).u16('x').u8('y').id("bc").u16(VT_I4).u32(7);
    const QByteArray longKey = Bytes().u16(0x0100).u8(0xFF).u16(1).data + "k";
    // Forty entries of 22-character keys and 5-byte texts: a window far longer than one entry.
    QByteArray forty;
    for (int i = 0; i < 40; ++i)
        forty +=
            Bytes().id(QByteArray(22, char('A' + i % 26)).constData()).u16(VT_BSTR).u32(5).data + "texts";
    struct Case
    {
        const char* name;
        int32_t count;
        QByteArray bytes;
        bool holds;
        size_t texts, textBytes;
    };
    const Case cases[] = {
        {"TextAndNumber", 2, two.data, true, 1, 3},
        {"FewerThanThere", 1, two.data, true, 1, 3},
        {"MoreThanThere", 3, two.data, false, 0, 0},
        {"CutInTheLastValue", 2, two.data.left(two.data.size() - 1), false, 0, 0},
        {"ManyEntries", 40, forty, true, 40, 200},
        {"ManyEntriesCutInTheLastValue", 40, forty.left(forty.size() - 1), false, 0, 0},
        {"ManyEntriesCutInAKey", 40, forty.left(forty.size() - 20), false, 0, 0},
        {"EmptyTextsAndEmptyValues", 2, Bytes().id("a").u16(VT_BSTR).u32(0).id("b").u16(VT_EMPTY).data, true,
         0, 0},
        {"TwoTexts", 2, Bytes().id("a").u16(VT_BSTR).u32(2).u16('x').id("b").u16(VT_BSTR).u32(4).u32(0).data,
         true, 2, 6},
        {"ALongerKeyForm", 1, longKey + Bytes().u16(VT_I4).u32(1).data, false, 0, 0},
        {"AnArray", 1, Bytes().id("a").u16(VT_ARRAY | VT_I4).u16(VT_I4).data, false, 0, 0},
        {"ATextLongerThanThere", 1, Bytes().id("a").u16(VT_BSTR).u32(0xFFFFFFF0u).data, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReadBytes(c.bytes,
                  [&](Archive& ar)
                  {
                      size_t texts = 99, textBytes = 99;
                      const bool holds = doc_archive::PeekKeyedValues(ar, c.count, texts, textBytes);
                      EXPECT_EQ(holds, c.holds);
                      if (holds)
                      {
                          EXPECT_EQ(texts, c.texts);
                          EXPECT_EQ(textBytes, c.textBytes);
                      }
                      // Nothing was taken.
                      EXPECT_EQ(ar.Remaining(), c.bytes.size());
                  });
    }
}

// A text value whose bytes the window holds is taken from there; anything else is left whole
// for the archive's own read of the value.
TEST(DocumentArchive, ATextValueInTheWindowIsTakenAndAnyOtherValueLeft)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* outcome;
    };
    const Case cases[] = {
        {"Text", Bytes().u16(VT_BSTR).u32(4).u16('h').u16('i').data, "taken 68006900"},
        {"OddLength", Bytes().u16(VT_BSTR).u32(3).u16('h').u8('i').data, "taken 680069"},
        {"Number", Bytes().u16(VT_I4).u32(7).data, "left type 3"},
        {"EmptyText", Bytes().u16(VT_BSTR).u32(0).data, "left type 8"},
        {"TextCutShort", Bytes().u16(VT_BSTR).u32(8).u16('h').data, "left End of file"},
        {"LengthCutShort", Bytes().u16(VT_BSTR).u16(2).data, "left End of file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string outcome;
        ReadBytes(
            c.bytes + "\x5A",
            [&](Archive& ar)
            {
                UINT count = 0;
                if (const BYTE* text = doc_archive::TakeWindowText(ar, count))
                {
                    outcome =
                        "taken " +
                        QByteArray(reinterpret_cast<const char*>(text), int(count)).toHex().toStdString();
                }
                else
                {
                    try
                    {
                        Variant value;
                        doc_archive::ReadVariant(ar, value);
                        outcome = "left type " + std::to_string(value.vt);
                    }
                    catch (const Archive::Exception& e)
                    {
                        outcome = std::string("left ") + e.what();
                        return;
                    }
                }
                BYTE after = 0;
                ar.ReadValue(after);
                EXPECT_EQ(after, 0x5A);
            });
        EXPECT_EQ(outcome.substr(0, std::string(c.outcome).size()), c.outcome);
    }
}
} // namespace
