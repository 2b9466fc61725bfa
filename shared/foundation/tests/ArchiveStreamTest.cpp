// ArchiveStream over a real compound-file stream and over the memory stream: every VARIANT type
// the archive stores survives a commit and a reopen byte for byte; stream failures become
// Archive::Exception.
#include "shared/foundation/tests/ArchiveTestSupport.h"

#include "shared/foundation/Bytes_IStream.h"

#include "platform/com/Bstr.h"
#include "platform/storage/StorageApi.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Fills `value` with one sample of each type the archive stores.
using Maker = std::function<void(VARIANT&)>;

// Builds a 2 x 3 x 2 array with indices 0..1, -1..1 and 5..6, so a lower bound that is lost or
// loses its sign changes the encoding. The caller owns the result, which is null when
// SafeArrayCreate fails.
SAFEARRAY* Matrix(VARTYPE vt)
{
    SAFEARRAYBOUND bounds[3] = {{2, 0}, {3, -1}, {2, 5}};
    SAFEARRAY* array = SafeArrayCreate(vt, 3, bounds);
    void* data = nullptr;
    if (array && SUCCEEDED(SafeArrayAccessData(array, &data)))
    {
        auto* bytes = static_cast<uint8_t*>(data);
        // The factors repeat the element counts in `bounds`, so change both together: a larger
        // product would write past the array's data. VT_R8 gives 12 * 8 = 96 bytes.
        const size_t size = 2 * 3 * 2 * SafeArrayGetElemsize(array);
        // The step of 7 makes neighbouring bytes differ, so swapped or shifted elements show up.
        // The cast wraps: i = 37 gives 260, stored as 4.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        // An array that stays locked cannot be destroyed, so the access has to end before the
        // array is handed out.
        SafeArrayUnaccessData(array);
    }
    return array;
}

// Pairs a label for failure messages with a function that builds the sample afresh. The round-trip
// test calls the makers once to write and again to compare, and matches them to the stored bytes
// by index, so the order must not change between the two passes.
std::vector<std::pair<std::string, Maker>> EveryStoredType()
{
    std::vector<std::pair<std::string, Maker>> makers = {
        {"EMPTY", [](VARIANT&) {}},
        {"NULL", [](VARIANT& v) { v.vt = VT_NULL; }},
        {"I2",
         [](VARIANT& v)
         {
             v.vt = VT_I2;
             v.iVal = -12345;
         }},
        {"I4",
         [](VARIANT& v)
         {
             v.vt = VT_I4;
             v.lVal = -123456789;
         }},
        {"R4",
         [](VARIANT& v)
         {
             v.vt = VT_R4;
             v.fltVal = 3.25f;
         }},
        {"R8",
         [](VARIANT& v)
         {
             v.vt = VT_R8;
             v.dblVal = -1.0e300;
         }},
        {"CY",
         [](VARIANT& v)
         {
             v.vt = VT_CY;
             // One above the lowest 64-bit value, so a currency passed through a double or a
             // 32-bit integer would not survive.
             v.cyVal.int64 = -9223372036854775807LL;
         }},
        {"DATE",
         [](VARIANT& v)
         {
             v.vt = VT_DATE;
             v.date = 45000.75;
         }},
        {"BSTR",
         [](VARIANT& v)
         {
             v.vt = VT_BSTR;
             // The umlaut fits in one Latin-1 byte while the euro sign does not, so the text
             // survives only if whole UTF-16 units are kept.
             v.bstrVal = SysAllocString(u"Sch\u00fcler \u20ac");
         }},
        {"EmptyBSTR",
         [](VARIANT& v)
         {
             v.vt = VT_BSTR;
             // A BSTR of length zero that is not a null pointer; the null form is covered in
             // ArchiveTest.cpp.
             v.bstrVal = SysAllocString(u"");
         }},
        {"ERROR",
         [](VARIANT& v)
         {
             v.vt = VT_ERROR;
             v.scode = E_INVALIDARG;
         }},
        {"BOOL",
         [](VARIANT& v)
         {
             v.vt = VT_BOOL;
             v.boolVal = VARIANT_FALSE;
         }},
        {"UI1",
         [](VARIANT& v)
         {
             v.vt = VT_UI1;
             v.bVal = 200;
         }},
        {"ArrayOfBSTR",
         [](VARIANT& v)
         {
             v.vt = VT_ARRAY | VT_BSTR;
             // The four elements stay null. An array of this type is stored as its type and bounds
             // without element data, as ArchiveTest.cpp pins down.
             v.parray = SafeArrayCreateVector(VT_BSTR, 0, 4);
         }},
        {"ArrayOfVARIANT",
         [](VARIANT& v)
         {
             v.vt = VT_ARRAY | VT_VARIANT;
             v.parray = SafeArrayCreateVector(VT_VARIANT, 1, 2);
         }},
    };
    // This list is wider than the scalars above: VT_I1, for example, is refused as a plain value
    // (see ArchiveTest.cpp) but is stored as an array element.
    for (VARTYPE vt :
         {VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_ERROR, VT_BOOL, VT_I1, VT_UI1, VT_UI2, VT_UI4})
    {
        // `vt` is captured by value because the lambda runs after the loop variable is gone. The
        // number in the label is the VARTYPE itself, so VT_I2 becomes "Matrix2".
        makers.push_back({"Matrix" + std::to_string(vt), [vt](VARIANT& v)
                          {
                              v.vt = VT_ARRAY | vt;
                              v.parray = Matrix(vt);
                          }});
    }
    return makers;
}

// Turns a VARIANT into its archive bytes through a separate memory archive. Comparing these bytes
// stands in for a comparison written per type, and covers array bounds and elements as well.
Bytes Encoding(const VARIANT& value)
{
    ArchiveMemory archive;
    archive.WriteVariant(value);
    return Contents(archive);
}

TEST(ArchiveStream, EveryVariantTypeRoundTripsThroughACompoundFile)
{
    // Declared first so that it is destroyed last, when the storage and stream declared after it
    // have let go of the file in this directory.
    QTemporaryDir dir;
    const std::u16string path = (dir.path() + "/values.zqb").toStdU16String();
    const auto makers = EveryStoredType();
    std::vector<Bytes> written;
    {
        // The inner scope ends the write session: the root is opened STGM_SHARE_EXCLUSIVE and has
        // to be released before the file can be opened again below.
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path.c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, 0,
                                   root.ReleaseAndGetAddressOf()),
                  S_OK);
        ComPtr<IStream> stream;
        ASSERT_EQ(root->CreateStream(u"@Values", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                     stream.ReleaseAndGetAddressOf()),
                  S_OK);
        ArchiveStream archive(stream.Get());
        archive.WriteSchema(0x0100);
        for (const auto& [name, make] : makers)
        {
            Var value;
            make(value);
            // The reference bytes are taken from the same object just before it goes to the
            // stream, so written[i] belongs to makers[i].
            written.push_back(Encoding(value));
            archive.WriteVariant(value);
        }
        // A marker behind the values: if reading them back takes too few or too many bytes, the
        // string read at the end does not match.
        archive.WriteString("end");
        stream.Reset();
        // The root is transacted, so without the commit the new stream would be dropped when the
        // storage is released.
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                             root.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IStream> stream;
    // Streams inside a compound file must be opened STGM_SHARE_EXCLUSIVE, even for reading and
    // even though the root here uses STGM_SHARE_DENY_WRITE.
    ASSERT_EQ(root->OpenStream(u"@Values", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                               stream.ReleaseAndGetAddressOf()),
              S_OK);
    ArchiveStream archive(stream.Get());
    // The word written was 0x0100; its high byte, the major, is 1.
    EXPECT_EQ(archive.ReadSchema() >> 8, 1);
    for (size_t i = 0; i < makers.size(); ++i)
    {
        Var value;
        archive.ReadVariant(value);
        EXPECT_EQ(Encoding(value), written[i]) << makers[i].first;
        Var original;
        // The sample is built again because the written one is gone. Checking `vt` separately
        // gives a readable message when the type itself changed.
        makers[i].second(original);
        EXPECT_EQ(value.vt, original.vt) << makers[i].first;
    }
    QString end;
    archive.ReadString(end);
    EXPECT_EQ(end, "end");
    Var past;
    // The string was the last item, so even the type word of one more VARIANT is missing.
    EXPECT_THROW(archive.ReadVariant(past), Archive::EndOfFile);
}

TEST(ArchiveStream, ValuesReadBackEqual)
{
    // The stream is given the address of this array, so the array is declared first and outlives
    // it.
    QByteArray bytes;
    ComPtr<CBytes_IStream> memory = MakeCom<CBytes_IStream>(&bytes);
    ArchiveStream archive(memory.Get());
    Var text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"Gr\u00fc\u00dfe");
    archive.WriteVariant(text);
    archive.WriteStringA("8-bit");
    // Reading and writing share one position, so the test has to go back to the start and then
    // read in the order it wrote. Origin 0 counts from the start, and the new position is
    // returned.
    EXPECT_EQ(archive.Seek(0, 0), 0);
    Var back;
    archive.ReadVariant(back);
    ASSERT_EQ(back.vt, VT_BSTR);
    // The length comes from SysStringLen rather than from a terminator, so a wrong stored length
    // is noticed.
    EXPECT_EQ(std::u16string(back.bstrVal, SysStringLen(back.bstrVal)), u"Gr\u00fc\u00dfe");
    QByteArray narrow;
    archive.ReadStringA(narrow);
    EXPECT_EQ(narrow, "8-bit");
    // Nothing is left over: the two reads took exactly the bytes that the two writes produced.
    EXPECT_EQ(archive.Remaining(), 0);
    // The memory stream ignores SetSize, so Truncate reports the size asked for.
    EXPECT_EQ(archive.Seek(2, 0), 2);
    EXPECT_EQ(archive.Truncate(), 2);
}

TEST(ArchiveStream, StreamFailuresBecomeArchiveExceptions)
{
    // A null stream is refused in the constructor, before any read or write.
    EXPECT_THROW(ArchiveStream(nullptr), Archive::Exception);
    QByteArray bytes("abc");
    ComPtr<CBytes_IStream> memory = MakeCom<CBytes_IStream>(&bytes);
    ArchiveStream archive(memory.Get());
    try
    {
        // The array holds 3 bytes, so offset 10 is out of range for this stream. ArchiveMemory
        // differs: it allows a position past its end.
        archive.Seek(10, 0); // beyond the end of a memory stream
        FAIL() << "seek accepted";
    }
    catch (const Archive::Exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("Archive Exception ["), std::string::npos);
    }
    // A string longer than the stream is refused before it is allocated.
    QByteArray corrupt("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7);
    // The first 0xFF announces a 16-bit length, 0xFFFF there announces a 32-bit one, and FF FF FF
    // 7F is then 0x7FFFFFFF characters, with no text behind it.
    ComPtr<CBytes_IStream> small = MakeCom<CBytes_IStream>(&corrupt);
    ArchiveStream reader(small.Get());
    QString text;
    EXPECT_THROW(reader.ReadString(text), Archive::EndOfFile);
}
} // namespace
