// The Archive form of image records and of the images list.
#include "plenwick/document/ImagesList.h"

#include "plenwick/document/DocumentArchive.h"
#include "shared/foundation/Archive.h"

namespace
{
// Stores the records of one sub-list as a small header, a count and a run of records, and reads
// them back in the same field order. ImagesList::Write and Read handle the header and count and
// pass each record to WriteImageRecord or ReadImageRecord. A record carries its own schema word,
// which ImageRecordSchema picks from the fields in use, and a higher schema adds its section after
// those of the lower ones. Nothing in the stream marks where a field begins, so the reading and
// writing functions must be changed together.
constexpr const char* kSource = "ImagesList";

uint16_t ReadWord(Archive& ar)
{
    uint16_t value = 0;
    ar.ReadValue(value);
    return value;
}

/// A length-prefixed block of opaque bytes; a length beyond the bytes left is refused before
/// anything is allocated.
QByteArray ReadBlock(Archive& ar)
{
    const int32_t length = doc_archive::ReadInt32(ar);
    if (length < 0 || length > ar.Remaining())
        throw Archive::EndOfFile(kSource, __LINE__);
    // The block gets its full size first because ReadBytes fills the memory behind data(); a
    // length of 0 gives an empty block.
    QByteArray block(length, '\0');
    doc_archive::ReadBytes(ar, block.data(), length);
    return block;
}

void WriteBlock(Archive& ar, const QByteArray& block)
{
    doc_archive::WriteInt32(ar, static_cast<int32_t>(block.size()));
    doc_archive::WriteBytes(ar, block.constData(), static_cast<int32_t>(block.size()));
}

// In mode 1 the key counts as used only when it has keyer settings, whatever else is set; in other
// modes a difference from a default ChromaKey is enough.
bool ChromaKeyInUse(const ChromaKey& key)
{
    return key.mode == 1 ? !key.keyerSettings.isEmpty() : key != ChromaKey();
}

void WriteMark(Archive& ar, const std::optional<double>& mark)
{
    // Presence is stored apart from the value: a mark at 0.0 becomes a 1 byte and a double and
    // comes back set, while an unset mark is a single 0 byte.
    doc_archive::WriteByte(ar, mark ? 1 : 0);
    if (mark)
        doc_archive::WriteDouble(ar, *mark);
}

std::optional<double> ReadMark(Archive& ar)
{
    if (doc_archive::ReadByte(ar) == 0)
        return std::nullopt;
    return doc_archive::ReadDouble(ar);
}
} // namespace

// The tests run from the highest schema down and the first hit decides, because a schema also
// carries the sections of the lower ones. A record with a rotation of 90 and a key gets 0x0400, so
// its rotation and its chroma key, used or not, are written too. Testing the rotation first would
// give 0x0300 and lose the key.
uint16_t ImageRecordSchema(const ImageRecord& record)
{
    if (!record.maskFile.isEmpty())
        return 0x0700;
    // This asks whether a mark is set, not what it holds, so a head mark of 0.0 still needs
    // 0x0600.
    if (record.head || record.feet || record.navel)
        return 0x0600;
    if (!record.viewCropScales.empty())
        return 0x0500;
    if (!record.key.isEmpty())
        return 0x0400;
    if (record.rotation != 0)
        return 0x0300;
    if (ChromaKeyInUse(record.chromaKey))
        return 0x0200;
    return 0x0100;
}

void WriteImageRecord(Archive& ar, const ImageRecord& record, bool group)
{
    const uint16_t schema = ImageRecordSchema(record);
    doc_archive::WriteSchema(ar, schema);
    ObjectID::Write(ar, record.id);
    // This zero and the one after the flags hold places that ReadImageRecord reads and discards;
    // leaving one out would shift the fields behind it.
    doc_archive::WriteInt32(ar, 0);
    doc_archive::WriteInt32(ar, record.number);
    doc_archive::WriteString(ar, record.file);
    WriteCropScale(ar, record.cropScale);
    WriteColorCorrect(ar, record.colorCorrect);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(record.flags));
    doc_archive::WriteInt32(ar, 0);
    // The stream does not say whether the group text is there, so a record must be read with the
    // same `group` it was written with.
    if (group)
        doc_archive::WriteString(ar, record.groupText);
    record.details.Write(ar);
    WriteDetails(ar, record.extraDetails);
    // This section depends on a flag bit and not on the schema, so even a 0x0100 record can have
    // it. The reader can decide because the flags come earlier in the stream.
    if (record.flags & ImageRecord::FlagAdjustments)
    {
        doc_archive::WriteInt32(ar, record.orientation);
        doc_archive::WriteByte(ar, record.flipVertical);
        doc_archive::WriteByte(ar, record.flipHorizontal);
        WriteBlock(ar, record.lutBlock);
        WriteBlock(ar, record.sharpenBlock);
    }
    if (schema >= 0x0200)
        WriteChromaKey(ar, record.chromaKey);
    if (schema >= 0x0300)
        doc_archive::WriteInt32(ar, record.rotation);
    if (schema >= 0x0400)
        doc_archive::WriteString(ar, record.key);
    if (schema >= 0x0500)
    {
        doc_archive::WriteInt32(ar, static_cast<int32_t>(record.viewCropScales.size()));
        for (const auto& [view, cs] : record.viewCropScales)
        {
            ObjectID::Write(ar, view);
            WriteCropScale(ar, cs);
        }
    }
    if (schema >= 0x0600)
    {
        WriteMark(ar, record.head);
        WriteMark(ar, record.feet);
        WriteMark(ar, record.navel);
    }
    if (schema >= 0x0700)
    {
        doc_archive::WriteString(ar, record.maskFile);
        ar.WriteValue(record.mask.autoLevel);
        ar.WriteValue(record.mask.black);
        ar.WriteValue(record.mask.white);
        // ReadImageRecord fills the five doubles in this same order; a swap on one side only would
        // exchange two settings without an error.
        for (double v :
             {record.mask.cropX, record.mask.cropY, record.mask.scale, record.mask.rotate, record.mask.blur})
            doc_archive::WriteDouble(ar, v);
    }
}

void ReadImageRecord(Archive& ar, ImageRecord& record, bool group)
{
    uint16_t schema = doc_archive::ReadSchema(ar);
    if ((schema >> 8) == 0)
        doc_archive::ThrowBadValue(kSource, __LINE__); // no version writes a major of 0
    // Any minor of major 1 is read with the 0x0100 layout, so 0x0105 passes. Above that only the
    // exact words listed do, and 0x0201 is refused.
    if ((schema >> 8) == 1)
        schema = 0x0100;
    else if (schema != 0x0200 && schema != 0x0300 && schema != 0x0400 && schema != 0x0500 &&
             schema != 0x0600 && schema != 0x0700)
        doc_archive::ThrowBadSchema(kSource, __LINE__);

    ObjectID::Read(ar, record.id);
    doc_archive::ReadInt32(ar);
    record.number = doc_archive::ReadInt32(ar);
    record.file = doc_archive::ReadString(ar);
    ReadCropScale(ar, record.cropScale);
    ReadColorCorrect(ar, record.colorCorrect);
    record.flags = static_cast<uint32_t>(doc_archive::ReadInt32(ar));
    doc_archive::ReadInt32(ar);
    if (group)
        record.groupText = doc_archive::ReadString(ar);
    record.details.Read(ar);
    ReadDetails(ar, record.extraDetails);
    if (record.flags & ImageRecord::FlagAdjustments)
    {
        record.orientation = doc_archive::ReadInt32(ar);
        record.flipVertical = doc_archive::ReadByte(ar);
        record.flipHorizontal = doc_archive::ReadByte(ar);
        record.lutBlock = ReadBlock(ar);
        record.sharpenBlock = ReadBlock(ar);
    }

    // From here on, a field the schema lacks is set to its default, so a record object that was
    // used before does not keep old values.
    record.chromaKey = ChromaKey();
    if (schema >= 0x0200)
        ReadChromaKey(ar, record.chromaKey);
    record.rotation = schema >= 0x0300 ? doc_archive::ReadInt32(ar) : 0;
    record.key = schema >= 0x0400 ? doc_archive::ReadString(ar) : QString();
    record.viewCropScales.clear();
    if (schema >= 0x0500)
    {
        const int32_t count = doc_archive::ReadInt32(ar);
        if (count < 0)
            doc_archive::ThrowBadSchema(kSource, __LINE__);
        // Nothing is reserved from the count, so one that is too large runs on until the stream
        // ends. A view stored twice keeps the later crop.
        for (int32_t i = 0; i < count; ++i)
        {
            ObjectID view;
            ObjectID::Read(ar, view);
            CropScale cs;
            ReadCropScale(ar, cs);
            record.viewCropScales[view] = cs;
        }
    }
    record.head = record.feet = record.navel = std::nullopt;
    if (schema >= 0x0600)
    {
        record.head = ReadMark(ar);
        record.feet = ReadMark(ar);
        record.navel = ReadMark(ar);
    }
    record.maskFile.clear();
    record.mask = ImageMaskSettings();
    if (schema >= 0x0700)
    {
        record.maskFile = doc_archive::ReadString(ar);
        record.mask.autoLevel = ReadWord(ar);
        record.mask.black = ReadWord(ar);
        record.mask.white = ReadWord(ar);
        for (double* v : {&record.mask.cropX, &record.mask.cropY, &record.mask.scale, &record.mask.rotate,
                          &record.mask.blur})
            *v = doc_archive::ReadDouble(ar);
    }
    // The id "12|3" becomes "12/3", while the view ids above stay as read. The duplicate check in
    // ImagesList::Read sees the rewritten form, so both spellings count as one image.
    record.id = ObjectID(QString(record.id.Text()).replace(QLatin1Char('|'), QLatin1Char('/')));
}

void ImagesList::Read(Archive& ar, bool group, int subList)
{
    doc_archive::ReadKnownSchema(ar, kSource, __LINE__);
    // Clearing waits until the schema is accepted; a negative count is found only after the old
    // content is gone.
    Clear();
    doc_archive::ReadInt32(ar);
    doc_archive::ReadInt32(ar);
    const int32_t count = doc_archive::ReadInt32(ar);
    if (count < 0)
        doc_archive::ThrowBadSchema(kSource, __LINE__);
    for (int32_t i = 0; i < count; ++i)
    {
        ImageRecord record;
        ReadImageRecord(ar, record, group);
        // The type is not part of the stored record, so it comes from the sub-list being read.
        record.type = subList;
        // A second record with the id of an earlier one (a damaged file) would be listed twice
        // and answer for the id in turn at each opening: the first one is kept.
        if (HasImage(record.id))
            continue;
        // Add would place each record before those of the same number, turning A, B, both numbered
        // 3, into B, A at every load.
        AddInStoredOrder(record, subList);
    }
}

void ImagesList::Write(Archive& ar, bool group, int subList) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, 0);
    doc_archive::WriteInt32(ar, 0);
    const int count = GetImageCount(subList);
    doc_archive::WriteInt32(ar, count);
    for (int i = 0; i < count; ++i)
        WriteImageRecord(ar, GetImageAt(i, subList), group);
}
