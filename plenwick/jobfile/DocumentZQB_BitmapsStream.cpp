// The framing of the job file's bitmap streams.
#include "plenwick/jobfile/DocumentZQB_BitmapsStream.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "shared/foundation/MyException.h"

#include <cstring>

namespace
{
constexpr unsigned char kMagic[6] = {0x3C, 0x6A, 0x76, 0x78, 0x3E, 0x00}; // "<jvx>" and a zero
constexpr uint16_t kSchema = 0x0100;

void WriteAll(IStream* stream, const void* data, ULONG size)
{
    ULONG written = 0;
    ComCheck(stream->Write(data, size, &written));
    if (written != size)
        _com_issue_error(STG_E_MEDIUMFULL);
}

// True when the whole of `size` bytes was read.
bool ReadAll(IStream* stream, void* data, ULONG size)
{
    ULONG read = 0;
    return SUCCEEDED(stream->Read(data, size, &read)) && read == size;
}
} // namespace

void ThrowBitmapHr(HRESULT hr, int line)
{
    throw CMyException(hr, "hr", kBitmapSourceName, line);
}

BitmapPtr NewEngineBitmap()
{
    return jvxImage::CreateBitmap();
}

void WriteBitmapStream(IStream* stream, jvxImage::IBitmap* bitmap)
{
    WriteAll(stream, kMagic, sizeof kMagic);
    const unsigned char schema[2] = {static_cast<unsigned char>(kSchema & 0xFF),
                                     static_cast<unsigned char>(kSchema >> 8)};
    WriteAll(stream, schema, sizeof schema);
    ComCheck(bitmap->SetStreamOptions(1, 2));
    // Nothing is keyed by these bytes, so the quicker compressor writes them.
    ComCheck(bitmap->SaveToStream(stream, jvxImage::kStreamSaveQuick));
}

BitmapPtr ReadBitmapStream(IStream* stream)
{
    BitmapPtr bitmap = NewEngineBitmap();
    if (!bitmap)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", kBitmapSourceName, 1196);
    unsigned char magic[sizeof kMagic] = {};
    if (!ReadAll(stream, magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        throw CMyException(E_FAIL, "E_FAIL", kBitmapSourceName, 1201);
    unsigned char schema[2] = {};
    if (!ReadAll(stream, schema, sizeof schema) || schema[1] != 1)
        throw CMyException(E_FAIL, "E_FAIL", kBitmapSourceName, 1203);
    // A damaged stream form is bad input of the file, not an engine fault.
    if (FAILED(bitmap->LoadFromStream(stream, 0)))
        throw CMyException(E_FAIL, "E_FAIL", kBitmapSourceName, 1204);
    return bitmap;
}
