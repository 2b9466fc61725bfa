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
} // namespace
