// The template file's header record byte by byte, its schema stamping and reading rules, the
// storage locations and their equality, and the blob read with its fixed identifiers.
#include "shared/design/DesignFile.h"

#include "platform/com/ComError.h"
#include "shared/design/Designs.h"
#include "shared/design/tests/DesignTestSupport.h"
#include "shared/foundation/Archive.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace designtest;

namespace
{
// Builds the part of the header before the texts by hand, so the writer is checked against bytes
// it did not produce. The length is 5 + 2 + 4 + 4 + 16 + 4 = 35, the offset at which the first
// text starts.
QByteArray Fixed(WORD schema, int32_t kind, uint32_t flags, const GUID& guid, int32_t revision)
{
    QByteArray b("@qvk@", 5);
    // Appends the lowest `n` bytes of `v`, low byte first, whatever the byte order of the host.
    auto le = [&](uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.append(char(v >> (8 * i)));
    };
    le(schema, 2);
    le(uint32_t(kind), 4);
    le(flags, 4);
    le(guid.Data1, 4);
    le(guid.Data2, 2);
    le(guid.Data3, 2);
    // Data4 is a byte array, so it is copied as it stands, while the three integers before it are
    // written little-endian.
    b.append(reinterpret_cast<const char*>(guid.Data4), 8);
    le(uint32_t(revision), 4);
    return b;
}

// Returns the whole stream, including anything left behind the record.
QByteArray Written(const DesignHeader& header)
{
    ComPtr<IStorage> storage = MemoryStorage();
    WriteDesignHeader(storage.Get(), header);
    return StreamBytes(storage.Get(), u"@Header");
}

// Puts the bytes into a fresh storage, so nothing from an earlier header can follow them. Reading
// is strict unless the caller asks otherwise.
DesignHeader ReadBack(const QByteArray& bytes, bool strict = true)
{
    ComPtr<IStorage> storage = MemoryStorage();
    PutStream(storage.Get(), u"@Header", bytes);
    return ReadDesignHeader(storage.Get(), strict);
}

// The fields are chosen so that the stored bytes run from 1 to 16, which makes a swapped byte
// order easy to see.
const GUID kGuid{0x04030201, 0x0605, 0x0807, {9, 10, 11, 12, 13, 14, 15, 16}};

TEST(DesignHeaderBytes, TheEmptyHeaderIsFortyOneBytes)
{
    DesignHeader h;
    h.kind = 2;
    h.flags = kDesignFlagComponent | kDesignFlagOrientation;
    h.guid = kGuid;
    h.revision = 7;
    const QByteArray bytes = Written(h);
    // The six empty texts take one zero length byte each, which gives 35 + 6 = 41.
    EXPECT_EQ(bytes, Fixed(0x0100, 2, 0x11, kGuid, 7) + QByteArray(6, '\0'));
    EXPECT_EQ(bytes.size(), 41);
    EXPECT_EQ(bytes.mid(15, 4), QByteArray::fromHex("01020304")) << "Data1 little-endian";
}

TEST(DesignHeaderBytes, SchemaIsTheLowestThatCoversTheLastText)
{
    struct Case
    {
        // A pointer to the one text the row fills, or null for a header whose texts are all empty.
        QString DesignHeader::*text;
        WORD schema;
    } cases[] = {
        {nullptr, 0x0100},
        {&DesignHeader::description, 0x0100},
        {&DesignHeader::key, 0x0100},
        {&DesignHeader::priceCode, 0x0110},
        {&DesignHeader::sizeCode, 0x0120},
        {&DesignHeader::itemTags, 0x0130},
        {&DesignHeader::defaultItem, 0x0140},
    };
    for (const Case& c : cases)
    {
        DesignHeader h;
        h.kind = 0;
        if (c.text)
            h.*c.text = QStringLiteral("x");
        const QByteArray bytes = Written(h);
        EXPECT_EQ(uint8_t(bytes[5]) | (uint8_t(bytes[6]) << 8), c.schema);
        // The length byte of an empty text is already among the 41, so a one-character text adds
        // just one byte.
        EXPECT_EQ(bytes.size(), 41 + (c.text ? 1 : 0)) << "all six texts are written whatever the schema";
    }
}

TEST(DesignHeaderBytes, TextsTakeTheirArchiveForms)
{
    DesignHeader h;
    h.kind = 2;
    // 300 does not fit a one-byte length, so the text starts with ff and a 16-bit length, 2c 01
    // for 0x012c. With its characters it takes 3 + 300 bytes.
    h.description = QString(300, QLatin1Char('a'));
    // One character above 127 turns the whole text into 16-bit units: a four-byte prefix ending in
    // the count 0a, then 10 x 2 bytes, 24 in all.
    h.key = QStringLiteral("Ab\u00e9cdefghi"); // ten characters, one above 127
    const QByteArray bytes = Written(h);
    const QByteArray description = bytes.mid(35, 303);
    EXPECT_EQ(description.left(3), QByteArray::fromHex("ff2c01"));
    EXPECT_EQ(description.mid(3), QByteArray(300, 'a'));
    const QByteArray key = bytes.mid(35 + 303, 24);
    EXPECT_EQ(key.left(4), QByteArray::fromHex("fffeff0a"));
    EXPECT_EQ(key.mid(4, 6), QByteArray::fromHex("41006200e900"));
    // The last 4 bytes are the lengths of the four texts left empty.
    EXPECT_EQ(bytes.size(), 35 + 303 + 24 + 4);
    const DesignHeader read = ReadBack(bytes);
    EXPECT_EQ(read.description, h.description);
    EXPECT_EQ(read.key, h.key);
}

TEST(DesignHeaderRead, TextsBeyondTheSchemaAreLeftEmpty)
{
    DesignHeader h;
    h.kind = 4;
    h.description = QStringLiteral("Portrait");
    h.key = QStringLiteral("P1");
    QByteArray bytes = Written(h);
    // The texts of a later schema after the record, under the base schema.
    bytes.chop(4);
    // The four empty texts are replaced by one-letter ones while the schema stays 0x0100. The
    // reader has to stop after the key because of the schema, not because the bytes run out.
    bytes += QByteArray::fromHex("0150") + QByteArray::fromHex("0153") + QByteArray::fromHex("0154") +
             QByteArray::fromHex("0144");
    const DesignHeader read = ReadBack(bytes);
    EXPECT_EQ(read.kind, 4);
    EXPECT_EQ(read.key, QStringLiteral("P1"));
    EXPECT_TRUE(read.priceCode.isEmpty() && read.sizeCode.isEmpty() && read.itemTags.isEmpty() &&
                read.defaultItem.isEmpty());

    DesignHeader only;
    only.kind = 0;
    // The reverse case: only the last text is set, which raises the schema to 0x0140, and the
    // empty texts before it must still be read in their places.
    only.defaultItem = QStringLiteral("8x10");
    const DesignHeader back = ReadBack(Written(only));
    EXPECT_EQ(back.defaultItem, QStringLiteral("8x10"));
    EXPECT_TRUE(back.priceCode.isEmpty());
    // Just two length bytes follow the record. A strict read succeeds, so below 0x0110 nothing
    // after the description and the key is asked for.
    EXPECT_EQ(ReadBack(Fixed(0x0105, 1, 0, kGuid, 0) + QByteArray(2, '\0')).kind, 1)
        << "only the high byte counts";
}

TEST(DesignHeaderRead, InvalidHeadersAreEmptyForTheCatalogueAndRefusedWhenStrict)
{
    const QByteArray good = Written(DesignHeader{2});
    // In turn: a stream that ends in the middle of the schema, a wrong signature, and schema
    // 0x0200, whose high byte is not accepted.
    const QByteArray cases[] = {
        good.left(6),
        QByteArray("@qvx@") + good.mid(5),
        good.left(5) + QByteArray::fromHex("0002") + good.mid(7),
    };
    for (const QByteArray& bytes : cases)
    {
        EXPECT_EQ(ReadBack(bytes, false).kind, -1) << bytes.toHex().toStdString();
        try
        {
            ReadBack(bytes, true);
            // Reached only when the read above did not throw. Without it an accepted header would
            // pass unnoticed.
            ADD_FAILURE() << "accepted " << bytes.toHex().toStdString();
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(e.Error(), E_FILE_INVALID);
            // The complete message is compared, so a change to its wording or number breaks this
            // test.
            EXPECT_STREQ(e.what(), "E_FILE_INVALID DesignFile(820)");
        }
    }
    // 36 bytes hold the record and the empty description's length byte, so reading the key runs
    // past the end. This surfaces as an archive exception, not as E_FILE_INVALID.
    EXPECT_THROW(ReadBack(good.left(36)), Archive::EndOfFile) << "a short text";
    // A null storage throws even in a lenient read. Only a missing or invalid header gives the
    // empty one.
    EXPECT_THROW(ReadDesignHeader(nullptr, false), _com_error);
    ComPtr<IStorage> none = MemoryStorage();
    EXPECT_EQ(ReadDesignHeader(none.Get(), false).kind, -1) << "no header stream";
    // Opened strictly, a compound file without a header stream is a file whose header is not
    // found, not an invalid one.
    try
    {
        ReadDesignHeader(none.Get(), true);
        ADD_FAILURE() << "a storage without a header was accepted";
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), STG_E_FILENOTFOUND);
    }
}

TEST(DesignHeaderWrite, AShorterHeaderLeavesTheOldTailThatNoReaderSees)
{
    ComPtr<IStorage> storage = MemoryStorage();
    DesignHeader h;
    h.kind = 2;
    h.description = QStringLiteral("A long description of the template");
    WriteDesignHeader(storage.Get(), h);
    h.description = QStringLiteral("Short");
    WriteDesignHeader(storage.Get(), h);
    // The writer starts at the beginning of the stream and does not shorten it. The first header
    // took 41 + 34 = 75 bytes and the second needs 46, so 29 old bytes remain behind it.
    EXPECT_EQ(StreamBytes(storage.Get(), u"@Header").size(), 41 + 34);
    EXPECT_EQ(ReadDesignHeader(storage.Get(), true).description, QStringLiteral("Short"));
}

TEST(DesignLocation, EqualityByKind)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.pit"));
    // The file has to exist, because the link comparison below can only succeed by finding out
    // which file each path leads to.
    WriteFileBytes(file, {1});
    std::filesystem::create_symlink(file.toStdString(),
                                    dir.filePath(QStringLiteral("link.pit")).toStdString());
    EXPECT_TRUE(DesignLocation() == DesignLocation());
    EXPECT_TRUE(DesignLocation(file) == DesignLocation(dir.path() + QStringLiteral("/./a.pit")));
    EXPECT_TRUE(DesignLocation(file) == DesignLocation(dir.filePath(QStringLiteral("link.pit"))))
        << "one file reached through a link";
    EXPECT_FALSE(DesignLocation(file) == DesignLocation(dir.filePath(QStringLiteral("A.pit"))))
        << "names that differ in case are two files";
    EXPECT_FALSE(DesignLocation(file) == DesignLocation());
    DesignLocation bytes;
    bytes.kind = DesignLocation::kBytes;
    bytes.bytes = {1, 2};
    DesignLocation other = bytes;
    EXPECT_TRUE(bytes == other);
    other.bytes.push_back(3);
    EXPECT_FALSE(bytes == other);
    DesignLocation blob;
    blob.kind = DesignLocation::kBlob;
    blob.table = QStringLiteral("JobExtras");
    blob.column = QStringLiteral("BlobValue");
    DesignLocation blob2 = blob;
    blob2.table = QStringLiteral("jobextras");
    EXPECT_TRUE(blob == blob2) << "identifiers compare without regard to case";
}

// Records what ReadDesignBlob asks for in place of running it. The statements accumulate, so a
// test can tell that none was added, while the parameters are those of the latest call.
class RecordingConnection : public DesignBlobConnection
{
public:
    QByteArray QuoteIdentifier(const QString& name) const override { return '`' + name.toUtf8() + '`'; }
    bool SelectBlob(const QByteArray& statement, const std::vector<QVariant>& parameters,
                    std::vector<uint8_t>& bytes) override
    {
        statements.push_back(statement);
        // The argument hides the member of the same name, so `this->` is needed to reach the
        // member.
        this->parameters = parameters;
        // Without a row the statement has still been recorded, and the caller's `bytes` are left
        // as they were.
        if (!row)
            return false;
        bytes = {7, 8, 9};
        return true;
    }
    std::vector<QByteArray> statements;
    std::vector<QVariant> parameters;
    bool row = true;
};

TEST(DesignBlob, TheStatementTakesFixedIdentifiersAndBoundKeys)
{
    auto connection = std::make_shared<RecordingConnection>();
    DesignLocation blob;
    blob.kind = DesignLocation::kBlob;
    blob.connection = connection;
    blob.table = QStringLiteral("SubjectExtras");
    blob.column = QStringLiteral("BlobValue");
    // The keys become the conditions in this order, and their values are bound in the same order,
    // so `parameters[1]` below belongs to FieldID.
    blob.keys = {{QStringLiteral("SubjectID"), 12},
                 {QStringLiteral("FieldID"), QStringLiteral("3; DROP TABLE x")}};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadDesignBlob(blob, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{7, 8, 9}));
    ASSERT_EQ(connection->statements.size(), 1u);
    EXPECT_EQ(connection->statements[0],
              QByteArray("SELECT `BlobValue` FROM `SubjectExtras` WHERE `SubjectID` = ? AND `FieldID` = ?"));
    EXPECT_EQ(connection->parameters[1].toString(), QStringLiteral("3; DROP TABLE x"))
        << "a value is bound, never spliced";
    connection->row = false;
    // A missing row is an ordinary false here. OpenDesignStorage turns the same result into
    // STG_E_FILENOTFOUND.
    EXPECT_FALSE(ReadDesignBlob(blob, bytes));
    try
    {
        OpenDesignStorage(blob, false, true);
        ADD_FAILURE() << "no row opened";
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), STG_E_FILENOTFOUND);
    }

    // Applies one change to a copy of the valid location. The unchanged statement count shows that
    // the names and keys are checked before the connection is asked for anything.
    const auto refuse = [&](auto change)
    {
        DesignLocation bad = blob;
        change(bad);
        const size_t before = connection->statements.size();
        EXPECT_THROW(ReadDesignBlob(bad, bytes), CMyException);
        EXPECT_EQ(connection->statements.size(), before) << "nothing is run";
    };
    refuse([](DesignLocation& l) { l.table = QStringLiteral("Subjects; --"); });
    // `Image` is a well-formed name and is refused all the same, so the column has to be one that
    // is expected, not merely one without special characters.
    refuse([](DesignLocation& l) { l.column = QStringLiteral("Image"); });
    refuse([](DesignLocation& l) { l.keys[0].first = QStringLiteral("1=1 OR SubjectID"); });
    // Without keys the statement would have no condition to pick out a row.
    refuse([](DesignLocation& l) { l.keys.clear(); });
}

TEST(DesignStorage, FilesThatAreNoTemplatesAndMissingFiles)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pit"));
    // 600 bytes exceed the 512-byte header of a compound file, so the file is turned down for its
    // content and not for being too short.
    WriteFileBytes(plain, std::vector<uint8_t>(600, 'x'));
    // Here a file that is no compound file gives a null storage. With both flags true, as below,
    // the same file raises E_FILE_INVALID.
    EXPECT_FALSE(OpenDesignStorage(DesignLocation(plain), false, false));
    EXPECT_EQ(ReadDesignFileHeader(plain).kind, -1);
    EXPECT_EQ(ReadTemplateFileHeader(plain).kind, -1);
    try
    {
        OpenDesignStorage(DesignLocation(plain), true, true);
        ADD_FAILURE();
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), E_FILE_INVALID);
    }
    const QString missing = dir.filePath(QStringLiteral("missing.pit"));
    try
    {
        // Unlike a file of the wrong format, a missing file throws even with both flags false, and
        // the message has to name the path.
        OpenDesignStorage(DesignLocation(missing), false, false);
        ADD_FAILURE();
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), STG_E_FILENOTFOUND);
        EXPECT_TRUE(QString::fromLocal8Bit(e.Message()).contains(missing)) << e.what();
    }
    // A default location names no source at all, and opening it is an error too.
    DesignLocation none;
    EXPECT_THROW(OpenDesignStorage(none, false, true), CMyException);
}
} // namespace
