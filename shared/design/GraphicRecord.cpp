// Writing the graphic record and hashing it for content keys.
#include "shared/design/GraphicRecord.h"

#include "platform/com/ComError.h"
#include "shared/foundation/MD5_IStream.h"

#include <cstring>
#include <limits>

namespace
{
// A stream may report success yet take fewer bytes, so the count is checked too and a short write
// becomes an error.
void WriteBytes(IStream* stream, const void* data, ULONG size)
{
    ULONG written = 0;
    ComCheck(stream->Write(data, size, &written));
    if (written != size)
        _com_issue_error(STG_E_MEDIUMFULL);
}

// Shifting an unsigned copy makes the byte order independent of the machine and keeps negative
// values in two's complement: 0x0100 is written as 00 01, and a 32-bit -1 as four FF bytes.
template <class T> void WriteLittle(IStream* stream, T value)
{
    uint8_t bytes[sizeof(T)];
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    WriteBytes(stream, bytes, sizeof bytes);
}

uint64_t Seek(IStream* stream, int64_t offset, DWORD origin)
{
    LARGE_INTEGER move{};
    move.QuadPart = offset;
    ULARGE_INTEGER position{};
    ComCheck(stream->Seek(move, origin, &position));
    return position.QuadPart;
}

// Writes a 4-byte length, the data `write` puts into the stream, and then goes back to fill
// the length in; the stream is left at the end of the data.
template <class Writer> void WriteWithLength(IStream* stream, Writer&& write)
{
    // The position is absolute, so a record may begin anywhere in the stream, but the stream must
    // be able to seek.
    const uint64_t lengthAt = Seek(stream, 0, STREAM_SEEK_CUR);
    WriteLittle<uint32_t>(stream, 0);
    write();
    const uint64_t end = Seek(stream, 0, STREAM_SEEK_CUR);
    // The four bytes of the length field itself do not count: a field at 10 and an end at 114 give
    // 100.
    const uint64_t length = end - lengthAt - 4;
    if (length > std::numeric_limits<uint32_t>::max())
        _com_issue_error(STG_E_MEDIUMFULL);
    // The placeholder is already the right value and the stream already stands at the end.
    if (length == 0)
        return;
    Seek(stream, static_cast<int64_t>(lengthAt), STREAM_SEEK_SET);
    WriteLittle<uint32_t>(stream, static_cast<uint32_t>(length));
    Seek(stream, static_cast<int64_t>(end), STREAM_SEEK_SET);
}

void WriteBitmapForm(IStream* stream, jvxImage::IBitmap* bitmap, LONG extra)
{
    ComCheck(bitmap->SetStreamOptions(extra, 0));
    ComCheck(bitmap->SaveToStream(stream, 0));
}
} // namespace

void WriteGraphicRecord(IStream* stream, const GraphicValue& value, const ReducedCopyMaker& reduce,
                        bool includeFull)
{
    if (!stream)
        _com_issue_error(E_POINTER);
    const GraphicValue::Kind kind = value.GetKind();
    if (kind != GraphicValue::kBitmap && kind != GraphicValue::kVector)
        _com_issue_error(E_INVALIDARG);

    jvxImage::IBitmap* mask = kind == GraphicValue::kBitmap ? value.Mask().Get() : nullptr;
    // The schema is chosen from the mask pointer, the same test that decides whether mask data
    // follows, so the two cannot disagree.
    WriteLittle<uint16_t>(stream, mask ? kGraphicRecordSchemaWithMask : kGraphicRecordSchema);
    WriteLittle<int32_t>(stream, kind);
    WriteLittle<int32_t>(stream, value.MaskColor());
    if (mask)
        WriteBitmapForm(stream, mask, 0);

    if (kind == GraphicValue::kBitmap)
    {
        jvxImage::IBitmap* full = value.Bitmap().Get();
        ComPtr<jvxImage::IBitmap> reduced;
        // The reduced copy is made from the full bitmap even when includeFull is false, so leaving
        // the full one out does not lose it.
        if (full && reduce)
            reduced = reduce(full);
        WriteBitmapPayload(stream, reduced.Get(), includeFull ? full : nullptr, 1);
    }
    else
    {
        WriteLittle<uint16_t>(stream, kGraphicPayloadSchema);
        WriteWithLength(stream,
                        [&]
                        {
                            // Writing nothing leaves the length at 0, which is how a missing
                            // picture is stored.
                            if (!value.Graphic())
                                return;
                            // Saving goes through IGraphic2; a picture that does not offer it
                            // fails with E_POINTER rather than being stored as empty.
                            ComPtr<jvxImage::IGraphic2> graphic2 = value.Graphic().As<jvxImage::IGraphic2>();
                            if (!graphic2)
                                _com_issue_error(E_POINTER);
                            ComCheck(graphic2->SaveToStream(stream, 0));
                        });
    }
}

void WriteBitmapPayload(IStream* stream, jvxImage::IBitmap* reduced, jvxImage::IBitmap* full, LONG extra)
{
    if (!stream)
        _com_issue_error(E_POINTER);
    WriteLittle<uint16_t>(stream, kGraphicPayloadSchema);
    // The order is part of the format. A null bitmap still writes its length field, so the second
    // part can be found without knowing whether the first was present.
    for (jvxImage::IBitmap* bitmap : {reduced, full})
    {
        WriteWithLength(stream,
                        [&]
                        {
                            if (bitmap)
                                WriteBitmapForm(stream, bitmap, extra);
                        });
    }
}

// Hashes by writing the ordinary record into a digesting stream, so any change to the record
// layout also changes the keys.
GraphicContentKey GraphicRecordDigest(const GraphicValue& value, const ReducedCopyMaker& reduce)
{
    GraphicContentKey key{};
    if (value.IsEmpty())
        return key;
    ComPtr<CMD5_IStream> stream = MakeCom<CMD5_IStream>();
    WriteGraphicRecord(stream.Get(), value, reduce, true);
    uint8_t digest[16];
    // Taken only after the whole record is written, because WriteWithLength goes back to fill in
    // lengths.
    stream->GetDigest(digest);
    std::memcpy(key.data(), digest, key.size());
    return key;
}
