// The records of the job file's root streams: reading and writing them through Archive.
#include "plenwick/jobfile/JobFileRecords.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"

#include <cstring>

namespace
{
// Reads and writes the job's root records field by field through Archive, so each Read must take
// its fields in the order and width that its Write gives them. Most readers decode into locals and
// assign at the end, so a throw halfway leaves the caller's values as they were; JobUsage::Read
// instead fills the two stamps directly. The helpers turn a code into one UTF-16 unit and back,
// with 0 for an empty code.
uint16_t CodeUnit(const QString& code)
{
    return code.isEmpty() ? 0 : code.at(0).unicode();
}

QString CodeText(uint16_t unit)
{
    return unit == 0 ? QString() : QString(QChar(unit));
}
} // namespace

// ---- "@Header"

JobHeader::ReadResult JobHeader::Read(Archive& ar)
{
    uint8_t magic[6];
    for (uint8_t& byte : magic)
        ar.ReadValue(byte);
    if (std::memcmp(magic, kMagic, sizeof magic) != 0)
        return ReadResult::BadMagic;
    const WORD schema = ar.ReadSchema();
    // The major is the schema's high byte: 0x0200 gives 2, and 0x01FF still gives 1.
    const int major = schema >> 8;
    if (major == 0)
        return ReadResult::BadVersion;
    if (major != 1 && major != 2)
        return ReadResult::UnknownVersion;
    if (major == 2)
    {
        uint32_t skipped = 0; // a value of major-2 headers that the job does not use
        // These four bytes stand before the GID and must be consumed, or every later field would
        // be read from the wrong place.
        ar.ReadValue(skipped);
    }
    std::array<uint8_t, 16> readGid{};
    for (uint8_t& byte : readGid)
        ar.ReadValue(byte);
    uint16_t reserved = 0;
    // Write puts a zero here; the value read is not checked, only stepped over.
    ar.ReadValue(reserved);
    QString readKey;
    ar.ReadString(readKey);
    int32_t readCount = 0;
    ar.ReadValue(readCount);
    gid = readGid;
    key = readKey;
    saveCount = readCount;
    return ReadResult::Ok;
}

void JobHeader::Write(Archive& ar) const
{
    ar.Write(kMagic, sizeof kMagic);
    // The major is 1 whatever was read, so a header that came in with major 2 goes out without its
    // extra four bytes.
    ar.WriteSchema(0x0100);
    ar.Write(gid.data(), static_cast<int>(gid.size()));
    ar.WriteValue(uint16_t{0});
    ar.WriteString(key);
    ar.WriteValue(saveCount);
}

// ---- "@Usage"

void JobUsage::Read(Archive& ar, FileStamp& creation, FileStamp& lastSave)
{
    ReadKnownSchema(ar, kJobFileSourceName, __LINE__);
    creation.Read(ar);
    lastSave.Read(ar);
}

void JobUsage::Write(Archive& ar, const FileStamp& creation, const FileStamp& lastSave)
{
    ar.WriteSchema(0x0100);
    creation.Write(ar);
    lastSave.Write(ar);
}

// ---- "@Attributes"

uint16_t JobAttributes::WrittenSchema() const
{
    uint16_t schema = 0x0100;
    // The highest major needed wins, since a major 3 record also carries the two texts of major 2.
    // With text2 and primaryIsFirst set, the result is 0x0300 | 1 = 0x0301.
    if (!text2.isEmpty() || !text3.isEmpty())
        schema = 0x0300;
    else if (!text1.isEmpty() || !templateFolder.isEmpty())
        schema = 0x0200;
    return static_cast<uint16_t>(schema | (primaryIsFirst ? 1 : 0));
}

void JobAttributes::Read(Archive& ar)
{
    const WORD schema = ReadKnownSchema(ar, kJobFileSourceName, __LINE__, 3);
    const int major = schema >> 8;
    // Starting from a fresh object, not from the present members, is what empties the texts that a
    // lower major does not store.
    JobAttributes read;
    read.primaryIsFirst = (schema & 1) != 0;
    if (major >= 2)
    {
        ar.ReadString(read.text1);
        ar.ReadString(read.templateFolder);
    }
    if (major == 3)
    {
        ar.ReadString(read.text2);
        ar.ReadString(read.text3);
        QString ignored; // written empty, kept for the record's layout
        ar.ReadString(ignored);
    }
    uint8_t indexedByte = 0;
    ar.ReadValue(indexedByte);
    read.indexed = indexedByte != 0;
    ar.ReadValue(read.storedBitmapSize);
    ar.ReadValue(read.previewBitmapSize);
    AspectRatios::Read(ar, read.aspectRatios);
    *this = read;
}

void JobAttributes::Write(Archive& ar) const
{
    const uint16_t schema = WrittenSchema();
    ar.WriteSchema(schema);
    // The branches below must match those in Read, as the major alone tells a reader which texts
    // are present.
    const int major = schema >> 8;
    if (major >= 2)
    {
        ar.WriteString(text1);
        ar.WriteString(templateFolder);
    }
    if (major == 3)
    {
        ar.WriteString(text2);
        ar.WriteString(text3);
        ar.WriteString(QString());
    }
    ar.WriteValue(static_cast<uint8_t>(indexed ? 1 : 0));
    ar.WriteValue(storedBitmapSize);
    ar.WriteValue(previewBitmapSize);
    AspectRatios::Write(ar, aspectRatios);
}

// ---- "@ImageViews"

void JobImageViews::Read(Archive& ar, ImageViewMap& views)
{
    ReadKnownSchema(ar, kJobFileSourceName, __LINE__);
    // The count is checked before the loop, in 64 bits so that the product cannot overflow: with
    // 60 bytes left, 10 pairs pass, while 11 would need 66 and throw.
    int32_t count = 0;
    ar.ReadValue(count);
    // Each pair takes at least one byte for the code and five for the id record.
    if (count < 0 || static_cast<int64_t>(count) * 6 > ar.Remaining())
        throw Archive::EndOfFile(kJobFileSourceName, __LINE__);
    // The copy keeps the pairs already in the map, so those read are merged with them, and a throw
    // in the loop loses only the copy.
    ImageViewMap read = views;
    for (int32_t i = 0; i < count; ++i)
    {
        QString code;
        ObjectID id;
        ar.ReadString(code);
        ObjectID::Read(ar, id);
        // Without the erase, emplace would keep the earlier pair, because "ab" and "AB" are the
        // same key in this map.
        read.erase(code); // the later pair wins, with its own spelling of the code
        read.emplace(code, id);
    }
    views = std::move(read);
}

void JobImageViews::Write(Archive& ar, const ImageViewMap& views)
{
    ar.WriteSchema(0x0100);
    ar.WriteValue(static_cast<int32_t>(views.size()));
    for (const auto& [code, id] : views)
    {
        ar.WriteString(code);
        ObjectID::Write(ar, id);
    }
}

// ---- "@HeightSettings"

void JobHeightSettings::Read(Archive& ar, HeightSettings& settings)
{
    ReadKnownSchema(ar, kJobFileSourceName, __LINE__);
    HeightSettings read;
    uint16_t code = 0;
    ar.ReadValue(code);
    read.code1 = CodeText(code);
    ar.ReadString(read.height1);
    ar.ReadValue(code);
    read.code2 = CodeText(code);
    ar.ReadString(read.height2);
    settings = read;
}

void JobHeightSettings::Write(Archive& ar, const HeightSettings& settings)
{
    ar.WriteSchema(0x0100);
    ar.WriteValue(CodeUnit(settings.code1));
    ar.WriteString(settings.height1);
    ar.WriteValue(CodeUnit(settings.code2));
    ar.WriteString(settings.height2);
}
